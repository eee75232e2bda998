// The base of everything a node can run over time (moves, fades, sequences, calls...).
#pragma once

#include <cstddef>

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Hands `object`'s first reference to the autorelease pool; the usual tail of create().
template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

// An action changes its target over time. The action manager starts it on a target, steps it
// every frame until isDone(), then stops it. An action does not own its target: the action
// manager keeps the target alive while it runs actions.
class Action : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    // A move of the game makes and drops a few dozen actions: their memory goes back to a free
    // list of its size on this thread, not to the heap, and the next action of that size takes it.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    // A fresh copy, not started, autoreleased.
    virtual Action* clone() const = 0;
    // The action that undoes this one, autoreleased; nullptr (with a logged error) when there is
    // none.
    virtual Action* reverse() const;

    virtual void startWithTarget(Node* target);
    // Called once the action is done (or its parent is done with it). Clears the target.
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt);
    // Applies the state at `t` in [0, 1] (easings may go slightly beyond).
    virtual void update(float t);
    virtual bool isDone() const;

    Node* getTarget() const { return mTarget; }
    void setTarget(Node* target) { mTarget = target; }
    // The node the action was started on (kept after stop, unlike the target; inner actions of
    // Speed-like wrappers see the same one).
    Node* getOriginalTarget() const { return mOriginalTarget; }
    void setOriginalTarget(Node* target) { mOriginalTarget = target; }
    int getTag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }

  protected:
    Action() = default;

    Node* mTarget = nullptr;
    Node* mOriginalTarget = nullptr;
    int mTag = INVALID_TAG;
};

// An action with a known duration (0 for instant ones).
class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return mDuration; }
    void setDuration(float duration) { mDuration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override;

  protected:
    FiniteTimeAction() = default;

    float mDuration = 0.0f;
};

}  // namespace engine
