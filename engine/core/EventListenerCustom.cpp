// Custom event listener.
#include "engine/core/EventListenerCustom.h"

#include <utility>

namespace engine {

// Builds a listener from a name and a callback and returns it autoreleased, so it lives on only if
// something, such as the dispatcher, retains it.
EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    auto* listener = new EventListenerCustom();
    listener->mEventName = eventName;
    listener->mCallback = std::move(callback);
    listener->autorelease();
    return listener;
}

}  // namespace engine
