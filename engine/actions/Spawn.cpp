// Actions at the same time.
#include "engine/actions/Spawn.h"

#include <algorithm>

#include "engine/actions/IntervalActions.h"
#include "engine/actions/Sequence.h"
#include "engine/scene/Node.h"

namespace engine {

// Runs several actions side by side, lasting as long as the longest. All parts start together;
// update() scales the common time to each part's own length and stops a part as soon as it is
// through, while the others go on. The finished mark keeps a part from being updated or stopped
// again afterwards.
Spawn* Spawn::createWithArray(FiniteTimeAction* const* actions, size_t count) {
    Spawn* spawn = autoreleased(new Spawn());
    spawn->mParts.reserve(count);
    float longest = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        FiniteTimeAction* action = actions[i];
        if (!action) continue;
        // Marked finished until started, so a stop() before the first start leaves the parts
        // alone.
        spawn->mParts.push_back(Part{RefPtr<FiniteTimeAction>(action), true});
        longest = std::max(longest, action->getDuration());
    }
    spawn->initWithDuration(longest);
    return spawn;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Part& part : mParts) part.finished = false;
    for (Part& part : mParts) part.action->startWithTarget(target);
}

void Spawn::stop() {
    for (Part& part : mParts) {
        if (!part.finished) part.action->stop();
        part.finished = true;
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const double time = std::clamp(static_cast<double>(t), 0.0, 1.0) * mDuration;
    for (size_t i = 0; i < mParts.size() && mTarget; ++i) {
        if (mParts[i].finished) continue;
        FiniteTimeAction* action = mParts[i].action.get();
        const double duration = action->getDuration();
        // With a longest part of 2 s, t = 0.2 is 0.4 s, which puts a 0.5 s part at 0.8; at t =
        // 0.25 that part is completed and stopped.
        if (t >= 1.0f || time + TIME_EPSILON >= duration) {
            action->update(1.0f);
            action->stop();
            mParts[i].finished = true;
        } else {
            // The duration is greater than the time here, and so above 0.
            action->update(static_cast<float>(time / duration));
        }
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(mParts.size());
    for (const Part& part : mParts) copies.push_back(part.action->clone());
    return createWithVector(copies);
}

// Parts that began together must end together when played backwards, so shorter ones wait first.
// With parts of 2 s and 0.5 s, the short one waits 1.5 s and then runs its reverse, and the total
// stays 2 s.
Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(mParts.size());
    for (const Part& part : mParts) {
        const FiniteTimeAction* action = part.action.get();
        FiniteTimeAction* back = action->reverse();
        // As in Sequence, a single part without a reverse gives nullptr for the whole.
        if (!back) return nullptr;
        const float wait = mDuration - action->getDuration();
        if (wait > 0.0f) back = Sequence::create(DelayTime::create(wait), back);
        reversed.push_back(back);
    }
    return createWithVector(reversed);
}

}  // namespace engine
