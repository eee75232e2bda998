// The base of actions that last a set time and map elapsed time onto update(0..1).
#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Elapsed time counts from the first step: an action run before a frame of dt has seen dt of its
// duration at the end of that frame, so a 0.2 s action ends within the frame that reaches 0.2 s.
// A first step(0) applies update(0).
class ActionInterval : public FiniteTimeAction {
  public:
    // Time tolerance for "the end is reached": frame times summed in float drift by a few ulps,
    // and a frame that lands on the end within it must count as the end.
    static constexpr double TIME_EPSILON = 1e-6;

    float getElapsed() const { return static_cast<float>(mElapsed); }
    double getElapsedExact() const { return mElapsed; }
    bool isDone() const override;
    void step(float dt) override;
    void startWithTarget(Node* target) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override;

  protected:
    ActionInterval() = default;
    explicit ActionInterval(float duration) { initWithDuration(duration); }
    bool initWithDuration(float duration);

    double mElapsed = 0.0;
};

}  // namespace engine
