// An action a number of times.
#include "engine/actions/Repeat.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

// Plays one inner action several times as a single timed action whose length is all rounds
// together. Starting it starts the first round; update() turns the overall time into a position
// within the current round, finishing and restarting rounds as it passes their ends. The inner
// action must not be null, which create() checks.
Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)),
      mInner(action),
      mTimes(times) {}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        logError("Repeat::create: the action is null");
        return nullptr;
    }
    return autoreleased(new Repeat(action, times));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mCompleted = 0;
    if (mTimes > 0) mInner->startWithTarget(target);
}

void Repeat::stop() {
    // The inner action is running only while rounds remain, and marking them all complete keeps a
    // second stop() from reaching it again.
    if (mCompleted < mTimes) mInner->stop();
    mCompleted = mTimes;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    const double round = mInner->getDuration();
    // With three rounds of 0.5 s, t = 0.5 is 0.75 s: round one finishes and round two is updated
    // at 0.5.
    const double time = std::clamp(static_cast<double>(t), 0.0, 1.0) * mDuration;
    while (mCompleted < mTimes && mTarget) {
        const double roundEnd = round * (mCompleted + 1);
        if (t >= 1.0f || time + TIME_EPSILON >= roundEnd) {
            mInner->update(1.0f);
            mInner->stop();
            ++mCompleted;
            if (mCompleted < mTimes) mInner->startWithTarget(mTarget);
            continue;
        }
        mInner->update(
            static_cast<float>(std::clamp((time - round * mCompleted) / round, 0.0, 1.0)));
        break;
    }
}

Repeat* Repeat::clone() const {
    return create(mInner->clone(), mTimes);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* back = mInner->reverse();
    return back ? create(back, mTimes) : nullptr;
}

}  // namespace engine
