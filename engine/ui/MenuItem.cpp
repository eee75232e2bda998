// Menu items: selection state and activation.
#include "engine/ui/MenuItem.h"

#include "engine/base/RefPtr.h"

namespace engine {

// Holds the enabled and selected flags and the callback that subclasses build on; the flag setters
// draw nothing themselves, so subclasses override them to change the look.
MenuItem* MenuItem::create(Callback callback) {
    auto* item = new MenuItem();
    item->initWithCallback(std::move(callback));
    item->autorelease();
    return item;
}

MenuItem::MenuItem() = default;

bool MenuItem::init() {
    return initWithCallback({});
}

bool MenuItem::initWithCallback(Callback callback) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    mCallback = std::move(callback);
    mEnabled = true;
    mSelected = false;
    return true;
}

void MenuItem::activate() {
    // An item without a callback can still be highlighted, but activating it does nothing.
    if (!mEnabled || !mCallback) return;
    RefPtr<MenuItem> keep(this);
    Callback callback = mCallback;  // the callback may replace itself
    callback(this);
}

void MenuItem::selected() {
    mSelected = true;
}
void MenuItem::unselected() {
    mSelected = false;
}
void MenuItem::setEnabled(bool enabled) {
    mEnabled = enabled;
}

// Testing in the item's own space lets a plain box from (0, 0) to the content size work even when
// the item or a parent is moved, scaled or turned.
bool MenuItem::containsWorldPoint(const Vec2& worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    Size s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(local);
}

}  // namespace engine
