// Base of the dispatcher's listeners: what kind of event it takes, where it sits in the order
// (a node's place in the scene graph or a fixed priority), and whether it is on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;

class EventListener : public Ref {
  public:
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, CUSTOM };

    Type getType() const { return mType; }
    // A disabled listener receives nothing until enabled again.
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    // True while added to the dispatcher.
    bool isRegistered() const { return mRegistered; }
    // The node of a scene-graph-priority listener, nullptr otherwise.
    Node* getAssociatedNode() const { return mNode; }
    // 0 for scene-graph-priority listeners.
    int getFixedPriority() const { return mFixedPriority; }
    // False when it lacks the callbacks its type needs.
    virtual bool checkAvailable() const = 0;

  protected:
    explicit EventListener(Type type) : mType(type) {}

  private:
    friend class EventDispatcher;
    Type mType;
    bool mEnabled = true;
    bool mRegistered = false;
    Node* mNode = nullptr;  // not retained: the node removes its listeners when it dies
    int mFixedPriority = 0;
    uint64_t mOrderOfArrival = 0;
};

}  // namespace engine
