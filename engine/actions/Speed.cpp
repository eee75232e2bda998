// An action faster or slower.
#include "engine/actions/Speed.h"

#include "engine/base/Log.h"

namespace engine {

// Wraps an interval action so it can run at another pace, passing start and stop on to it; clones
// and reversals wrap a new inner action at the same speed.
Speed* Speed::create(ActionInterval* action, float speed) {
    if (!action) {
        logError("Speed::create: the action is null");
        return nullptr;
    }
    return autoreleased(new Speed(action, speed));
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    mInner->startWithTarget(target);
}

void Speed::stop() {
    mInner->stop();
    Action::stop();
}

Speed* Speed::clone() const {
    return create(mInner->clone(), mSpeed);
}

// The speed is kept as it is, since the change of direction comes from the inner action.
Speed* Speed::reverse() const {
    ActionInterval* back = mInner->reverse();
    return back ? create(back, mSpeed) : nullptr;
}

}  // namespace engine
