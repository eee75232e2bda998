// Runs actions one after the other.
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"

namespace engine {

// Each action starts in the very step its predecessor ends, with the rest of that step's time:
// a 0.2 s move followed by a call makes the call in the frame that reaches 0.2 s. Instants act
// at their place in the order. A time that goes backwards (an overshooting easing) does not
// rewind actions already finished.
class Sequence : public ActionInterval {
  public:
    // Sequence::create(a, b, c); null entries (such as a trailing nullptr) are skipped.
    template <class... Actions>
    static Sequence* create(Actions... actions) {
        // One spare slot keeps the array valid for an empty list.
        FiniteTimeAction* const list[sizeof...(Actions) + 1] = {
            static_cast<FiniteTimeAction*>(actions)..., nullptr};
        return createWithArray(list, sizeof...(Actions));
    }
    static Sequence* create(const Vector<FiniteTimeAction*>& actions) {
        return createWithVector(actions.data());
    }
    static Sequence* createWithVector(const std::vector<FiniteTimeAction*>& actions) {
        return createWithArray(actions.data(), actions.size());
    }
    static Sequence* createWithArray(FiniteTimeAction* const* actions, size_t count);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    // The reversed actions in reverse order; nullptr when one of them has no reverse.
    Sequence* reverse() const override;

  private:
    Sequence() = default;

    struct Step {
        RefPtr<FiniteTimeAction> action;
        double start;  // within the sequence
    };
    std::vector<Step> mSteps;
    size_t mCurrent = 0;
    bool mCurrentStarted = false;
};

}  // namespace engine
