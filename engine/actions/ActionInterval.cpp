// Elapsed-time bookkeeping of timed actions.
#include "engine/actions/ActionInterval.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

bool ActionInterval::initWithDuration(float duration) {
    // A negative duration becomes 0, which makes the action done at once.
    mDuration = std::max(0.0f, duration);
    mElapsed = 0.0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    mElapsed = 0.0;
}

bool ActionInterval::isDone() const {
    return mElapsed + TIME_EPSILON >= mDuration;
}

void ActionInterval::step(float dt) {
    if (dt > 0.0f) mElapsed += dt;
    double t = 1.0;
    // Entered only when the duration exceeds the elapsed time, so it never divides by 0; a zero
    // duration keeps t = 1. At 0.05 s of 0.2 s, t is 0.25.
    if (mElapsed + TIME_EPSILON < mDuration) t = mElapsed / mDuration;
    update(static_cast<float>(std::clamp(t, 0.0, 1.0)));
}

ActionInterval* ActionInterval::reverse() const {
    logError("ActionInterval::reverse: this action has no reverse");
    return nullptr;
}

}  // namespace engine
