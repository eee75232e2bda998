// The popup queue: one popup on screen at a time over a frozen screen, the pop and shrink
// animations, the back key, and scene switches that drop what is queued.
#include "tests/unit/screen/ScreenTestSupport.h"

namespace {

using screentest::CountingScreen;
using screentest::makePopup;
using screentest::panelOf;
using screentest::ScreenTest;

// Adds nothing to ScreenTest but a suite name. The tests share MyHelpers::mPopups, which is static
// and outlives each test, so the base fixture empties it both before and after. Time moves only
// through advance(), so every scale and parent check depends on the sum of the steps before it.
class PopupQueueTest : public ScreenTest {};

// The panel starts at scale 0.7, peaks near 1.2 after 0.1 s and rests at 1.0 after 0.2 s. Other
// tests therefore advance 0.2 s to get a settled popup.
TEST_F(PopupQueueTest, APopupPopsUpOverAFrozenScreen) {
    engine::RefPtr<CountingScreen> popup = makePopup();
    MyHelpers::addPopupLayer(screen.get(), popup.get());

    EXPECT_EQ(popup->getParent(), screen.get());
    EXPECT_TRUE(scene->isPaused());
    EXPECT_TRUE(screen->isPaused());
    // The layout is a sibling of the screen layer, not its child, so this holds only if the freeze
    // starts from the scene.
    EXPECT_TRUE(scene->getChildren().at(0)->isPaused()) << "the screen's layout stops too";
    EXPECT_FALSE(popup->isPaused()) << "the popup itself runs";
    EXPECT_FLOAT_EQ(panelOf(popup.get())->getScale(), 0.7f);

    advance(0.1f);
    EXPECT_NEAR(panelOf(popup.get())->getScale(), 1.2f, 0.02f);
    advance(0.1f);
    EXPECT_FLOAT_EQ(panelOf(popup.get())->getScale(), 1.0f);
}

TEST_F(PopupQueueTest, TwoPopupsBackToBackShowOneAfterTheOther) {
    engine::RefPtr<CountingScreen> first = makePopup();
    engine::RefPtr<CountingScreen> second = makePopup();
    MyHelpers::addPopupLayer(screen.get(), first.get());
    MyHelpers::addPopupLayer(screen.get(), second.get());
    advance(0.2f);
    EXPECT_EQ(first->getParent(), screen.get());
    EXPECT_EQ(second->getParent(), nullptr) << "the second waits its turn";
    // The shown popup keeps its place in the queue until it is closed, so one shown and one
    // waiting make two.
    ASSERT_EQ(MyHelpers::mPopups.size(), 2u);

    bool closed = false;
    // The callback fires when the shrink ends, not when the close is requested: it is still unset
    // after 0.05 s and set by 0.15 s. The popup stays a child of the screen until then.
    MyHelpers::removePopupLayer(first.get(), [&] { closed = true; });
    advance(0.05f);
    EXPECT_EQ(first->getParent(), screen.get()) << "still shrinking";
    EXPECT_FALSE(closed);
    advance(0.1f);
    EXPECT_TRUE(closed);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), screen.get());
    EXPECT_TRUE(screen->isPaused()) << "the screen stays frozen under the next popup";
    EXPECT_LT(panelOf(second.get())->getScale(), 1.2f) << "the second pops up in turn";

    // Without an argument the close applies to the popup now showing. It is the last one, so this
    // time the screen and scene resume.
    MyHelpers::removePopupLayer();
    advance(0.2f);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    EXPECT_FALSE(screen->isPaused());
    EXPECT_FALSE(scene->isPaused());
}

