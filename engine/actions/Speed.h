// Runs an action faster or slower.
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Scales the time handed to an inner action, which keeps the progress and decides when the whole
// is done.
class Speed : public Action {
  public:
    static Speed* create(ActionInterval* action, float speed);

    void startWithTarget(Node* target) override;
    void stop() override;
    // At speed 2, a dt of 0.25 moves the inner action on by 0.5.
    void step(float dt) override { mInner->step(dt * mSpeed); }
    bool isDone() const override { return mInner->isDone(); }
    Speed* clone() const override;
    Speed* reverse() const override;

    float getSpeed() const { return mSpeed; }
    // Negative and NaN speeds become 0, so the inner action then gets steps of no length.
    void setSpeed(float speed) { mSpeed = speed > 0.0f ? speed : 0.0f; }
    ActionInterval* getInnerAction() const { return mInner.get(); }

  private:
    Speed(ActionInterval* action, float speed) : mInner(action) { setSpeed(speed); }

    RefPtr<ActionInterval> mInner;
    float mSpeed = 1.0f;
};

}  // namespace engine
