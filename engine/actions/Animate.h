// Plays an Animation on a sprite.
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animation.h"
#include "engine/base/RefPtr.h"

namespace engine {

class SpriteFrame;

// Lasts the animation's loops times its duration; shows each frame from its start time within
// the loop. On a target that is not a Sprite it does nothing (logged). When the animation asks
// for it, the sprite gets back its original frame when the action stops.
class Animate : public ActionInterval {
  public:
    static Animate* create(Animation* animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animate* clone() const override;
    // The frames in reverse order.
    Animate* reverse() const override;

    Animation* getAnimation() const { return mAnimation.get(); }
    // Index of the frame shown last, -1 before the first.
    int getCurrentFrameIndex() const { return mCurrentFrame; }

  private:
    explicit Animate(Animation* animation);

    RefPtr<Animation> mAnimation;
    std::vector<double> mFrameStarts;  // start of each frame within one loop, 0..1
    RefPtr<SpriteFrame> mOriginalFrame;
    int mCurrentFrame = -1;
    bool mOnSprite = false;
};

}  // namespace engine
