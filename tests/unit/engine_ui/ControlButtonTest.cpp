// Buttons through the event dispatcher: control events, disabled buttons, zoom, per-state looks.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/ControlButton.h"

using namespace engine;

namespace {

// Sends touches at fixed points to one button on the test scene and checks the control events,
// state, scale and looks that result. SetUp builds the button and registers a handler that appends
// event values to mEvents, which the tests compare as an ordered list. The button covers x 110 to
// 210 and y 220 to 260, and the touch points are chosen as inside or outside that box. The base
// SetUp has to run first, since the sprite frames and the scene come from it.
class ControlButtonTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        mButton =
            ControlButton::create(Scale9Sprite::createWithSpriteFrame(addFrame("bg", 30, 30)));
        mButton->setPreferredSize(Size(100, 40));
        mButton->setPosition(Vec2(160, 240));
        // Only the events named in the mask reach mEvents, so the expected lists leave out
        // whatever else a touch may send.
        mButton->addHandlerForControlEvents(
            [this](Ref* sender, Control::EventType event) {
                EXPECT_EQ(sender, mButton);
                mEvents.push_back(static_cast<uint32_t>(event));
            },
            Control::EventType::TOUCH_DOWN | Control::EventType::TOUCH_UP_INSIDE |
                Control::EventType::TOUCH_UP_OUTSIDE | Control::EventType::DRAG_EXIT |
                Control::EventType::DRAG_ENTER);
        scene()->addChild(mButton);
    }
    // Numeric values of the events in the mask. Each is a separate bit, which lets them be
    // combined with the or operator.
    static constexpr uint32_t DOWN = 1, ENTER = 8, EXIT = 16, UP_INSIDE = 32, UP_OUTSIDE = 64;
    ControlButton* mButton = nullptr;
    std::vector<uint32_t> mEvents;
};

TEST_F(ControlButtonTest, TapInsideSendsTouchUpInsideOnce) {
    tap(Vec2(200, 250));  // inside the 100x40 box centred on (160, 240)
    EXPECT_EQ(mEvents, (std::vector<uint32_t>{DOWN, UP_INSIDE}));
}

TEST_F(ControlButtonTest, LeavingAndComingBackIsTracked) {
    // y 400 lies above the top edge at 260, so the touch leaves the box and is released outside.
    drag(Vec2(160, 240), Vec2(160, 400), 1);
    EXPECT_EQ(mEvents, (std::vector<uint32_t>{DOWN, EXIT, UP_OUTSIDE}));
    mEvents.clear();
    events()->touchDown(0, Vec2(160, 240));
    events()->touchMove(0, Vec2(160, 400));
    // (150, 245) is back inside the box, so ENTER precedes the release and the touch ends as
    // UP_INSIDE.
    events()->touchMove(0, Vec2(150, 245));
    events()->touchUp(0, Vec2(150, 245));
    EXPECT_EQ(mEvents, (std::vector<uint32_t>{DOWN, EXIT, ENTER, UP_INSIDE}));
}

TEST_F(ControlButtonTest, DisabledButtonDoesNothingAndLetsTheTouchThrough) {
    int below = 0;
    Node* under = Node::create();
    // Order -1 puts this node behind the button, which is therefore offered the touch first.
    scene()->addChild(under, -1);
    auto* listener = EventListenerTouchOneByOne::create();
    // There is no position test, so each touch that gets this far is counted.
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++below;
        return true;
    };
    events()->addEventListenerWithSceneGraphPriority(listener, under);

    tap(Vec2(160, 240));
    EXPECT_EQ(below, 0);  // swallowed by the enabled button
    mButton->setEnabled(false);
    tap(Vec2(160, 240));
    // The list still holds just the first tap, as the disabled button added nothing, while the
    // listener below counted the second one.
    EXPECT_EQ(mEvents, (std::vector<uint32_t>{DOWN, UP_INSIDE}));
    EXPECT_EQ(below, 1);
    EXPECT_EQ(mButton->getState(), Control::State::DISABLED);
}

TEST_F(ControlButtonTest, ZoomWhilePushedThenBackToItsOwnScale) {
    mButton->setScale(0.9f);
    events()->touchDown(0, Vec2(160, 240));
    EXPECT_TRUE(mButton->isHighlighted());
    // The zoom multiplies the button's own scale: 0.9 times 1.1 is 0.99. Releasing must bring back
    // 0.9, not 1.
    EXPECT_NEAR(mButton->getScale(), 0.99f, 1e-5);
    events()->touchUp(0, Vec2(160, 240));
    EXPECT_NEAR(mButton->getScale(), 0.9f, 1e-5);
    mButton->setZoomOnTouchDown(false);
    events()->touchDown(0, Vec2(160, 240));
    EXPECT_NEAR(mButton->getScale(), 0.9f, 1e-5);
    events()->touchUp(0, Vec2(160, 240));
}

TEST_F(ControlButtonTest, StatesFallBackToNormalLooks) {
    mButton->setTitleForState("Play", Control::State::NORMAL);
    mButton->setTitleForState("Wait", Control::State::DISABLED);
    SpriteFrame* on = addFrame("bg_on", 30, 30);
    mButton->setBackgroundSpriteFrameForState(on, Control::State::HIGH_LIGHTED);

    EXPECT_EQ(mButton->getTitleLabel()->getString(), "Play");
    // Kept so that the checks below can tell that the same sprite object comes back.
    Scale9Sprite* normal = mButton->getBackgroundSprite();
    events()->touchDown(0, Vec2(160, 240));
    EXPECT_EQ(mButton->getTitleLabel()->getString(), "Play");  // no highlighted title of its own
    EXPECT_EQ(mButton->getBackgroundSprite()->getSpriteFrame(), on);
    // The normal background is hidden while the highlighted one shows.
    EXPECT_FALSE(normal->isVisible());
    events()->touchUp(0, Vec2(160, 240));
    EXPECT_EQ(mButton->getBackgroundSprite(), normal);
    mButton->setEnabled(false);
    EXPECT_EQ(mButton->getTitleLabel()->getString(), "Wait");
    // The disabled state has a title of its own but no background, so each look falls back
    // separately.
    EXPECT_EQ(mButton->getBackgroundSprite(), normal);

    // The preferred size sizes the button and every background.
    EXPECT_EQ(mButton->getContentSize(), Size(100, 40));
    EXPECT_EQ(normal->getContentSize(), Size(100, 40));
}

TEST_F(ControlButtonTest, WithoutPreferredSizeTheButtonFitsItsBackground) {
    ControlButton* plain =
        ControlButton::create(Scale9Sprite::createWithSpriteFrame(addFrame("b", 30, 30)));
    EXPECT_EQ(plain->getContentSize(), Size(30, 30));
}

}  // namespace
