// Fade out to a colour, then in from it.
#include "engine/core/TransitionFade.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (transition->initWithDuration(duration, scene)) {
        transition->mColor = color;
        transition->autorelease();
        return transition;
    }
    transition->release();
    return nullptr;
}

void TransitionFade::drawScenes(Renderer& renderer, const AffineTransform& parentTransform,
                                uint32_t parentFlags, float progress) {
    // First half: the old scene under a thickening colour; second half: the new one as the
    // colour thins away.
    float alpha;
    if (progress < 0.5f) {
        mOutScene->visit(renderer, parentTransform, parentFlags);
        alpha = progress * 2;
    } else {
        mInScene->visit(renderer, parentTransform, parentFlags);
        alpha = (1 - progress) * 2;
    }
    const Size size = Director::getInstance()->getWinSize();
    Quad quad = Quad::make(parentTransform, Rect(0, 0, size.width, size.height),
                           Color4B(mColor, static_cast<uint8_t>(alpha * 255 + 0.5f)));
    renderer.drawQuad(quad, nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

}  // namespace engine
