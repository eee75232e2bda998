// The base of actions that act once, at their first step.
#pragma once

#include "engine/actions/Action.h"

namespace engine {

class ActionInstant : public FiniteTimeAction {
  public:
    bool isDone() const override { return mDone; }
    void step(float dt) override;
    void startWithTarget(Node* target) override;

    ActionInstant* clone() const override = 0;
    // Instant actions without a natural opposite reverse to a copy of themselves.
    ActionInstant* reverse() const override { return clone(); }

  protected:
    ActionInstant() = default;

    bool mDone = false;
};

}  // namespace engine
