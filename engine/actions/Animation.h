// Frame-by-frame animations: the frames with their timing, played by Animate.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

// One frame of an animation, shown for `delayUnits` units of the animation's delay per unit.
class AnimationFrame : public Ref {
  public:
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits);
    SpriteFrame* getSpriteFrame() const { return mSpriteFrame.get(); }
    void setSpriteFrame(SpriteFrame* frame) { mSpriteFrame = frame; }
    float getDelayUnits() const { return mDelayUnits; }
    void setDelayUnits(float units) { mDelayUnits = units; }
    AnimationFrame* clone() const { return create(mSpriteFrame.get(), mDelayUnits); }

  private:
    AnimationFrame(SpriteFrame* spriteFrame, float delayUnits)
        : mSpriteFrame(spriteFrame), mDelayUnits(delayUnits) {}

    RefPtr<SpriteFrame> mSpriteFrame;
    float mDelayUnits;
};

class Animation : public Ref {
  public:
    static Animation* create();
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned loops = 1);
    // Each frame one unit long.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames,
                                             float delayPerUnit = 0.0f, unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);
    void addFrame(AnimationFrame* frame);
    const Vector<AnimationFrame*>& getFrames() const { return mFrames; }

    float getDelayPerUnit() const { return mDelayPerUnit; }
    void setDelayPerUnit(float delay) { mDelayPerUnit = delay; }
    float getTotalDelayUnits() const { return mTotalDelayUnits; }
    // One loop's length: total units times the delay per unit.
    float getDuration() const { return mTotalDelayUnits * mDelayPerUnit; }
    unsigned getLoops() const { return mLoops; }
    void setLoops(unsigned loops) { mLoops = loops; }
    // Whether the sprite gets its frame from before the animation back when it ends.
    bool getRestoreOriginalFrame() const { return mRestoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { mRestoreOriginalFrame = restore; }

    Animation* clone() const;

  private:
    Animation() = default;

    Vector<AnimationFrame*> mFrames;
    float mDelayPerUnit = 0.0f;
    float mTotalDelayUnits = 0.0f;
    unsigned mLoops = 1;
    bool mRestoreOriginalFrame = false;
};

}  // namespace engine
