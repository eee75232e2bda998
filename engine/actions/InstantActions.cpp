// The instant actions.
#include "engine/actions/InstantActions.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

// Applies each instant effect in update(), whose time argument is ignored, so one call does the
// whole job. Effects on the node do nothing without a target.
void Show::update(float) {
    if (mTarget) mTarget->setVisible(true);
}

ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Hide::update(float) {
    if (mTarget) mTarget->setVisible(false);
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void ToggleVisibility::update(float) {
    if (mTarget) mTarget->setVisible(!mTarget->isVisible());
}

void RemoveSelf::update(float) {
    if (mTarget) mTarget->removeFromParentAndCleanup(mCleanup);
}

void Place::update(float) {
    if (mTarget) mTarget->setPosition(mPosition);
}

void CallFunc::update(float) {
    // Calling an empty std::function would throw.
    if (!mFunction) return;
    // Held for the call: the function may stop the action that owns this one.
    RefPtr<CallFunc> self(this);
    mFunction();
}

void CallFuncN::update(float) {
    if (!mFunction) return;
    RefPtr<CallFuncN> self(this);
    // The function may remove the node, so a reference keeps it alive until the call returns.
    RefPtr<Node> target(mTarget);
    mFunction(target.get());
}

}  // namespace engine
