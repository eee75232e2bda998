// The quit confirmation over a small layout: pausing, the rectangle ad's life, the answers.
#include <gtest/gtest.h>

#include "Classes/shell/AdprofitAlert.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"
#include "tests/unit/bridge/HostCallRecorder.h"
#include "tests/unit/shell/ShellTestSupport.h"

using Calls = std::vector<std::string>;

namespace {
constexpr const char* AD = "jp/co/brivano/util/AdServiceHelpers";

// Over the options of a fresh install (other tests of the process change them).
class AdprofitAlertTest : public shelltest::OptionsFixture {
  protected:
    // Builds the world the ad rectangle is computed from: a 640 x 960 frame over a 320 x 480
    // design, so the view scale is 2, with one layer in a running scene as the screen to be
    // paused.
    void SetUp() override {
        OptionsFixture::SetUp();
        // A fatal assertion inside the base SetUp ends only that function, so the flag is checked
        // here before going on with half-prepared options.
        if (HasFatalFailure()) return;
        engine::FileUtils::getInstance()->setSearchPaths({shelltest::fixturesDir() + "/alert/"});
        auto* director = engine::Director::getInstance();
        director->reset();
        director->setFrameSize(640, 960);
        director->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::SHOW_ALL);
        mScene = engine::Scene::create();
        mScreen = engine::Layer::create();
        mScene->addChild(mScreen.get());
        director->runWithScene(mScene.get());
        director->step(1.0f / 60);
        // Signatures are in JNI form: no arguments and an int back, five ints and nothing back,
        // one int and nothing back. The handle registered here is the 4 that the expected show and
        // remove calls carry.
        host.handle(AD, "createRectangleAd", "()I", mNextHandle);
        host.handle(AD, "showRectangleAd", "(IIIII)V");
        host.handle(AD, "removeAd", "(I)V");
        // The handle is static and outlives a test. One left over from an earlier test would look
        // like a prepared ad, and no createRectangleAd call would be made.
        AdprofitAlert::sAdHandle = AdService::NULL_HANDLE;
    }
    void TearDown() override {
        // The fixture's own references go first, then the director's scene, and the pool is
        // cleared last, so that nothing of this test's tree is carried into the next one.
        mScreen = nullptr;
        mScene = nullptr;
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance().clear();
        engine::FileUtils::getInstance()->setSearchPaths({});
        AdprofitAlert::sAdHandle = AdService::NULL_HANDLE;
        OptionsFixture::TearDown();
    }
    bool paused(engine::Node* node) {
        return engine::Director::getInstance()->getScheduler()->isTargetPaused(node);
    }
    // The host gives a new rectangle ad each time it is asked.
    void nextHandle(int h) { host.handle(AD, "createRectangleAd", "()I", h); }

    engine::RefPtr<engine::Scene> mScene;
    engine::RefPtr<engine::Layer> mScreen;
    HostCallRecorder host;
    // Read once, by the registration in SetUp. Setting it in a test body has no effect;
    // nextHandle() registers a new answer instead.
    int mNextHandle = 4;
};

// Follows one ad through its whole life: startAd prepares it, alert shows it, the answer removes
// it. The recorded host calls are taken in two portions, before and after the answer, to pin when
// each one happens.
TEST_F(AdprofitAlertTest, ShowsThePreparedAdOverAPausedScreenAndRemovesItAfterTheAnswer) {
    AdprofitAlert::startAd();
    AdprofitAlert::startAd();  // already prepared: not asked again
    int yes = 0, no = 0;
    AdprofitAlert* alert = AdprofitAlert::alert(
        mScreen.get(), "アプリ終了", "キャンセル", [&] { ++yes; }, [&] { ++no; });
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), mScreen.get());
    EXPECT_EQ(alert->getYesButton()->getTitleForState(engine::Control::State::NORMAL),
              "アプリ終了");
    EXPECT_EQ(alert->getNoButton()->getTitleForState(engine::Control::State::NORMAL), "キャンセル");
    // Only the screen is paused. The alert is a child of that screen and has to keep running, so
    // the two are checked separately.
    EXPECT_TRUE(paused(mScreen.get()));
    EXPECT_FALSE(paused(alert));
    // adParent: centre (160, 280) in the world, 150 x 125 after its scale 0.5; at scale 2 on a
    // 640 x 960 frame the view rectangle is x 170, y (480 - 125 - 217.5) * 2 = 275.
    EXPECT_EQ(host.take(), (Calls{"AdServiceHelpers.createRectangleAd()I",
                                  "AdServiceHelpers.showRectangleAd(IIIII)V 4|170|275|300|250"}));

    // The button's own handler, as a tap would fire it.
    alert->getNoButton()->sendActionsForControlEvents(engine::Control::EventType::TOUCH_UP_INSIDE);
    // A second tap on the same button must not count as another answer: the no counter stays 1,
    // removeAd is recorded once, and the effects list holds two entries instead of three.
    alert->getNoButton()->sendActionsForControlEvents(engine::Control::EventType::TOUCH_UP_INSIDE);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(mScreen->getChildrenCount(), 0u);
    EXPECT_FALSE(paused(mScreen.get()));
    EXPECT_EQ(host.take(), (Calls{"AdServiceHelpers.removeAd(I)V 4"}));
    // The handle has to return to null, otherwise the next alert would take the removed ad for a
    // prepared one.
    EXPECT_EQ(AdprofitAlert::sAdHandle, AdService::NULL_HANDLE);
    // Opening and answering each play the confirming tap.
    EXPECT_EQ(
        mAudio->getPlayedEffects(),
        (std::vector<std::string>{"android/sound/se_bpop_1.ogg", "android/sound/se_bpop_1.ogg"}));
}

