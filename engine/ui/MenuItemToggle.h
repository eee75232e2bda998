// A menu item that cycles through sub-items (on/off looks, several states): each activation moves
// to the next sub-item, then runs the callback, so the callback sees the new selected index.
#pragma once

#include "engine/base/Vector.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class MenuItemToggle : public MenuItem {
  public:
    static MenuItemToggle* create();
    static MenuItemToggle* createWithCallback(Callback callback, const Vector<MenuItem*>& items);

    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return mSubItems; }

    // Shows sub-item `index` (ignored when out of range).
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return mSelectedIndex; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

  private:
    Vector<MenuItem*> mSubItems;
    unsigned mSelectedIndex = 0;
    // The sub-item shown now (a child of this node).
    MenuItem* mShown = nullptr;
};

}  // namespace engine
