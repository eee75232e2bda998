// The director: scene stack, transitions with their enter/exit order, the frame loop in virtual
// time, and the mapping from window pixels to design points.
#include "SceneFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/TransitionCrossFade.h"
#include "engine/core/TransitionFade.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/LayerColor.h"

namespace engine::test {
namespace {

using DirectorTest = SceneTest;

// Scenes made here write their lifecycle calls to the fixture's log, and the tests compare that
// log with the exact expected order. Scene changes are only requested by the director calls; a
// step() or advance() carries them out, so each check must come on the right side of one.
class DirectorStackTest : public SceneTest {
  protected:
    // Returns a plain pointer: a test that looks into a scene after the director has dropped it
    // must hold it in a RefPtr first.
    Scene* makeScene(const std::string& name) {
        auto* scene = Logged<Scene>::create(name, &log);
        // Each scene keeps a timer so that cleanup (or its absence) shows.
        scene->schedule([](float) {}, 1.0f, "alive");
        return scene;
    }
};

// A request leaves the running scene as it is until the next step, even one of zero seconds.
TEST_F(DirectorStackTest, SwitchesHappenAtTheNextStep) {
    Scene* a = makeScene("a");
    director()->runWithScene(a);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    director()->step(0);
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_EQ(log, (HookLog{"a.onEnter", "a.onEnterTransitionDidFinish"}));

    // Cleared so that the next comparison sees only the calls of the replacement.
    log.clear();
    Scene* b = makeScene("b");
    director()->replaceScene(b);
    EXPECT_EQ(director()->getRunningScene(), a);
    director()->step(0);
    EXPECT_EQ(director()->getRunningScene(), b);
    // Without a transition the old scene is left and cleaned up completely before the new one
    // enters.
    EXPECT_EQ(log, (HookLog{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "b.onEnter",
                            "b.onEnterTransitionDidFinish"}));
    // Replacing swaps the top of the stack; it does not deepen it.
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
}

TEST_F(DirectorStackTest, PushKeepsTheSceneBelowAndPoppingTheLastEnds) {
    Scene* a = makeScene("a");
    show(a);
    Scene* b = makeScene("b");
    director()->pushScene(b);
    director()->step(0);
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_EQ(director()->getSceneStackSize(), 2u);
    // Pushed over, not cleaned up: its timer is still there for when it comes back.
    EXPECT_TRUE(a->isScheduled("alive"));
    // Being covered stops the scene, but only cleanup would take its timers away.
    EXPECT_FALSE(a->isRunning());

    log.clear();
    director()->popScene();
    director()->step(0);
    EXPECT_EQ(director()->getRunningScene(), a);
    // The popped scene gets a cleanup because nothing can return to it; the one below enters again
    // without being made anew.
    EXPECT_EQ(log, (HookLog{"b.onExitTransitionDidStart", "b.onExit", "b.cleanup", "a.onEnter",
                            "a.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(a->isRunning());

    log.clear();
    director()->popScene();
    // Popping the last scene is a request too: the director ends in the following step, not here.
    EXPECT_FALSE(director()->isEnded());
    director()->step(0);
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(log, (HookLog{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup"}));
    // An ended director steps no more.
    uint64_t frames = director()->getTotalFrames();
    // A second would otherwise bring 60 frames.
    director()->advance(1);
    EXPECT_EQ(director()->getTotalFrames(), frames);
}

TEST_F(DirectorStackTest, PopToLevelCleansUpEverySceneAbove) {
    Scene* a = makeScene("a");
    show(a);
    Scene* b = makeScene("b");
    director()->pushScene(b);
    director()->step(0);
    Scene* c = makeScene("c");
    director()->pushScene(c);
    director()->step(0);
    ASSERT_EQ(director()->getSceneStackSize(), 3u);
    // Both scenes are examined after the pop has taken them off the stack, so the test needs
    // references of its own.
    RefPtr<Scene> keepB(b), keepC(c);

    // The level is the number of scenes that stay: 1 keeps a and removes c and b in one step.
    director()->popToSceneStackLevel(1);
    director()->step(0);
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    // b was not running when it was removed, yet it must be cleaned up just as c is.
    EXPECT_FALSE(b->isScheduled("alive"));
    EXPECT_FALSE(c->isScheduled("alive"));
    EXPECT_FALSE(c->isRunning());
    EXPECT_TRUE(a->isRunning());

    // Level 0 ends the director.
    director()->popToSceneStackLevel(0);
    director()->step(0);
    EXPECT_TRUE(director()->isEnded());
}

// During a transition both scenes are alive, so the order differs from that of a plain
// replacement.
TEST_F(DirectorStackTest, TransitionOrdersEnterAndExitAndBlocksTouches) {
    Scene* a = makeScene("a");
    RefPtr<Scene> keepA(a);  // to look at it once the director has let it go
    show(a);
    Scene* b = makeScene("b");
    log.clear();
    director()->replaceScene(TransitionFade::create(0.5f, b, Color3B::WHITE));
    director()->step(1.0f / 60);
    // The first frame only starts the change: b has entered, but a has not had its onExit.
    EXPECT_EQ(log, (HookLog{"a.onExitTransitionDidStart", "b.onEnter"}));
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());

    log.clear();
    director()->advance(0.5f);
    // Two frames of slack, so that the fade has surely ended and the switch to the target scene
    // has been carried out.
    director()->advance(2.0f / 60);
    // Here a is cleaned up last, after b has been told that the transition is over; in a plain
    // replacement that happens before b enters.
    EXPECT_EQ(log, (HookLog{"a.onExit", "b.onEnterTransitionDidFinish", "a.cleanup"}));
    // The transition has been the running scene meanwhile and must now have made way for its
    // target.
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(a->isScheduled("alive"));
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
}

// A transition that is pushed must not clean up the scene it covers, since a later pop returns to
// it.
TEST_F(DirectorStackTest, PushedTransitionKeepsTheOutgoingScene) {
    Scene* a = makeScene("a");
    show(a);
    director()->pushScene(TransitionCrossFade::create(0.2f, makeScene("b")));
    director()->advance(0.5f);
    // Only a and b count: the finished transition leaves no level of its own.
    EXPECT_EQ(director()->getSceneStackSize(), 2u);
    EXPECT_TRUE(a->isScheduled("alive"));
    director()->popScene();
    director()->step(0);
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
}

TEST_F(DirectorTest, FadeDrawsThroughTheColourAndCrossFadeBlends) {
    auto* renderer = static_cast<NullRenderer*>(director()->getRenderer());
    Scene* a = Scene::create();
    a->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    show(a);
    Scene* b = Scene::create();
    b->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));

    director()->replaceScene(TransitionFade::create(1.0f, b, Color3B::WHITE));
    // The cast is unchecked, so call this only while a transition is the running scene.
    auto progress = [&] {
        return static_cast<TransitionScene*>(director()->getRunningScene())->getProgress();
    };
    director()->advance(0.25f);  // a quarter in: the red scene under thickening white
    // One quad for the scene and one for the white cover; the other scene is not drawn at all.
    ASSERT_EQ(renderer->getQuadCount(), 2u);
    EXPECT_EQ(renderer->getQuads()[0].quad.bl.color, Color4B(255, 0, 0, 255));
    EXPECT_EQ(renderer->getQuads()[1].quad.bl.color.r, 255);
    // The cover becomes opaque at the halfway point, hence the factor 2: at progress 0.25 its
    // alpha is about 127. The tolerance of 1 absorbs rounding to a byte.
    EXPECT_NEAR(renderer->getQuads()[1].quad.bl.color.a, progress() * 2 * 255, 1);
    // Guards the check above, which would also hold for a fade stuck at 0 with a clear cover.
    EXPECT_GT(progress(), 0.2f);
    director()->advance(0.5f);  // three quarters: the blue scene, the white thinning
    ASSERT_EQ(renderer->getQuadCount(), 2u);
    EXPECT_EQ(renderer->getQuads()[0].quad.bl.color, Color4B(0, 0, 255, 255));
    // The mirror image: at progress 0.75 the alpha is again about 127, now falling.
    EXPECT_NEAR(renderer->getQuads()[1].quad.bl.color.a, (1 - progress()) * 2 * 255, 1);
    director()->advance(0.5f);
    // After 1.25 seconds the one-second fade is over and only the blue layer is left.
    EXPECT_EQ(renderer->getQuadCount(), 1u);

    Scene* c = Scene::create();
    c->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    director()->replaceScene(TransitionCrossFade::create(1.0f, c));
    director()->advance(0.5f);
    // The new scene first, the old one over it with the remaining share of its opacity.
    ASSERT_EQ(renderer->getQuadCount(), 2u);
    EXPECT_EQ(renderer->getQuads()[0].quad.bl.color, Color4B(0, 255, 0, 255));
    EXPECT_EQ(renderer->getQuads()[1].quad.bl.color.b, 255);
    // No factor 2 here: the old scene fades over the whole length, so halfway through its alpha is
    // about 127.
    EXPECT_NEAR(renderer->getQuads()[1].quad.bl.color.a, (1 - progress()) * 255, 1);
    EXPECT_GT(progress(), 0.4f);
}

TEST_F(DirectorTest, AdvanceStepsWholeFramesOnTheManualClock) {
    show(Scene::create());
    // Time and frames are compared as differences, because showing the scene may already have used
    // some.
    const double start = mClock.now();
    const uint64_t frames = director()->getTotalFrames();
    director()->advance(0.5f);
    // Half a second at 60 frames per second.
    EXPECT_EQ(director()->getTotalFrames() - frames, 30u);
    EXPECT_NEAR(mClock.now() - start, 0.5, 1e-5);
    // Remainders carry over: two halves of a frame make one.
    director()->advance(0.5f / 60);
    director()->advance(0.5f / 60);
    EXPECT_EQ(director()->getTotalFrames() - frames, 31u);

    // A stopped frame loop lets time pass without frames.
    director()->stopAnimation();
    director()->advance(1);
    EXPECT_EQ(director()->getTotalFrames() - frames, 31u);
    // 0.5 seconds, two half frames and the stopped second add up to 1.5 + 1/60: the clock moved on
    // although no frame was counted.
    EXPECT_NEAR(mClock.now() - start, 1.5 + 1.0 / 60, 1e-5);
    director()->startAnimation();
}

// Pausing stops the timers only; the picture is still drawn each frame, unlike after
// stopAnimation().
TEST_F(DirectorTest, PausedDirectorDrawsButDoesNotRunTimers) {
    Scene* scene = Scene::create();
    show(scene);
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, "tick");
    auto* renderer = static_cast<NullRenderer*>(director()->getRenderer());
    director()->pause();
    const size_t drawn = renderer->getFrameCount();
    director()->advance(0.5f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(renderer->getFrameCount() - drawn, 30u);
    director()->resume();
    director()->advance(0.1f);
    EXPECT_GT(ticks, 0);
}

// One window and design size with the expected result. Frame and viewport are in window pixels,
// the design in points; the viewport's origin is its bottom-left corner.
struct PolicyCase {
    const char* name;
    Size frame;
    Size design;
    float scale;
    Rect viewport;
};

TEST_F(DirectorTest, ShowAllKeepsTheWholeDesignVisibleWithBorders) {
    // The smaller of the two axis ratios wins and the rest is split into two equal bars. For the
    // tablet, 320 * 4.267 = 1365.3 pixels are used, which leaves about 85.3 on each side.
    const PolicyCase cases[] = {
        // 1080x1920 on 320x568: min(3.375, 3.380) = 3.375; 1.5 px bars top and bottom
        {"tall phone", {1080, 1920}, {320, 568}, 3.375f, {0, 1.5f, 1080, 1917}},
        // 1536x2048 on 320x480: min(4.8, 4.267); bars left and right
        {"tablet",
         {1536, 2048},
         {320, 480},
         2048.f / 480,
         {(1536 - 320 * 2048.f / 480) / 2, 0, 320 * 2048.f / 480, 2048}},
        {"exact", {640, 960}, {320, 480}, 2, {0, 0, 640, 960}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director()->setFrameSize(c.frame.width, c.frame.height);
        director()->setDesignResolutionSize(c.design.width, c.design.height,
                                            ResolutionPolicy::SHOW_ALL);
        EXPECT_FLOAT_EQ(director()->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(director()->getScaleY(), c.scale);
        Rect vp = director()->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-2f);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-2f);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-2f);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-2f);
        // The bars add nothing to the design: its size stays as set, and as nothing is cut off,
        // the visible area is the whole of it.
        EXPECT_EQ(director()->getWinSize(), c.design);
        EXPECT_EQ(director()->getVisibleSize(), c.design);
        EXPECT_EQ(director()->getVisibleOrigin(), Vec2::ZERO);

        // The viewport's top-left pixel is the design's top-left; its bottom-right the far corner.
        Vec2 topLeft = director()->convertToGL({vp.origin.x, c.frame.height - vp.getMaxY()});
        EXPECT_NEAR(topLeft.x, 0, 1e-2f);
        EXPECT_NEAR(topLeft.y, c.design.height, 1e-2f);
        // convertToGL() takes window points with y running down, so the viewport's y is flipped
        // first. On the tall phone this passes (1080, 1918.5) and gets (320, 0).
        Vec2 bottomRight = director()->convertToGL({vp.getMaxX(), c.frame.height - vp.origin.y});
        EXPECT_NEAR(bottomRight.x, c.design.width, 1e-2f);
        EXPECT_NEAR(bottomRight.y, 0, 1e-2f);
        // The two conversions must undo each other, also for a point that is not a corner.
        Vec2 back = director()->convertToUI(director()->convertToGL({123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-2f);
        EXPECT_NEAR(back.y, 456, 1e-2f);
    }
}

TEST_F(DirectorTest, OtherPoliciesAndBadSizes) {
    director()->setFrameSize(1080, 1920);
    director()->setDesignResolutionSize(320, 480, ResolutionPolicy::NO_BORDER);
    // max(3.375, 4): the sides are cut off
    EXPECT_FLOAT_EQ(director()->getScaleX(), 4);
    // 1080 / 4 = 270 of the 320 points fit across, so (320 - 270) / 2 = 25 are hidden on each
    // side.
    EXPECT_NEAR(director()->getVisibleSize().width, 270, 1e-3f);
    EXPECT_NEAR(director()->getVisibleOrigin().x, 25, 1e-3f);

    director()->setDesignResolutionSize(320, 480, ResolutionPolicy::EXACT_FIT);
    // Each axis gets its own ratio, 1080 / 320 and 1920 / 480, so the picture is stretched.
    EXPECT_FLOAT_EQ(director()->getScaleX(), 3.375f);
    EXPECT_FLOAT_EQ(director()->getScaleY(), 4);

    director()->setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
    // The width fixes the scale at 3.375, and the height follows from the window instead of the
    // 480 given: 1920 / 3.375 = 568.9, rounded up to 569.
    EXPECT_EQ(director()->getWinSize(), Size(320, 569));

    // Nonsense sizes are refused and logged; the previous setting stays.
    director()->setDesignResolutionSize(0, 480, ResolutionPolicy::SHOW_ALL);
    director()->setFrameSize(-1, 10);
    // One bad side refuses the whole size; the valid 10 is not taken over either.
    EXPECT_EQ(director()->getFrameSize(), Size(1080, 1920));
    EXPECT_EQ(director()->getWinSize(), Size(320, 569));

    director()->setContentScaleFactor(2);
    EXPECT_EQ(director()->getContentScaleFactor(), 2);
    // Zero is refused in the same way, and the factor of 2 stays.
    director()->setContentScaleFactor(0);
    EXPECT_EQ(director()->getContentScaleFactor(), 2);
}

TEST_F(DirectorTest, DrawingCanBeSwitchedOffWhileTimeRunsOn) {
    auto* renderer = static_cast<NullRenderer*>(director()->getRenderer());
    RefPtr<Scene> scene = Scene::create();
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, 0.0f, "tick");
    director()->runWithScene(scene.get());
    // Brings the scene in and starts its timer while drawing is still on.
    director()->step(1.0f / 60);
    const size_t framesDrawn = renderer->getFrameCount();
    director()->setDrawingEnabled(false);
    director()->advance(0.5f);
    EXPECT_EQ(renderer->getFrameCount(), framesDrawn);
    // Half a second is 30 frames. It is a lower bound because the step before the switch may have
    // ticked as well.
    EXPECT_GE(ticks, 30);
    // A reset must turn drawing on again, so that the setting does not outlast the run that asked
    // for it.
    director()->reset();
    EXPECT_TRUE(director()->isDrawingEnabled());
}

}  // namespace
}  // namespace engine::test
