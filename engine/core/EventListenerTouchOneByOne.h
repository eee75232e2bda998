// Touches one at a time: a listener claims a touch by returning true from onTouchBegan and then
// gets its moves and its end; with swallowing on, a claimed touch reaches no later listener.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"

namespace engine {

class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { mSwallowTouches = swallow; }
    bool isSwallowTouches() const { return mSwallowTouches; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }
    // Touches this listener claimed and that have not ended yet.
    const std::vector<Touch*>& getClaimedTouches() const { return mClaimedTouches; }

    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

  private:
    friend class EventDispatcher;
    std::vector<Touch*> mClaimedTouches;  // the dispatcher keeps the touches alive
    bool mSwallowTouches = false;
};

}  // namespace engine