TEST_F(PopupQueueTest, TheQueueHoldsOneReferenceWhileQueued) {
    engine::RefPtr<CountingScreen> first = makePopup();
    engine::RefPtr<CountingScreen> waiting = makePopup();
    // create() leaves a pending autorelease on each popup. Clearing the pool settles it first, so
    // the baseline count holds no reference that is about to go.
    engine::AutoreleasePool::getInstance().clear();
    uint32_t alone = waiting->getReferenceCount();

    MyHelpers::addPopupLayer(screen.get(), first.get());
    MyHelpers::addPopupLayer(screen.get(), waiting.get());
    // The waiting popup has no parent yet, so the one extra reference can only be the queue's.
    // Cancelling must give back exactly that one.
    EXPECT_EQ(waiting->getReferenceCount(), alone + 1);
    MyHelpers::cancelPopupLayer();
    EXPECT_EQ(waiting->getReferenceCount(), alone);
    EXPECT_EQ(first->getParent(), screen.get()) << "cancelling removes nothing from the screen";
}

TEST_F(PopupQueueTest, BackKeyClosesThePopupAndNotTheScreen) {
    engine::RefPtr<engine::Scene> lower = engine::Scene::create();
    lower->addChild(CountingScreen::create());
    // A second scene has to lie below, or the back key would have nowhere to return to. The
    // fixture's RefPtr keeps its own scene alive while it is replaced, so it can be pushed again
    // on top; each switch gets a frame to take effect.
    director()->replaceScene(lower.get());
    advance(1.0f / 60);
    director()->pushScene(scene.get());
    advance(1.0f / 60);

    engine::RefPtr<CountingScreen> popup = makePopup();
    MyHelpers::addPopupLayer(screen.get(), popup.get());
    advance(0.2f);
    pressBack();
    advance(0.2f);
    EXPECT_EQ(popup->backKeys, 1);
    EXPECT_EQ(screen->backKeys, 0) << "the screen's listener is paused under the popup";
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(director()->getRunningScene(), scene.get());

    // With the popup gone the same key reaches the screen, which shows that its listener was
    // resumed and not just its drawing.
    pressBack();
    advance(1.0f / 60);
    EXPECT_EQ(screen->backKeys, 1);
    EXPECT_EQ(director()->getRunningScene(), lower.get());
}

// The second close arrives 0.05 s into the first one's shrink and must not count against the next
// popup. If it did, the second popup would be dropped too, leaving the third on screen and a queue
// of one instead of two.
TEST_F(PopupQueueTest, TwoClosesOfOnePopupCloseItOnce) {
    engine::RefPtr<CountingScreen> first = makePopup();
    engine::RefPtr<CountingScreen> second = makePopup();
    engine::RefPtr<CountingScreen> third = makePopup();
    for (auto* popup : {first.get(), second.get(), third.get()}) {
        MyHelpers::addPopupLayer(screen.get(), popup);
    }
    advance(0.2f);
    MyHelpers::removePopupLayer();
    advance(0.05f);
    MyHelpers::removePopupLayer();  // a second back key during the shrink
    advance(0.2f);
    EXPECT_EQ(second->getParent(), screen.get());
    EXPECT_EQ(third->getParent(), nullptr);
    EXPECT_EQ(MyHelpers::mPopups.size(), 2u);
}

TEST_F(PopupQueueTest, RemoveWithoutAnimationResumesOnlyWhenAsked) {
    engine::RefPtr<CountingScreen> first = makePopup();
    engine::RefPtr<CountingScreen> second = makePopup();
    MyHelpers::addPopupLayer(screen.get(), first.get());
    MyHelpers::addPopupLayer(screen.get(), second.get());

    // This variant acts at once, so no time is advanced before the checks. With false the closed
    // popup leaves the queue, but the next one stays queued and unshown and the freeze remains.
    MyHelpers::removePopupLayerNoAnime(first.get(), false);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr) << "the next popup is not shown";
    EXPECT_TRUE(screen->isPaused());
    ASSERT_EQ(MyHelpers::mPopups.size(), 1u);

    engine::RefPtr<CountingScreen> third = makePopup();
    // Drops the second popup, which is still queued, so that the third is alone and the empty
    // queue at the end is down to its removal.
    MyHelpers::cancelPopupLayer();
    MyHelpers::addPopupLayer(screen.get(), third.get());
    MyHelpers::removePopupLayerNoAnime(third.get(), true);
    EXPECT_FALSE(screen->isPaused());
    EXPECT_TRUE(MyHelpers::mPopups.empty());
}

