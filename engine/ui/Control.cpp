// Controls: states, touch tracking and event handlers.
#include "engine/ui/Control.h"

#include "engine/core/EventDispatcher.h"

namespace engine {

// Turns single touches into control events and keeps the state flags that subclasses draw from.
// The listener made in init feeds the four touch methods; they update mPushed and mHighlighted,
// then run the matching handlers through sendActionsForControlEvents. mPushed means a touch is
// being tracked, and mHighlighted also records whether that touch was inside at its last move.
// State setters end in needsLayout, the hook for refreshing the look.
Control::Control() = default;
Control::~Control() = default;

bool Control::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    mListener = EventListenerTouchOneByOne::create();
    mListener->setSwallowTouches(true);
    // These lambdas capture a plain pointer because the control owns the listener; a counted
    // reference back would form a cycle. They call virtual methods, so overrides in subclasses
    // take effect.
    mListener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    mListener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    mListener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    mListener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    if (getEventDispatcher()) {
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(mListener.get(), this);
    }
    return true;
}

void Control::addHandlerForControlEvents(Handler handler, EventType events) {
    if (!handler) return;
    mHandlers.push_back({std::move(handler), static_cast<uint32_t>(events)});
}

void Control::sendActionsForControlEvents(EventType events) {
    // A handler may drop the last outside reference to this control, which is still passed to
    // later handlers.
    RefPtr<Control> keep(this);
    // Handlers may add or remove handlers: run a copy.
    std::vector<Entry> handlers = mHandlers;
    // Events go out one flag at a time, lowest first. For TOUCH_DOWN | TOUCH_UP_INSIDE (1 | 32 =
    // 33), a handler registered for both runs twice, first with 1 and then with 32. The bound
    // relies on VALUE_CHANGED being the highest flag.
    for (uint32_t bit = 1; bit <= static_cast<uint32_t>(EventType::VALUE_CHANGED); bit <<= 1) {
        if (!(static_cast<uint32_t>(events) & bit)) continue;
        for (const Entry& entry : handlers) {
            if (entry.events & bit) entry.handler(this, static_cast<EventType>(bit));
        }
    }
}

void Control::setEnabled(bool enabled) {
    mEnabled = enabled;
    if (!enabled) {
        mPushed = false;
        mHighlighted = false;
    }
    needsLayout();
}

void Control::setSelected(bool selected) {
    mSelected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    mHighlighted = highlighted;
    needsLayout();
}

Control::State Control::getState() const {
    if (!mEnabled) return State::DISABLED;
    if (mHighlighted) return State::HIGH_LIGHTED;
    if (mSelected) return State::SELECTED;
    return State::NORMAL;
}

bool Control::isTouchInside(const Touch* touch) const {
    // In node space the content starts at (0, 0), so the test follows the control's position,
    // scale and rotation.
    Vec2 local = convertToNodeSpace(touch->getLocation());
    Size s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(local);
}

bool Control::hasVisibleParents() const {
    // A node's own flag says nothing about its ancestors, so the whole chain is checked.
    for (const Node* n = getParent(); n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

bool Control::onTouchBegan(Touch* touch) {
    // The mPushed test refuses a second finger while one is tracked.
    if (!mEnabled || !isVisible() || !hasVisibleParents() || mPushed || !isTouchInside(touch)) {
        return false;
    }
    mPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void Control::onTouchMoved(Touch* touch) {
    if (!mEnabled || !mPushed) {
        if (mHighlighted) setHighlighted(false);
        return;
    }
    bool inside = isTouchInside(touch);
    // mHighlighted still holds the previous move's answer here, which tells crossing the edge from
    // staying on one side. Dragging out, further out and back in gives DRAG_EXIT, DRAG_OUTSIDE,
    // DRAG_ENTER.
    if (inside && !mHighlighted) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (mHighlighted) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void Control::onTouchEnded(Touch* touch) {
    // Ends silently when the push was already dropped by setEnabled(false) or onExit.
    if (!mPushed) return;
    // The flags are reset before the handlers run, so they see a control that is no longer pushed.
    mPushed = false;
    setHighlighted(false);
    if (!mEnabled) return;
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE
                                                     : EventType::TOUCH_UP_OUTSIDE);
}

void Control::onTouchCancelled(Touch*) {
    if (!mPushed) return;
    mPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

void Control::onExit() {
    // Leaving the stage drops the push without sending TOUCH_CANCEL; otherwise mPushed would make
    // onTouchBegan refuse touches after a return.
    if (mPushed) {
        mPushed = false;
        if (mHighlighted) setHighlighted(false);
    }
    Node::onExit();
}

}  // namespace engine
