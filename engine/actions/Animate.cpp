// Frame-by-frame playback on a sprite.
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

namespace engine {

Animate::Animate(Animation* animation)
    : ActionInterval(animation->getDuration() * static_cast<float>(animation->getLoops())),
      mAnimation(animation) {
    const double total = animation->getTotalDelayUnits();
    double units = 0.0;
    for (AnimationFrame* frame : animation->getFrames()) {
        // Starts are fractions of one loop: delays of 1, 1 and 2 units give 0, 0.25 and 0.5. With
        // no total delay they are all 0.
        mFrameStarts.push_back(total > 0.0 ? units / total : 0.0);
        units += frame->getDelayUnits();
    }
}

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        logError("Animate::create: the animation is null");
        return nullptr;
    }
    return autoreleased(new Animate(animation));
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    // update() and stop() rely on this flag for their unchecked casts to Sprite.
    mOnSprite = sprite != nullptr;
    if (!mOnSprite) logError("Animate: the target is not a sprite; nothing to animate");
    mOriginalFrame =
        mOnSprite && mAnimation->getRestoreOriginalFrame() ? sprite->getSpriteFrame() : nullptr;
    // No index matches -1, so the first update always sets a frame, even frame 0.
    mCurrentFrame = -1;
}

// The frame has to go back before ActionInterval::stop(), which clears the target.
void Animate::stop() {
    if (mOnSprite && mTarget && mAnimation->getRestoreOriginalFrame() && mOriginalFrame) {
        static_cast<Sprite*>(mTarget)->setSpriteFrame(mOriginalFrame.get());
    }
    mOriginalFrame = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!mOnSprite || !mTarget || mFrameStarts.empty()) return;
    const auto& frames = mAnimation->getFrames();
    int index = static_cast<int>(frames.size()) - 1;
    // At the end the last frame is chosen directly, because the fraction of a whole number of
    // loops is 0 and would show the first frame again.
    if (t < 1.0f) {
        // Position within the current loop.
        const double loops = std::max(1u, mAnimation->getLoops());
        // With 2 loops, t = 0.75 gives position 1.5 and local 0.5, which picks the frame that
        // starts at 0.5.
        const double position = std::max(0.0, static_cast<double>(t)) * loops;
        const double local = position - std::floor(position);
        index = 0;
        while (index + 1 < static_cast<int>(mFrameStarts.size()) &&
               mFrameStarts[index + 1] <= local + TIME_EPSILON) {
            ++index;
        }
    }
    // Several steps usually fall within one frame, so the sprite is touched only when the index
    // changes.
    if (index == mCurrentFrame) return;
    mCurrentFrame = index;
    static_cast<Sprite*>(mTarget)->setSpriteFrame(frames.at(index)->getSpriteFrame());
}

Animate* Animate::clone() const {
    return create(mAnimation->clone());
}

Animate* Animate::reverse() const {
    Vector<AnimationFrame*> frames;
    const auto& source = mAnimation->getFrames();
    for (auto it = source.data().rbegin(); it != source.data().rend(); ++it) {
        frames.pushBack((*it)->clone());
    }
    Animation* animation =
        Animation::create(frames, mAnimation->getDelayPerUnit(), mAnimation->getLoops());
    // create() is not given this flag, so it is copied separately.
    animation->setRestoreOriginalFrame(mAnimation->getRestoreOriginalFrame());
    return create(animation);
}

}  // namespace engine
