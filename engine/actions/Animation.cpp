// Frame lists with timing.
#include "engine/actions/Animation.h"

#include "engine/actions/Action.h"

namespace engine {

// Builds frame lists for sprite animation, each frame lasting a number of delay units. Both list
// factories feed an empty Animation through addFrame(), which keeps the running total of units
// that getDuration() multiplies by the delay per unit.
AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits) {
    return autoreleased(new AnimationFrame(spriteFrame, delayUnits));
}

Animation* Animation::create() {
    return autoreleased(new Animation());
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
    Animation* animation = create();
    // Goes through addFrame() so that null entries are dropped and the unit total matches the
    // stored frames.
    for (AnimationFrame* frame : frames) animation->addFrame(frame);
    animation->mDelayPerUnit = delayPerUnit;
    animation->mLoops = loops;
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->mDelayPerUnit = delayPerUnit;
    animation->mLoops = loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    addFrame(AnimationFrame::create(frame, 1.0f));
}

// Reads the frame's units once, as it is added: frames of 1 and 2 units total 3, and at 0.1 s per
// unit one loop lasts 0.3 s.
void Animation::addFrame(AnimationFrame* frame) {
    if (!frame) return;
    mFrames.pushBack(frame);
    mTotalDelayUnits += frame->getDelayUnits();
}

Animation* Animation::clone() const {
    Vector<AnimationFrame*> frames;
    // The copy gets its own frame objects, so retiming them leaves this animation alone.
    for (AnimationFrame* frame : mFrames) frames.pushBack(frame->clone());
    Animation* copy = create(frames, mDelayPerUnit, mLoops);
    copy->mRestoreOriginalFrame = mRestoreOriginalFrame;
    return copy;
}

}  // namespace engine
