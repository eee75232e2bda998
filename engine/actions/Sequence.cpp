// Actions one after the other, with exact handover between them.
#include "engine/actions/Sequence.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

// Lines up actions by giving each a start time equal to the durations before it: 0.2, 0 and 0.3 s
// start at 0, 0.2 and 0.2, for a total of 0.5. update() then walks a cursor over the steps, and
// one call may finish several of them. The cursor only moves forward until the next start.
Sequence* Sequence::createWithArray(FiniteTimeAction* const* actions, size_t count) {
    Sequence* sequence = autoreleased(new Sequence());
    sequence->mSteps.reserve(count);
    double total = 0.0;
    for (size_t i = 0; i < count; ++i) {
        FiniteTimeAction* action = actions[i];
        if (!action) continue;
        sequence->mSteps.push_back(Step{RefPtr<FiniteTimeAction>(action), total});
        total += action->getDuration();
    }
    sequence->initWithDuration(static_cast<float>(total));
    return sequence;
}

// Starts no step yet. update() starts each one when its turn comes, so a MoveTo measures from
// where the step before it left the node.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mCurrent = 0;
    mCurrentStarted = false;
}

void Sequence::stop() {
    // Finished steps were stopped in update() and later ones never started, so only the current
    // one can need it.
    if (mCurrent < mSteps.size() && mCurrentStarted) mSteps[mCurrent].action->stop();
    mCurrentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const double time = std::clamp(static_cast<double>(t), 0.0, 1.0) * mDuration;
    // The target is tested on every pass because a step, such as a call, may stop this sequence.
    while (mCurrent < mSteps.size() && mTarget) {
        FiniteTimeAction* action = mSteps[mCurrent].action.get();
        if (!mCurrentStarted) {
            action->startWithTarget(mTarget);
            mCurrentStarted = true;
        }
        const double start = mSteps[mCurrent].start;
        const double duration = action->getDuration();
        // At t = 1 every remaining step is completed, whatever rounding did to the sums. An
        // instant has no length, so it ends in the same pass that starts it.
        if (t >= 1.0f || time + TIME_EPSILON >= start + duration) {
            action->update(1.0f);
            action->stop();
            ++mCurrent;
            mCurrentStarted = false;
            continue;
        }
        action->update(static_cast<float>(std::clamp((time - start) / duration, 0.0, 1.0)));
        break;
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(mSteps.size());
    for (const Step& step : mSteps) copies.push_back(step.action->clone());
    return createWithVector(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(mSteps.size());
    for (auto it = mSteps.rbegin(); it != mSteps.rend(); ++it) {
        FiniteTimeAction* action = it->action->reverse();
        // One step without a reverse makes the whole sequence irreversible; a partial one would
        // not lead back.
        if (!action) return nullptr;
        reversed.push_back(action);
    }
    return createWithVector(reversed);
}

}  // namespace engine
