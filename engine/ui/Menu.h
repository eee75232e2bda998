// A full-screen holder of menu items that takes touches one at a time: the item under the finger
// is highlighted, and it is activated when the finger is lifted over it. A touch that starts on
// an item is swallowed (nothing below sees it). Includes every menu item kind for its users.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/scene/Layer.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/MenuItemImage.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/MenuItemToggle.h"

namespace engine {

class Menu : public Layer {
  public:
    // An empty menu the size of the design area, at (0, 0) (unlike some engines, not centred:
    // items are placed in the menu's own space, as layouts give them).
    static Menu* create();
    static Menu* createWithItems(const Vector<MenuItem*>& items);

    Menu();
    ~Menu() override;
    bool init() override;

    // A disabled menu takes no touches.
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }

    // Lays the items out in one column (row), centred on the menu's origin.
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontallyWithPadding(float padding);

    // The item being pressed, or nullptr.
    MenuItem* getSelectedItem() const { return mSelectedItem.get(); }
    EventListenerTouchOneByOne* getTouchListener() const { return mListener.get(); }

    void removeChild(Node* child, bool cleanup = true) override;
    void onExit() override;

  private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled();
    // The enabled, visible item under the world point, front-most first.
    MenuItem* itemForTouch(const Vec2& worldPoint);
    bool isShownOnScreen() const;

    bool mEnabled = true;
    bool mTracking = false;
    RefPtr<MenuItem> mSelectedItem;
    RefPtr<EventListenerTouchOneByOne> mListener;
};

}  // namespace engine