TEST_F(PopupQueueTest, ClosingWithAnEmptyQueueDoesNothing) {
    MyHelpers::removePopupLayer();
    advance(0.2f);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    EXPECT_FALSE(screen->isPaused());
}

// The first popup is on the old screen and the second exists only in the queue. After the switch
// the second must not turn up on the new screen, nor may the old screen's freeze carry over to it.
TEST_F(PopupQueueTest, ASceneSwitchDropsQueuedPopups) {
    engine::RefPtr<CountingScreen> first = makePopup();
    engine::RefPtr<CountingScreen> second = makePopup();
    MyHelpers::addPopupLayer(screen.get(), first.get());
    MyHelpers::addPopupLayer(screen.get(), second.get());

    engine::RefPtr<engine::Scene> next = engine::Scene::create();
    engine::RefPtr<CountingScreen> nextScreen = CountingScreen::create();
    next->addChild(nextScreen.get());
    MyHelpers::replaceScene(next.get());
    advance(1.0f);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    EXPECT_EQ(director()->getRunningScene(), next.get());
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_FALSE(nextScreen->isPaused());
}

TEST_F(PopupQueueTest, APopupWithoutPanelIsShownPlainlyAndStillCloses) {
    engine::RefPtr<CountingScreen> bare = CountingScreen::create();
    // The panel is the layout root's second child, and this root has no children. panelOf() would
    // index past the end here, so the test checks parents only.
    bare->addChild(engine::Node::create());  // a layout root with no panel
    MyHelpers::addPopupLayer(screen.get(), bare.get());
    EXPECT_EQ(bare->getParent(), screen.get());
    // The missing panel is reported once, yet the popup is still added and later removed like the
    // others.
    EXPECT_EQ(errors.size(), 1u);
    MyHelpers::removePopupLayer();
    advance(0.2f);
    EXPECT_EQ(bare->getParent(), nullptr);
    EXPECT_FALSE(screen->isPaused());
}

}  // namespace

namespace {

class PopupQueueCloseTest : public screentest::ScreenTest {};

TEST_F(PopupQueueCloseTest, ClosingAPopupNeverQueuedLeavesTheQueuedOneAlone) {
    engine::RefPtr<CountingScreen> queued = makePopup();
    MyHelpers::addPopupLayer(screen.get(), queued.get());
    // Lets the pop finish, so the scale of 1.0 becomes a reference: a pop started again by the
    // close below would begin at 0.7 and, lasting 0.2 s, still be running at the check 0.15 s
    // later.
    advance(0.2f);
    ASSERT_FLOAT_EQ(panelOf(queued.get())->getScale(), 1.0f);

    // A popup put on the screen directly, outside the queue, then closed with the animation.
    engine::RefPtr<CountingScreen> direct = makePopup();
    // The popup gets a parent but no entry in mPopups, so the close must work from its argument
    // and not from the front of the queue.
    screen->addChild(direct.get());
    bool closed = false;
    MyHelpers::removePopupLayer(direct.get(), [&] { closed = true; });
    advance(0.15f);
    EXPECT_TRUE(closed);
    EXPECT_EQ(direct->getParent(), nullptr);
    ASSERT_EQ(MyHelpers::mPopups.size(), 1u) << "the queued popup is still the one on screen";
    EXPECT_EQ(queued->getParent(), screen.get());
    EXPECT_FLOAT_EQ(panelOf(queued.get())->getScale(), 1.0f) << "and it does not pop up again";
    EXPECT_TRUE(screen->isPaused()) << "the screen stays frozen under it";
    EXPECT_FALSE(queued->isPaused());
    // The message is evaluated only when the check fails, so front() is reached only when there is
    // an error to show.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
