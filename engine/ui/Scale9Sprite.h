// A nine-slice sprite: the corners of its picture keep their size, the edges stretch along one
// axis and the centre along both, so panels and buttons can take any size from one small image.
#pragma once

#include <array>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/BlendFunc.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

class Scale9Sprite : public Node {
  public:
    // One of the nine pieces: where it goes in the node (points, y up) and which part of the
    // picture it shows (points of the frame, origin top-left).
    struct Slice {
        Rect local;
        Rect source;
    };

    // An empty nine-slice (no picture, zero size).
    static Scale9Sprite* create();
    // From an image file; nullptr when it cannot be read. `capInsets` is the centre part of the
    // picture in its points (origin top-left); zero takes the middle third.
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame,
                                               const Rect& capInsets = Rect::ZERO);
    // nullptr when no such frame is loaded.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name,
                                                   const Rect& capInsets = Rect::ZERO);

    Scale9Sprite();
    bool init() override;

    // Replaces the picture. The content size stays if a preferred size was given, else it
    // becomes the picture's size.
    void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    SpriteFrame* getSpriteFrame() const { return mFrame.get(); }

    void setCapInsets(const Rect& capInsets);
    // The insets in use (the middle third when none were given).
    Rect getCapInsets() const;

    // The drawn size; the same as the content size.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;
    // The picture's own size in points.
    Size getOriginalSize() const;

    void setBlendFunc(const BlendFunc& blend) { mBlendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return mBlendFunc; }

    // The nine pieces for the current size; corners shrink evenly when the size is smaller than
    // the caps. Empty pieces have zero size.
    std::array<Slice, 9> computeSlices() const;

    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

  private:
    RefPtr<SpriteFrame> mFrame;
    Rect mCapInsets;
    bool mHasPreferredSize = false;
    bool mSettingFrame = false;
    BlendFunc mBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace engine
