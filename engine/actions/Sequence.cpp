// Actions one after the other, with exact handover between them.
#include "engine/actions/Sequence.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

Sequence* Sequence::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    Sequence* sequence = autoreleased(new Sequence());
    double total = 0.0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        sequence->mActions.emplace_back(action);
        sequence->mStarts.push_back(total);
        total += action->getDuration();
    }
    sequence->initWithDuration(static_cast<float>(total));
    return sequence;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mCurrent = 0;
    mCurrentStarted = false;
}

void Sequence::stop() {
    if (mCurrent < mActions.size() && mCurrentStarted) mActions[mCurrent]->stop();
    mCurrentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const double time = std::clamp(static_cast<double>(t), 0.0, 1.0) * mDuration;
    while (mCurrent < mActions.size() && mTarget) {
        FiniteTimeAction* action = mActions[mCurrent].get();
        if (!mCurrentStarted) {
            action->startWithTarget(mTarget);
            mCurrentStarted = true;
        }
        const double start = mStarts[mCurrent];
        const double duration = action->getDuration();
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
    for (const auto& action : mActions) copies.push_back(action->clone());
    return createWithVector(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = mActions.rbegin(); it != mActions.rend(); ++it) {
        FiniteTimeAction* action = (*it)->reverse();
        if (!action) return nullptr;
        reversed.push_back(action);
    }
    return createWithVector(reversed);
}

}  // namespace engine
