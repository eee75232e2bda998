// The base of the items a Menu holds: a node that can be selected (highlighted under the finger),
// enabled or not, and activated (its callback runs).
#pragma once

#include <functional>

#include "engine/scene/Node.h"

namespace engine {

class MenuItem : public Node {
  public:
    using Callback = std::function<void(Ref* sender)>;

    static MenuItem* create(Callback callback = {});

    MenuItem();
    bool init() override;
    bool initWithCallback(Callback callback);

    // Runs the callback when enabled (the item is kept alive while it runs).
    virtual void activate();
    // Finger over the item / gone from it.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return mSelected; }

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }

    void setCallback(Callback callback) { mCallback = std::move(callback); }
    const Callback& getCallback() const { return mCallback; }

    // The item's box in its parent's space.
    Rect rect() const { return getBoundingBox(); }
    // True when the world point lies on the item.
    bool containsWorldPoint(const Vec2& worldPoint) const;

  protected:
    bool mSelected = false;
    bool mEnabled = true;
    Callback mCallback;
};

}  // namespace engine
