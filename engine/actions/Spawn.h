// Runs actions at the same time.
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"

namespace engine {

// Lasts as long as its longest action; each action runs on its own clock from the start and
// is finished (and stopped) when its own duration is reached.
class Spawn : public ActionInterval {
  public:
    // Spawn::create(a, b, c); null entries are skipped.
    template <class... Actions>
    static Spawn* create(Actions... actions) {
        // One spare slot keeps the array valid for an empty list.
        FiniteTimeAction* const list[sizeof...(Actions) + 1] = {
            static_cast<FiniteTimeAction*>(actions)..., nullptr};
        return createWithArray(list, sizeof...(Actions));
    }
    static Spawn* create(const Vector<FiniteTimeAction*>& actions) {
        return createWithVector(actions.data());
    }
    static Spawn* createWithVector(const std::vector<FiniteTimeAction*>& actions) {
        return createWithArray(actions.data(), actions.size());
    }
    static Spawn* createWithArray(FiniteTimeAction* const* actions, size_t count);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    // Each action reversed, the shorter ones delayed so that they all end together as the
    // originals started together; nullptr when one has no reverse.
    Spawn* reverse() const override;

  private:
    Spawn() = default;

    struct Part {
        RefPtr<FiniteTimeAction> action;
        bool finished;  // stopped already (or not started)
    };
    std::vector<Part> mParts;
};

}  // namespace engine
