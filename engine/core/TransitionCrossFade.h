// Blends the outgoing scene into the incoming one.
#pragma once

#include "engine/core/TransitionScene.h"

namespace engine {

class TransitionCrossFade : public TransitionScene {
  public:
    static TransitionCrossFade* create(float duration, Scene* scene);

  protected:
    TransitionCrossFade() = default;
    void drawScenes(Renderer& renderer, const AffineTransform& parentTransform,
                    uint32_t parentFlags, float progress) override;
};

}  // namespace engine
