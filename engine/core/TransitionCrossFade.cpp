// The old scene fades away over the new one.
#include "engine/core/TransitionCrossFade.h"

#include "engine/render/Renderer.h"

namespace engine {

// Draws the incoming scene at full strength, then the outgoing one over it at opacity 1 -
// progress, so progress 0.25 leaves the old scene at 0.75.
TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
    auto* transition = new TransitionCrossFade();
    if (transition->initWithDuration(duration, scene)) {
        transition->autorelease();
        return transition;
    }
    transition->release();
    return nullptr;
}

void TransitionCrossFade::drawScenes(Renderer& renderer, const AffineTransform& parentTransform,
                                     uint32_t parentFlags, float progress) {
    mInScene->visit(renderer, parentTransform, parentFlags);
    // The push and pop must enclose only the outgoing scene, or other drawing would fade too.
    renderer.pushOpacity(1 - progress);
    mOutScene->visit(renderer, parentTransform, parentFlags);
    renderer.popOpacity();
}

}  // namespace engine
