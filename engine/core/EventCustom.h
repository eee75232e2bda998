// A named event with an optional payload, for game-wide notices.
#pragma once

#include <string>
#include <utility>

#include "engine/core/Event.h"

namespace engine {

class EventCustom : public Event {
  public:
    explicit EventCustom(std::string name, void* data = nullptr)
        : Event(Type::CUSTOM), mName(std::move(name)), mUserData(data) {}
    const std::string& getEventName() const { return mName; }
    void* getUserData() const { return mUserData; }
    void setUserData(void* data) { mUserData = data; }

  private:
    std::string mName;
    void* mUserData;
};

}  // namespace engine
