// Fades the outgoing scene to a colour, then the incoming scene in from it.
#pragma once

#include "engine/base/Color.h"
#include "engine/core/TransitionScene.h"

namespace engine {

class TransitionFade : public TransitionScene {
  public:
    static TransitionFade* create(float duration, Scene* scene,
                                  const Color3B& color = Color3B::BLACK);

  protected:
    TransitionFade() = default;
    void drawScenes(Renderer& renderer, const AffineTransform& parentTransform,
                    uint32_t parentFlags, float progress) override;

  private:
    Color3B mColor = Color3B::BLACK;
};

}  // namespace engine
