// Base of the events the dispatcher hands to listeners.
#pragma once

namespace engine {

class Node;

class Event {
  public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };

    explicit Event(Type type) : mType(type) {}
    virtual ~Event() = default;

    Type getType() const { return mType; }
    // Later listeners do not receive this event.
    void stopPropagation() { mStopped = true; }
    bool isStopped() const { return mStopped; }
    // The node of the scene-graph listener being called (nullptr for fixed-priority ones).
    Node* getCurrentTarget() const { return mCurrentTarget; }
    void setCurrentTarget(Node* target) { mCurrentTarget = target; }

  private:
    Type mType;
    bool mStopped = false;
    Node* mCurrentTarget = nullptr;
};

}  // namespace engine
