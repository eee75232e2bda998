// The instant actions: visibility, removal, placing and calls.
#pragma once

#include <functional>

#include "engine/actions/ActionInstant.h"
#include "engine/base/Geometry.h"

namespace engine {

// Declares actions that take effect in a single update() instead of over time. An action holds
// only its settings, so clone() simply creates another from them, and a container such as Sequence
// runs it with one update(1.0f). Show and Hide are each other's reverse, which is why those two
// bodies sit in the .cpp, where both classes are complete.
class Show : public ActionInstant {
  public:
    static Show* create() { return autoreleased(new Show()); }
    void update(float t) override;
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;
};

class Hide : public ActionInstant {
  public:
    static Hide* create() { return autoreleased(new Hide()); }
    void update(float t) override;
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;
};

// Flips whatever visibility the node has when the action runs, so two toggles in a row cancel out.
class ToggleVisibility : public ActionInstant {
  public:
    static ToggleVisibility* create() { return autoreleased(new ToggleVisibility()); }
    void update(float t) override;
    ToggleVisibility* clone() const override { return create(); }
};

// Removes the target from its parent (with cleanup by default, which stops its actions and
// timers). Safe as the last step of a sequence on the removed node.
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create(bool cleanup = true) { return autoreleased(new RemoveSelf(cleanup)); }
    void update(float t) override;
    RemoveSelf* clone() const override { return create(mCleanup); }

  private:
    explicit RemoveSelf(bool cleanup) : mCleanup(cleanup) {}
    bool mCleanup;
};

// Sets an absolute position and does not remember the old one. A MoveBy running on the same node
// takes the jump as an outside move and carries on from the new place.
class Place : public ActionInstant {
  public:
    static Place* create(const Vec2& position) { return autoreleased(new Place(position)); }
    void update(float t) override;
    Place* clone() const override { return create(mPosition); }

  private:
    explicit Place(const Vec2& position) : mPosition(position) {}
    Vec2 mPosition;
};

class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> function) {
        return autoreleased(new CallFunc(std::move(function)));
    }
    void update(float t) override;
    // The clone copies the function object with its captures: values are duplicated, while
    // captured pointers and references still lead to the same objects.
    CallFunc* clone() const override { return create(mFunction); }

  private:
    explicit CallFunc(std::function<void()> function) : mFunction(std::move(function)) {}
    std::function<void()> mFunction;
};

// Calls with the target node.
class CallFuncN : public ActionInstant {
  public:
    static CallFuncN* create(std::function<void(Node*)> function) {
        return autoreleased(new CallFuncN(std::move(function)));
    }
    void update(float t) override;
    CallFuncN* clone() const override { return create(mFunction); }

  private:
    explicit CallFuncN(std::function<void(Node*)> function) : mFunction(std::move(function)) {}
    std::function<void(Node*)> mFunction;
};

}  // namespace engine