// Nobody calls startAd here, so each alert has to ask for its own ad. Handles 4 and 5 show that
// the second alert does not reuse the first one's ad.
TEST_F(AdprofitAlertTest, EachAlertShowsAFreshlyPreparedAd) {
    int yes = 0;
    AdprofitAlert* first = AdprofitAlert::alert(mScreen.get(), [&] { ++yes; });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getYesButton()->getTitleForState(engine::Control::State::NORMAL), "Yes");
    first->getYesButton()->sendActionsForControlEvents(engine::Control::EventType::TOUCH_UP_INSIDE);
    // Must come before the second alert, which asks the host for its ad as it opens.
    nextHandle(5);
    AdprofitAlert* second = AdprofitAlert::alert(mScreen.get(), [&] { ++yes; });
    ASSERT_NE(second, nullptr);
    // The no answer without a callback just closes.
    second->getNoButton()->sendActionsForControlEvents(engine::Control::EventType::TOUCH_UP_INSIDE);
    // Both alerts share this counter, so 1 means that the second alert's no did not run its yes
    // callback.
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(host.take(),
              (Calls{"AdServiceHelpers.createRectangleAd()I",
                     "AdServiceHelpers.showRectangleAd(IIIII)V 4|170|275|300|250",
                     "AdServiceHelpers.removeAd(I)V 4", "AdServiceHelpers.createRectangleAd()I",
                     "AdServiceHelpers.showRectangleAd(IIIII)V 5|170|275|300|250",
                     "AdServiceHelpers.removeAd(I)V 5"}));
}

// Clearing the registry drops the host methods registered in SetUp. The handle then stays null,
// while the pause, the answer and the resume work as usual.
TEST_F(AdprofitAlertTest, WithoutAnAdHostTheAlertStillWorks) {
    engine::JniRegistry::clear();
    int yes = 0;
    AdprofitAlert* alert = AdprofitAlert::alert(
        mScreen.get(), [&] { ++yes; }, nullptr);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(AdprofitAlert::sAdHandle, AdService::NULL_HANDLE);
    // Calls the handler directly with a null sender, so the handler must not depend on which
    // control sent the event.
    alert->onClickYes(nullptr);
    EXPECT_EQ(yes, 1);
    EXPECT_FALSE(paused(mScreen.get()));
}

// The alert is asked for with a search path that lacks its layout. It must give up before it has
// paused the screen, added a child or asked the host for an ad.
TEST_F(AdprofitAlertTest, AMissingLayoutShowsNothingAndLeavesTheScreenRunning) {
    engine::FileUtils::getInstance()->setSearchPaths({shelltest::fixturesDir() + "/empty/"});
    std::vector<std::string> errors;
    engine::LogSink previous =
        engine::setLogSink([&](engine::LogLevel level, const std::string& s) {
            if (level == engine::LogLevel::ERROR) errors.push_back(s);
        });
    AdprofitAlert* alert = AdprofitAlert::alert(mScreen.get(), [] {});
    // The sink captures a local vector by reference, so the old one goes back before the first
    // assertion that could leave the test early.
    engine::setLogSink(previous);
    EXPECT_EQ(alert, nullptr);
    EXPECT_FALSE(paused(mScreen.get()));
    EXPECT_EQ(mScreen->getChildrenCount(), 0u);
    ASSERT_FALSE(errors.empty());
    // The last error has to name the alert, so that the log tells which screen failed to open.
    EXPECT_NE(errors.back().find("AdprofitAlert"), std::string::npos);
    EXPECT_TRUE(host.take().empty());
}

}  // namespace
