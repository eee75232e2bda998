// A layer filled with one colour and opacity (backdrops, dimming behind popups, fades).
#pragma once

#include "engine/render/BlendFunc.h"
#include "engine/scene/Layer.h"

namespace engine {

class LayerColor : public Layer {
  public:
    // The size of the design area.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    LayerColor();
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void setBlendFunc(const BlendFunc& blend) { mBlendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return mBlendFunc; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

  private:
    BlendFunc mBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace engine
