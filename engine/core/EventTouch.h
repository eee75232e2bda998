// A touch event: one phase for one or several touches.
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Touch.h"

namespace engine {

// Carries one phase code and the touches it applies to, filled in through the setters. The list is
// copied but the touches are held as plain pointers, so they must outlive their use here.
class EventTouch : public Event {
  public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}
    EventCode getEventCode() const { return mCode; }
    void setEventCode(EventCode code) { mCode = code; }
    const std::vector<Touch*>& getTouches() const { return mTouches; }
    void setTouches(const std::vector<Touch*>& touches) { mTouches = touches; }

  private:
    EventCode mCode = EventCode::BEGAN;
    std::vector<Touch*> mTouches;
};

}  // namespace engine
