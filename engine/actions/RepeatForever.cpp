// A timed action again and again.
#include "engine/actions/RepeatForever.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

// Restarts a timed action whenever it finishes, without ever finishing itself. It drives the inner
// action through step() with real time, not update(), so the inner action keeps its own clock.
RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        logError("RepeatForever::create: the action is null");
        return nullptr;
    }
    return autoreleased(new RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    mInner->startWithTarget(target);
}

void RepeatForever::stop() {
    mInner->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    // With rounds of 0.5 s, a first step of 1.2 s leaves 0.7 over, which fills a second round and
    // leaves 0.2 for the third.
    mInner->step(dt);
    const double round = mInner->getDuration();
    for (unsigned rounds = 1; mInner->isDone() && mTarget; ++rounds) {
        // Read before the restart, which begins the inner action's time anew.
        double over = std::max(0.0, mInner->getElapsedExact() - round);
        mInner->stop();
        mInner->startWithTarget(mTarget);
        // A zero-length round runs once per step.
        if (round <= 0.0) break;
        if (rounds >= MAX_ROUNDS_PER_STEP) {
            // Drop the backlog, keep the phase.
            mInner->step(static_cast<float>(std::fmod(over, round)));
            break;
        }
        mInner->step(static_cast<float>(over));
    }
}

RepeatForever* RepeatForever::clone() const {
    return create(static_cast<ActionInterval*>(mInner->clone()));
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* back = mInner->reverse();
    return back ? create(back) : nullptr;
}

}  // namespace engine
