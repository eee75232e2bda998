// Listens for custom events of one name.
#pragma once

#include <functional>
#include <string>

#include "engine/core/EventCustom.h"
#include "engine/core/EventListener.h"

namespace engine {

// Pairs an event name, which the dispatcher compares with each custom event's name, with the
// callback to run on a match.
class EventListenerCustom : public EventListener {
  public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);

    const std::string& getEventName() const { return mEventName; }
    bool checkAvailable() const override { return static_cast<bool>(mCallback); }
    // Calling an empty std::function throws; the dispatcher avoids this by refusing listeners
    // whose checkAvailable() is false.
    void invoke(EventCustom* event) const { mCallback(event); }

    EventListenerCustom() : EventListener(Type::CUSTOM) {}

  private:
    std::string mEventName;
    std::function<void(EventCustom*)> mCallback;
};

}  // namespace engine
