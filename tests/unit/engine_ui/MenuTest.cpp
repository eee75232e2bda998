// Menus through the event dispatcher: which taps activate, highlighting, swallowing, toggles.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"

using namespace engine;

namespace {

// Drives menus with synthetic touches sent through the director's event dispatcher and checks what
// the items' callbacks record. SetUp puts a menu into the running scene, addItem fills it, and the
// tests then tap, drag or send single touch events and read counters, selection state or the
// toggle's index. Counters are locals of the test body captured by the callbacks, so they must
// outlive every touch sent.
class MenuTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        addFrame("item", 40, 20);
        mMenu = Menu::create();
        scene()->addChild(mMenu);
    }
    // An item of 40x20 centred at `at`, counting its activations.
    MenuItemImage* addItem(Vec2 at, int* count) {
        MenuItemImage* item = MenuItemImage::create("item", "", "", [count](Ref*) { ++*count; });
        item->setPosition(at);
        mMenu->addChild(item);
        return item;
    }
    Menu* mMenu = nullptr;
};

TEST_F(MenuTest, TapInsideActivatesOnceAndReleaseOutsideDoesNot) {
    int count = 0;
    addItem(Vec2(100, 100), &count);

    // The item covers x 80 to 120 and y 90 to 110, so this is inside, while (100, 120) further
    // down misses by 10.
    tap(Vec2(110, 105));
    EXPECT_EQ(count, 1);

    // Pressed on the item, released away from it (with or without a move event on the way).
    drag(Vec2(100, 100), Vec2(200, 300));
    events()->touchDown(0, Vec2(100, 100));
    events()->touchUp(0, Vec2(200, 300));
    // A tap beside the item.
    tap(Vec2(100, 120));
    EXPECT_EQ(count, 1);
}

TEST_F(MenuTest, DisabledOrHiddenItemsDoNothing) {
    int count = 0;
    MenuItemImage* item = addItem(Vec2(100, 100), &count);
    item->setEnabled(false);
    tap(Vec2(100, 100));
    // Each state is restored before the next is tried, so a single cause blocks each tap.
    item->setEnabled(true);
    mMenu->setVisible(false);
    tap(Vec2(100, 100));
    mMenu->setVisible(true);
    mMenu->setEnabled(false);
    tap(Vec2(100, 100));
    EXPECT_EQ(count, 0);
    mMenu->setEnabled(true);
    // Proves the position was right all along, so the zero above comes from the blocked states.
    tap(Vec2(100, 100));
    EXPECT_EQ(count, 1);
}

TEST_F(MenuTest, HighlightFollowsTheFinger) {
    int a = 0, b = 0;
    MenuItemImage* first = addItem(Vec2(100, 100), &a);
    MenuItemImage* second = addItem(Vec2(100, 200), &b);
    // addItem passes no selected picture; giving one lets the test tell the two images apart by
    // pointer, though both show the same frame.
    first->setSelectedImage(Sprite::createWithSpriteFrame(
        SpriteFrameCache::getInstance()->getSpriteFrameByName("item")));

    events()->touchDown(0, Vec2(100, 100));
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(first->getShownImage(), first->getSelectedImage());
    events()->touchMove(0, Vec2(100, 200));
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(first->getShownImage(), first->getNormalImage());
    EXPECT_TRUE(second->isSelected());
    events()->touchUp(0, Vec2(100, 200));
    EXPECT_FALSE(second->isSelected());
    // The item under the finger at release is the one activated.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(MenuTest, TouchOnAnItemIsSwallowedOthersPassThrough) {
    int count = 0;
    addItem(Vec2(100, 100), &count);
    // A listener below the menu in drawing order.
    Node* under = Node::create();
    // Order -1 puts the node behind the menu, which was added with the default order, so the menu
    // is offered the touch first.
    scene()->addChild(under, -1);
    int seenBelow = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++seenBelow;
        return true;
    };
    events()->addEventListenerWithSceneGraphPriority(listener, under);

    tap(Vec2(100, 100));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(seenBelow, 0);
    tap(Vec2(300, 400));
    EXPECT_EQ(seenBelow, 1);
}

TEST_F(MenuTest, ToggleCyclesBeforeItsCallbackRuns) {
    std::vector<unsigned> seen;
    MenuItemToggle* toggle = MenuItemToggle::create();
    for (int i = 0; i < 3; ++i) toggle->addSubItem(MenuItemImage::create("item"));
    toggle->setCallback([&](Ref* sender) {
        seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex());
    });
    toggle->setPosition(Vec2(50, 50));
    mMenu->addChild(toggle);

    for (int i = 0; i < 4; ++i) tap(Vec2(50, 50));
    // Starting from 0, each tap advances by one modulo 3, and the callback already reads the new
    // index.
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 0, 1}));
    EXPECT_EQ(toggle->getSelectedItem(), toggle->getSubItems().at(1));
    EXPECT_EQ(toggle->getSelectedItem()->getParent(), toggle);

    // Out of range keeps the current one; a disabled toggle does not cycle.
    toggle->setSelectedIndex(7);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    toggle->setEnabled(false);
    tap(Vec2(50, 50));
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    // Still four: neither setSelectedIndex(7) nor the tap while disabled ran the callback.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(MenuTest, ItemRemovedByItsOwnCallbackIsSafe) {
    int count = 0;
    MenuItemImage* item = addItem(Vec2(100, 100), &count);
    item->setCallback([&](Ref* sender) {
        ++count;
        // Removing both the item and its menu while the tap is still being handled means the
        // callers must hold them until the callback returns.
        static_cast<Node*>(sender)->removeFromParent();
        mMenu->removeFromParent();
    });
    tap(Vec2(100, 100));
    step();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

}  // namespace
