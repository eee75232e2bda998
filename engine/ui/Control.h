// The base of touch controls (buttons): enabled, selected and highlighted states, and handlers
// registered for control events such as a touch that ends inside the control.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

namespace engine {

class Control : public Node {
  public:
    // Bit flags; handlers may listen to several at once.
    enum class EventType : uint32_t {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,  // 32, the code screens pass when they fake a tap
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    enum class State { NORMAL = 1, HIGH_LIGHTED = 2, DISABLED = 4, SELECTED = 8 };

    using Handler = std::function<void(Ref* sender, EventType event)>;

    Control();
    ~Control() override;
    bool init() override;

    // Calls `handler` for every event in `events` (flags may be or-ed).
    void addHandlerForControlEvents(Handler handler, EventType events);
    void removeAllHandlers() { mHandlers.clear(); }
    // Runs the handlers of each event in `events` (the control is kept alive meanwhile).
    void sendActionsForControlEvents(EventType events);

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return mHighlighted; }
    bool isPushed() const { return mPushed; }
    // Disabled, else highlighted, else selected, else normal.
    State getState() const;

    // True when the touch is on the control's content.
    bool isTouchInside(const Touch* touch) const;
    EventListenerTouchOneByOne* getTouchListener() const { return mListener.get(); }

    void onExit() override;

  protected:
    // Called whenever one of the states changes, to refresh the look.
    virtual void needsLayout() {}

    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    bool hasVisibleParents() const;

    bool mEnabled = true;
    bool mSelected = false;
    bool mHighlighted = false;
    bool mPushed = false;

  private:
    struct Entry {
        Handler handler;
        uint32_t events;
    };
    std::vector<Entry> mHandlers;
    RefPtr<EventListenerTouchOneByOne> mListener;
};

constexpr Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return static_cast<Control::EventType>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

}  // namespace engine
