// The loading overlay: its animation, freezing the screen under it, finding it, and freezing the
// screen again after an error popup over it has closed.
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/LoadingScene.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/scene/Sprite.h"
#include "tests/unit/widgets/WidgetTestSupport.h"

namespace {

// Drives the loading overlay on the fixture's screen and checks who is paused at each stage.
// startAnimation attaches the overlay and pauses the screen while the overlay itself keeps
// running; stopAnimation detaches it and lets the screen run again. Between the two, a popup that
// closes resumes the screen, and the overlay has to pause it again after a short delay unless it
// has been stopped by then. Time is stepped by hand to land on either side of those delays.
class LoadingOverlayTest : public widgettest::WidgetTest {};

TEST_F(LoadingOverlayTest, FreezesTheScreenWhileItAnimates) {
    engine::RefPtr<LoadingScene> loading = LoadingScene::createLayer();
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->getTag(), LoadingScene::TAG);
    ASSERT_TRUE(loading->getLoading());
    ASSERT_TRUE(loading->getBackBlack());
    EXPECT_TRUE(errors.empty()) << errors.front();

    loading->startAnimation(screen.get());
    EXPECT_EQ(loading->getParent(), screen.get());
    EXPECT_TRUE(screen->isPaused());
    EXPECT_FALSE(loading->isPaused()) << "the overlay itself runs";
    EXPECT_FALSE(loading->getLoading()->isPaused());
    EXPECT_EQ(LoadingScene::findInstance(scene.get()), loading.get());

    // The six images take turns on the sprite, 0.12 s each.
    engine::Texture2D* first = loading->getLoading()->getTexture();
    // 0.15 s falls in the second image's slot (0.12 to 0.24). The further 0.6 s makes 0.75, just
    // past a full cycle of 6 * 0.12 = 0.72, so the first image is showing again.
    advance(0.15f);
    EXPECT_NE(loading->getLoading()->getTexture(), first);
    advance(0.6f);
    EXPECT_EQ(loading->getLoading()->getTexture(), first) << "back to the first after six";

    // The RefPtr keeps the overlay alive once it is detached, so its parent can still be read
    // below.
    loading->stopAnimation();
    EXPECT_EQ(loading->getParent(), nullptr);
    EXPECT_FALSE(screen->isPaused());
    EXPECT_FALSE(scene->isPaused());
    EXPECT_EQ(LoadingScene::findInstance(scene.get()), nullptr);
}

TEST_F(LoadingOverlayTest, AnErrorPopupClosingOverItFreezesTheScreenAgain) {
    engine::RefPtr<LoadingScene> loading = LoadingScene::createLayer();
    loading->startAnimation(screen.get());
    engine::RefPtr<ErrorScene> popup = ErrorScene::createLayer();
    MyHelpers::addPopupLayer(screen.get(), popup.get());
    popup->onLoad();
    advance(0.2f);

    popup->onClickOK(nullptr);
    // Counted from OK, this stops at 0.12 s, between the end of the shrinking (0.1) and the new
    // freeze (0.15). The next step reaches 0.17 s, after both.
    advance(0.12f);
    EXPECT_EQ(popup->getParent(), nullptr) << "shrunk away after 0.1 s";
    EXPECT_FALSE(screen->isPaused()) << "closing a popup resumes the whole screen";
    advance(0.05f);
    EXPECT_TRUE(screen->isPaused()) << "0.15 s after OK the screen is frozen again";
    EXPECT_FALSE(loading->isPaused()) << "while the overlay keeps animating";
    EXPECT_FALSE(loading->getLoading()->isPaused());
    loading->stopAnimation();
    EXPECT_FALSE(screen->isPaused());
}

TEST_F(LoadingOverlayTest, AnOverlayTakenAwayBeforeTheFreezeFreezesNothing) {
    engine::RefPtr<LoadingScene> loading = LoadingScene::createLayer();
    loading->startAnimation(screen.get());
    // Called directly, with no popup shown. The 0.3 s wait below is twice the 0.15 s delay, so a
    // freeze still pending after stopAnimation would show up.
    loading->removedPopup();
    loading->stopAnimation();
    advance(0.3f);
    EXPECT_FALSE(screen->isPaused()) << "the reply came first";
}

TEST_F(LoadingOverlayTest, TouchesDoNotReachTheScreenUnderIt) {
    // A button of the screen's layout: a sibling of the screen layer, so not paused with it.
    int taps = 0;
    engine::Node* button = engine::Node::create();
    button->setContentSize({320, 568});
    scene->getChildren().at(0)->addChild(button);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchEnded = [&](engine::Touch*, engine::Event*) { ++taps; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);

    engine::RefPtr<LoadingScene> loading = LoadingScene::createLayer();
    loading->startAnimation(screen.get());
    director()->getEventDispatcher()->tap({160, 100});
    EXPECT_EQ(taps, 0);
    loading->stopAnimation();
    // The same tap now counts, which proves that the listener works and that the earlier 0 was the
    // overlay's doing.
    director()->getEventDispatcher()->tap({160, 100});
    EXPECT_EQ(taps, 1);
}

TEST_F(LoadingOverlayTest, FindInstanceLooksOnlyForOverlays) {
    EXPECT_EQ(LoadingScene::findInstance(nullptr), nullptr);
    auto* impostor = engine::Node::create();
    impostor->setTag(LoadingScene::TAG);
    screen->addChild(impostor);
    EXPECT_EQ(LoadingScene::findInstance(scene.get()), nullptr) << "a node with the tag only";
    engine::RefPtr<LoadingScene> loading = LoadingScene::createLayer();
    loading->startAnimation(screen.get());
    // The impostor is still a child of the screen and was added first, so the search has to go
    // past it to reach the real overlay.
    EXPECT_EQ(LoadingScene::findInstance(scene.get()), loading.get());
    loading->stopAnimation();
}

}  // namespace
