// Key presses and releases (the Android back key above all).
#pragma once

#include <functional>

#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListener.h"

namespace engine {

class EventListenerKeyboard : public EventListener {
  public:
    using Callback = std::function<void(EventKeyboard::KeyCode, Event*)>;
    static EventListenerKeyboard* create();

    Callback onKeyPressed;
    Callback onKeyReleased;

    bool checkAvailable() const override { return onKeyPressed || onKeyReleased; }

    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

}  // namespace engine
