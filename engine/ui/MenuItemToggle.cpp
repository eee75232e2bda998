// Toggle menu items: cycling through sub-items.
#include "engine/ui/MenuItemToggle.h"

namespace engine {

// Keeps a list of sub-items but has just the current one as a child, swapping it in
// setSelectedIndex(). Highlighting goes to the current sub-item, while the enabled state goes to
// all of them.
MenuItemToggle* MenuItemToggle::create() {
    auto* item = new MenuItemToggle();
    item->init();
    item->autorelease();
    return item;
}

MenuItemToggle* MenuItemToggle::createWithCallback(Callback callback,
                                                   const Vector<MenuItem*>& items) {
    MenuItemToggle* toggle = create();
    toggle->setCallback(std::move(callback));
    for (MenuItem* item : items) toggle->addSubItem(item);
    return toggle;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    mSubItems.pushBack(item);
    // The first sub-item is shown at once, and setSelectedIndex() passes it the enabled state;
    // later ones wait unshown and need it here.
    if (mSubItems.size() == 1) {
        setSelectedIndex(0);
    } else {
        item->setEnabled(mEnabled);
    }
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return mSelectedIndex < mSubItems.size() ? mSubItems.at(mSelectedIndex) : nullptr;
}

void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= mSubItems.size()) return;
    // The parent test lets the same index be shown again if the sub-item was taken off this node.
    if (mShown && mSelectedIndex == index && mShown->getParent() == this) return;
    if (mShown) {
        // Removed without cleanup because the sub-item stays in the list and may be shown again.
        mShown->removeFromParentAndCleanup(false);
        mShown = nullptr;
    }
    mSelectedIndex = index;
    MenuItem* item = mSubItems.at(index);
    item->setAnchorPoint(Vec2(0, 0));
    item->setPosition(Vec2(0, 0));
    item->setEnabled(mEnabled);
    addChild(item);
    mShown = item;
    // The touch area follows the sub-item now shown.
    setContentSize(item->getContentSize());
}

void MenuItemToggle::activate() {
    // Checked here as well as in the base, because the index would otherwise advance on a disabled
    // toggle.
    if (!mEnabled) return;
    if (!mSubItems.empty()) {
        // Wraps around: with three sub-items, index 2 goes to 0.
        setSelectedIndex(static_cast<unsigned>((mSelectedIndex + 1) % mSubItems.size()));
    }
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    for (MenuItem* item : mSubItems) item->setEnabled(enabled);
}

}  // namespace engine
