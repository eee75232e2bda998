// Instant actions act on their first step.
#include "engine/actions/ActionInstant.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    mDone = false;
}

void ActionInstant::step(float) {
    mDone = true;
    update(1.0f);
}

}  // namespace engine
