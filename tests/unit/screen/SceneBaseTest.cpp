// The scene base: tap guard, ads with the screen's life, the back key, the scene tests popups
// rely on.
#include "tests/unit/screen/ScreenTestSupport.h"

namespace {

using screentest::CountingScreen;
using screentest::ScreenTest;

// The window runs from the last accepted tap and its end is open. The tap at 0.5 is accepted
// because it is measured from 0.0; measured from the ignored tap at 0.49 it would be 0.01 s old
// and refused. Likewise 0.8 is 0.3 s after 0.5 and ignored, while 1.2 is 0.7 s after it and
// accepted, which makes the repeat at 1.2 ignored.
TEST_F(ScreenTest, TapGuardIgnoresTapsWithinHalfASecondOfTheLastAcceptedOne) {
    struct Case {
        double at;  // seconds after the first tap
        bool ignored;
    };
    // 0.3 s after an accepted tap is ignored and does not move the window; 0.5 s is accepted.
    const Case cases[] = {{0.0, false}, {0.3, true},  {0.49, true}, {0.5, false},
                          {0.8, true},  {1.2, false}, {1.2, true}};
    // Offsets count from this one instant, not from the previous case, so the clock is set and not
    // advanced.
    const double start = clock.now();
    for (const Case& c : cases) {
        clock.set(start + c.at);
        EXPECT_EQ(screen->ignoreClick(), c.ignored) << "tap at +" << c.at;
    }
}

// Both first taps fall at the same instant. If the last tap time were shared, the second screen's
// first tap would be ignored.
TEST_F(ScreenTest, TheTapWindowBelongsToEachScreen) {
    engine::RefPtr<CountingScreen> other = CountingScreen::create();
    EXPECT_FALSE(screen->ignoreClick());
    EXPECT_FALSE(other->ignoreClick());
    clock.advance(0.1);
    EXPECT_TRUE(screen->ignoreClick());
    EXPECT_TRUE(other->ignoreClick());
}

TEST_F(ScreenTest, EnteringCreatesAdsAndTheForegroundBringsThemBackAfterAFifthOfASecond) {
    // The first ad comes from the fixture, which has already put the screen on stage. The checks
    // at 0.15 s and 0.25 s then bracket the 0.2 s delay after the foreground call.
    EXPECT_EQ(screen->adsCreated, 1);
    screen->applicationWillEnterForeground();
    advance(0.15f);
    EXPECT_EQ(screen->adsCreated, 1);
    advance(0.1f);
    EXPECT_EQ(screen->adsCreated, 2);
}

TEST_F(ScreenTest, TheBackgroundDropsTheSharedBannerButLeavingAScreenKeepsIt) {
    // Any value other than NULL_HANDLE serves. The handle is static, so SetUp resets it before
    // each test.
    MyBaseScene::sAdhandle = 7;
    director()->replaceScene(engine::Scene::create());
    advance(1.0f / 60);
    EXPECT_EQ(MyBaseScene::sAdhandle, 7) << "the shared banner survives screen changes";
    // The screen has left the stage, but the fixture's RefPtr keeps it alive, so it can still be
    // told about the background.
    screen->applicationDidEnterBackground();
    EXPECT_EQ(MyBaseScene::sAdhandle, AdService::NULL_HANDLE);
}

TEST_F(ScreenTest, BackKeyWithoutPopupGoesBackToThePreviousScreen) {
    engine::RefPtr<engine::Scene> upper = engine::Scene::create();
    engine::RefPtr<CountingScreen> upperScreen = CountingScreen::create();
    upper->addChild(upperScreen.get());
    director()->pushScene(upper.get());
    advance(1.0f / 60);
    ASSERT_EQ(director()->getRunningScene(), upper.get());

    pressBack();
    advance(1.0f / 60);
    EXPECT_EQ(upperScreen->backKeys, 1);
    EXPECT_EQ(screen->backKeys, 0) << "the screen below is not on stage";
    EXPECT_EQ(director()->getRunningScene(), scene.get());
}

TEST_F(ScreenTest, CanAddPopupSceneWantsAScreenLayerWithoutNativeViewOnTop) {
    EXPECT_FALSE(MyHelpers::canAddPopupScene(nullptr));
    EXPECT_FALSE(MyHelpers::canAddPopupScene(engine::Scene::create()));
    EXPECT_TRUE(MyHelpers::canAddPopupScene(scene.get()));

    screen->nativeView = true;
    EXPECT_FALSE(MyHelpers::canAddPopupScene(scene.get()));
    // Restored so that the last refusal can come only from the node added on top.
    screen->nativeView = false;

    scene->addChild(engine::Node::create());  // something else drawn over the screen layer
    EXPECT_FALSE(MyHelpers::canAddPopupScene(scene.get()));
}

// The root carries the searched tag yet is left out, and a2 is skipped for its tag of 1. A
// breadth-first walk would give a, b, a1, b1 instead. No match and a null root both give an empty
// list.
TEST_F(ScreenTest, FindByTagAllIsDepthFirstInChildOrderWithoutTheRoot) {
    // root(5) -> a(5) -> a1(5), a2(1); b(5) -> b1(5)
    engine::Node* root = engine::Node::create();
    root->setTag(5);
    auto add = [](engine::Node* parent, const char* name, int tag) {
        engine::Node* node = engine::Node::create();
        node->setName(name);
        node->setTag(tag);
        parent->addChild(node);
        return node;
    };
    engine::Node* a = add(root, "a", 5);
    add(a, "a1", 5);
    add(a, "a2", 1);
    engine::Node* b = add(root, "b", 5);
    add(b, "b1", 5);

    std::vector<std::string> names;
    for (engine::Node* node : MyHelpers::findByTagAll(root, 5)) names.push_back(node->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a1", "b", "b1"}));
    EXPECT_TRUE(MyHelpers::findByTagAll(root, 9).empty());
    EXPECT_TRUE(MyHelpers::findByTagAll(nullptr, 5).empty());
}

// Covers nodes one, two and three levels below the scene and both of its branches, so a walk that
// stopped at direct children would miss mid and deep.
TEST_F(ScreenTest, PauseAllAndResumeAllReachEveryDescendant) {
    engine::Node* layout = scene->getChildren().at(0);
    engine::Node* deep = engine::Node::create();
    engine::Node* mid = engine::Node::create();
    mid->addChild(deep);
    layout->addChild(mid);
    advance(1.0f / 60);

    MyHelpers::pauseAll(scene.get());
    // A braced list in a range-for needs one element type, hence the casts of the scene and screen
    // pointers to Node.
    for (engine::Node* node : {static_cast<engine::Node*>(scene.get()), layout, mid, deep,
                               static_cast<engine::Node*>(screen.get())}) {
        EXPECT_TRUE(node->isPaused());
    }
    MyHelpers::resumeAll(scene.get());
    for (engine::Node* node : {static_cast<engine::Node*>(scene.get()), layout, mid, deep,
                               static_cast<engine::Node*>(screen.get())}) {
        EXPECT_FALSE(node->isPaused());
    }
}

}  // namespace
