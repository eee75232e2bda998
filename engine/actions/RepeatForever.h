// Runs a timed action again and again until stopped.
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Never done. Time left over when a round ends carries into the next round (capped so that a
// very long step does not spin).
class RepeatForever : public Action {
  public:
    static constexpr unsigned MAX_ROUNDS_PER_STEP = 100;

    static RepeatForever* create(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return mInner.get(); }

  private:
    explicit RepeatForever(ActionInterval* action) : mInner(action) {}

    RefPtr<ActionInterval> mInner;
};

}  // namespace engine
