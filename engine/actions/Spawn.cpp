// Actions at the same time.
#include "engine/actions/Spawn.h"

#include <algorithm>

#include "engine/actions/IntervalActions.h"
#include "engine/actions/Sequence.h"
#include "engine/scene/Node.h"

namespace engine {

Spawn* Spawn::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    Spawn* spawn = autoreleased(new Spawn());
    float longest = 0.0f;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        spawn->mActions.emplace_back(action);
        longest = std::max(longest, action->getDuration());
    }
    spawn->initWithDuration(longest);
    return spawn;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mFinished.assign(mActions.size(), false);
    for (auto& action : mActions) action->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < mActions.size() && i < mFinished.size(); ++i) {
        if (!mFinished[i]) mActions[i]->stop();
        mFinished[i] = true;
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const double time = std::clamp(static_cast<double>(t), 0.0, 1.0) * mDuration;
    for (size_t i = 0; i < mActions.size() && i < mFinished.size() && mTarget; ++i) {
        if (mFinished[i]) continue;
        FiniteTimeAction* action = mActions[i].get();
        const double duration = action->getDuration();
        if (t >= 1.0f || time + TIME_EPSILON >= duration) {
            action->update(1.0f);
            action->stop();
            mFinished[i] = true;
        } else {
            action->update(static_cast<float>(time / duration));
        }
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& action : mActions) copies.push_back(action->clone());
    return createWithVector(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& action : mActions) {
        FiniteTimeAction* back = action->reverse();
        if (!back) return nullptr;
        const float wait = mDuration - action->getDuration();
        if (wait > 0.0f) back = Sequence::create(DelayTime::create(wait), back);
        reversed.push_back(back);
    }
    return createWithVector(reversed);
}

}  // namespace engine
