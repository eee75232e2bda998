// Menus: touch tracking over their items.
#include "engine/ui/Menu.h"

#include "engine/core/EventDispatcher.h"

namespace engine {

// Turns one finger at a time into the highlighting and activation of child items. init() ties the
// listener's four touch phases to the methods below: onTouchBegan claims a touch and picks an
// item, onTouchMoved shifts the highlight, and onTouchEnded or onTouchCancelled finishes.
// mTracking says that a claimed touch is in progress; mSelectedItem is the item highlighted for
// it, and is empty while the finger is between items.
Menu* Menu::create() {
    auto* menu = new Menu();
    if (!menu->init()) {
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

Menu* Menu::createWithItems(const Vector<MenuItem*>& items) {
    Menu* menu = create();
    for (MenuItem* item : items) menu->addChild(item);
    return menu;
}

Menu::Menu() = default;

// The node takes its listeners off the dispatcher when it goes.
Menu::~Menu() = default;

bool Menu::init() {
    if (!Layer::init()) return false;
    setPosition(Vec2(0, 0));
    mListener = EventListenerTouchOneByOne::create();
    mListener->setSwallowTouches(true);
    mListener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    mListener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    mListener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    mListener->onTouchCancelled = [this](Touch*, Event*) { onTouchCancelled(); };
    // Without a dispatcher init() still succeeds, but the listener is not registered.
    if (getEventDispatcher()) {
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(mListener.get(), this);
    }
    return true;
}

bool Menu::isShownOnScreen() const {
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

MenuItem* Menu::itemForTouch(const Vec2& worldPoint) {
    // Sorting first makes the reverse walk below meet the front-most child first.
    sortAllChildren();
    const auto& children = getChildren();
    for (auto it = children.data().rbegin(); it != children.data().rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() &&
            item->containsWorldPoint(worldPoint)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // The mTracking test turns a second finger away until the first is lifted or cancelled.
    if (!mEnabled || mTracking || !isShownOnScreen()) return false;
    MenuItem* item = itemForTouch(touch->getLocation());
    if (!item) return false;
    mTracking = true;
    mSelectedItem = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (!mTracking) return;
    MenuItem* item = itemForTouch(touch->getLocation());
    // Staying on the same item, or off them all, must not repeat selected() or unselected().
    if (item == mSelectedItem.get()) return;
    if (mSelectedItem) mSelectedItem->unselected();
    mSelectedItem = item;
    if (item) item->selected();
}

void Menu::onTouchEnded(Touch* touch) {
    if (!mTracking) return;
    mTracking = false;
    // The callback may drop the last reference to this menu or to the item, so both are held until
    // the end. Tracking and selection are cleared beforehand, so an onExit() caused by the
    // callback finds nothing to cancel.
    RefPtr<Menu> keep(this);
    RefPtr<MenuItem> item = std::move(mSelectedItem);
    mSelectedItem = nullptr;
    if (!item) return;
    item->unselected();
    // Only a release over the same item counts (the finger may have left it without a move).
    if (itemForTouch(touch->getLocation()) == item.get()) item->activate();
}

void Menu::onTouchCancelled() {
    if (!mTracking) return;
    mTracking = false;
    if (mSelectedItem) mSelectedItem->unselected();
    mSelectedItem = nullptr;
}

void Menu::removeChild(Node* child, bool cleanup) {
    // mTracking stays set, so the same finger can still slide onto another item.
    if (child == mSelectedItem.get()) {
        mSelectedItem->unselected();
        mSelectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::onExit() {
    // Leaving the scene mid-press would otherwise leave an item highlighted and mTracking refusing
    // later touches.
    onTouchCancelled();
    Layer::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at -padding cancels the extra gap after the last child. Heights 40 and 20 with
    // padding 10 total 70, so y starts at 35 and the centres land at 15 and -25.
    float height = -padding;
    for (Node* child : getChildren()) {
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2;
    for (Node* child : getChildren()) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : getChildren()) {
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    // Runs left to right: widths 40 and 20 with padding 10 start at -35 and put the centres at -15
    // and 25.
    float x = -width / 2;
    for (Node* child : getChildren()) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2, 0));
        x += w + padding;
    }
}

}  // namespace engine
