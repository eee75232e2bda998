// The game's application object driven as a host drives it, in virtual time: the launch to the
// splash and the next screen, background and foreground around a game in play and on other
// screens, a scene without children, and the engine log routed to the host's log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/SplashScene.h"
#include "bridge/MyOSService.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/host/JniRegistry.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/scene/Scene.h"

namespace fs = std::filesystem;

namespace {

// Handlers are registered under class path, method name and signature together, so a removal must
// repeat the same three strings as the installation.
constexpr const char* OS_CLASS = "jp/co/brivano/util/OSServiceHelpers";
constexpr const char* ANALYZE_CLASS = "jp/co/brivano/util/AnalyzeServiceHelpers";

// A screen layer that counts the application's hooks.
class HookedScreen : public MyBaseScene {
  public:
    // The layer is autoreleased, so the caller has to add it to a scene to keep it alive; the raw
    // pointer is good for as long as that scene holds it.
    static HookedScreen* create() {
        auto* layer = new HookedScreen();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // Counts first and then runs the base class hook, so the real screen behaviour stays part of
    // what is tested.
    void applicationDidEnterBackground() override {
        ++backgrounds;
        MyBaseScene::applicationDidEnterBackground();
    }
    void applicationWillEnterForeground() override {
        ++foregrounds;
        MyBaseScene::applicationWillEnterForeground();
    }
    // Unlike the two hooks above, this one does not call the base class: the request for an ad is
    // only counted.
    void createAd() override { ++adsCreated; }
    int backgrounds = 0, foregrounds = 0, adsCreated = 0;
};

// Gives each test its own clock, log sink, writable directory, key-value store and audio engine,
// all installed as process-wide objects in SetUp() and withdrawn in TearDown(). launch() starts
// the application and shows its first scene; launchIntoPlay() goes on through title, stage list
// and pre-play screen to a running game. The tests then send background and foreground notices to
// the application and read the director, the recorded music and the collected errors.
class AppFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed ahead of the other steps, so whatever asks for the time during setup already
        // gets the manual clock.
        engine::Clock::setCurrent(&clock);
        director()->reset();
        MyHelpers::cancelPopupLayer();
        // Only error lines are kept, for tests that expect none; other levels are dropped. The
        // sink in place before is saved for TearDown().
        mPreviousSink = engine::setLogSink([this](engine::LogLevel level, const std::string& t) {
            if (level == engine::LogLevel::ERROR) errors.push_back(t);
        });
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(HeadlessGame::findResourceRoot());
        // The process ID and test name keep test processes running side by side out of each
        // other's files.
        writableDir = fs::temp_directory_path() /
                      ("app_flow_" + std::to_string(getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(writableDir);
        // Parent directories are created as well, which a parameterized name needs:
        // SplashThenTheNextScreen/1080x1920 contains a slash and so becomes two levels.
        fs::create_directories(writableDir);
        files->setWritablePath(writableDir.string() + "/");
        ASSERT_TRUE(
            engine::KeyValueStore::getInstance()->open((writableDir / "store.sqlite").string()));
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The raw pointer is taken before ownership moves to AudioEngine; it is good until
        // TearDown() sets the instance to null.
        audioEngine = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        // The play selection is static and would otherwise carry over from an earlier test.
        PlayScene::gameId = 0;
        PlayScene::gameIndex = -1;
        PlayScene::stageIndex = -1;
        // A phone of a recent system: the frame alone decides on the resolution.
        MyOSService::resetForTests();
        engine::JniRegistry::install(OS_CLASS, "getAndroidOSVersion", "()I",
                                     [](const engine::JniArgs&) { return engine::JniValue(30); });
    }
    void TearDown() override {
        // The application goes first because its destruction puts back the sink it found at
        // launch, which is this fixture's. If mPreviousSink were restored before that, a sink
        // holding a dead fixture pointer would stay installed.
        app.reset();
        GameUser::destroyInstance();
        GameApplication::setLaunchSceneFactory(nullptr);
        MyHelpers::cancelPopupLayer();
        director()->reset();
        // The log handler captures a local variable of the test that installs it, so it must not
        // stay registered for later tests.
        engine::JniRegistry::remove(OS_CLASS, "log", "(Ljava/lang/String;)V");
        engine::JniRegistry::remove(OS_CLASS, "getAndroidOSVersion", "()I");
        MyOSService::resetForTests();
        engine::AudioEngine::setInstance(nullptr);
        engine::KeyValueStore::getInstance()->close();
        engine::setLogSink(mPreviousSink);
        // The clock is a member of this fixture, so the global pointer to it has to be cleared
        // before the fixture dies.
        engine::Clock::setCurrent(nullptr);
        fs::remove_all(writableDir);
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void advance(float seconds) { director()->advance(seconds); }
    // The frame loop as a host runs it: nothing moves while the app is in the background.
    static void frames(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            if (director()->isAnimating()) director()->advance(1.0f / 60);
        }
    }

    void launch(float width, float height) {
        // The launch chooses its resolution from the frame, so the size has to be known before the
        // application starts.
        director()->setFrameSize(width, height);
        app = std::make_unique<GameApplication>();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        // Noted before the first frame, as the moment that appActiveTime is compared with.
        launchedAt = clock.now();
        // The first frame puts the first scene on the stage.
        advance(1.0f / 60);
    }
    static engine::Node* topmost() {
        // The last child is the uppermost one. The result is null when no scene runs or when the
        // scene is empty.
        engine::Scene* running = director()->getRunningScene();
        return running && running->getChildrenCount() ? running->getChildren().back() : nullptr;
    }
    // Launches, goes from the title screen to the first mode's stage and waits for it to play.
    void launchIntoPlay() {
        launch(1080, 1920);
        // Longer than the splash, which stays for half a second.
        advance(0.6f);
        ASSERT_TRUE(dynamic_cast<AppliTopScene*>(topmost())) << "the title after the splash";
        // The first stage of mode 0, through its list and its pre-play screen.
        AppliTopScene::replaceStageSelectScene(Constant::GAME_ID_DROPPIECE, 0);
        advance(0.2f);
        auto* list = dynamic_cast<SelectStageScene*>(topmost());
        ASSERT_TRUE(list) << "the stage list";
        advance(0.5f);
        // at() throws on an empty list, so a missing row ends the test instead of reading past the
        // end.
        list->onClickBalloon(list->getRowButtons().at(0));
        advance(0.4f);
        PrePlayScene* preplay = PrePlayScene::getCurrent();
        ASSERT_TRUE(preplay) << "the pre-play screen";
        // Lives are set before the play click, so the start does not depend on what the user
        // object held.
        GameUser::getInstance()->life = 5;
        advance(0.5f);
        preplay->onClickPlay();
        advance(1.3f);
        ASSERT_TRUE(PlayScene::getCurrentScene());
        // Steps one frame at a time and stops at the first frame in play, for at most 5 s; the
        // assertion after the loop tells success from a timeout.
        for (float t = 0; t < 5 && !PlayScene::getCurrentScene()->getGameLogic()->isPlaying;
             t += 1.0f / 60) {
            advance(1.0f / 60);
        }
        ASSERT_TRUE(PlayScene::getCurrentScene()->getGameLogic()->isPlaying);
    }
    bool musicIs(const char* name) const {
        // The name may stand anywhere in the path, and a track that is loaded but stopped does not
        // count.
        return audioEngine->isBackgroundMusicPlaying() &&
               audioEngine->getMusicPath().find(name) != std::string::npos;
    }

    // A fixed starting time makes each run see the same moments.
    engine::ManualClock clock{1700000000.0};
    double launchedAt = 0;
    fs::path writableDir;
    std::unique_ptr<GameApplication> app;
    engine::RecordingAudioEngine* audioEngine = nullptr;
    std::vector<std::string> errors;

  private:
    engine::LogSink mPreviousSink;
};

class AppLaunchTest : public AppFlowTest, public ::testing::WithParamInterface<engine::Size> {};

TEST_P(AppLaunchTest, SplashThenTheNextScreen) {
    const engine::Size frame = GetParam();
    launch(frame.width, frame.height);
    // 1920/1080 is about 1.778 and counts as tall, giving a height of 568; 960/640 and 480/320 are
    // both 1.5 and give 480.
    const bool tall = frame.height / frame.width >= 1.775f;
    EXPECT_EQ(director()->getDesignResolutionSize().height, tall ? 568 : 480);
    // Widths 1080 and 640 get scale 2, width 320 gets 1.
    EXPECT_EQ(director()->getContentScaleFactor(), frame.width >= 540 ? 2 : 1);
    EXPECT_EQ(dynamic_cast<SplashScene*>(topmost()) != nullptr, true) << "the splash comes first";
    EXPECT_NEAR(GameApplication::appActiveTime, launchedAt, 0.001);
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);

    // With the first frame from launch() this makes about 0.44 s, still within the splash; the
    // next 0.1 s brings it to about 0.54 s, past its end.
    advance(0.42f);
    EXPECT_TRUE(dynamic_cast<SplashScene*>(topmost())) << "for half a second";
    advance(0.1f);
    auto* top = dynamic_cast<AppliTopScene*>(topmost());
    ASSERT_TRUE(top) << "the title screen comes after the splash";
    EXPECT_TRUE(top->isLaunch());
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Frames, AppLaunchTest,
                         ::testing::Values(engine::Size(1080, 1920), engine::Size(640, 960),
                                           engine::Size(320, 480)),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the float sizes are cast to
                             // whole numbers first.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST_F(AppFlowTest, ALaunchSceneReplacesTheSplash) {
    // The factory selects mode and stage before it creates the scene, and only the first frame
    // passes before the check, so a splash would still be on top if there were one.
    GameApplication::setLaunchSceneFactory([] {
        PlayScene::gameId = Constant::GAME_ID_DROPPIECE;
        PlayScene::gameIndex = 1;
        PlayScene::stageIndex = 2;
        return PlayScene::createScene();
    });
    launch(1080, 1920);
    EXPECT_EQ(topmost(), PlayScene::getCurrentScene());
    EXPECT_EQ(PlayScene::gameIndex, 1);

    // The first application is destroyed before the second is made. launch() cannot be used here,
    // because it asserts that the launch succeeds.
    app.reset();
    GameApplication::setLaunchSceneFactory([]() -> engine::Scene* { return nullptr; });
    director()->reset();
    app = std::make_unique<GameApplication>();
    EXPECT_FALSE(app->applicationDidFinishLaunching()) << "no first scene fails the launch";
}

TEST_F(AppFlowTest, BackgroundDuringPlaySavesOnceAndStopsTheMusicForegroundResumes) {
    int analyticsSaves = 0;
    engine::JniRegistry::install(ANALYZE_CLASS, "save", "()V", [&](const engine::JniArgs&) {
        ++analyticsSaves;
        return engine::JniValue();
    });
    launchIntoPlay();
    PlayScene* play = PlayScene::getCurrentScene();
    ASSERT_TRUE(musicIs(Constant::BGM::PLAY_NORMAL));
    // The repeat timer serves as the sign of a running game: it must be gone in the background and
    // back after the foreground notice.
    ASSERT_TRUE(play->isScheduled(DropPiece::GameLogic::REPEAT_TIMER_KEY));

    app->applicationDidEnterBackground();
    EXPECT_TRUE(app->isInBackground());
    EXPECT_FALSE(director()->isAnimating()) << "no frames in the background";
    EXPECT_FALSE(audioEngine->isBackgroundMusicPlaying());
    EXPECT_FALSE(play->isScheduled(DropPiece::GameLogic::REPEAT_TIMER_KEY)) << "game paused";
    EXPECT_EQ(analyticsSaves, 1);
    EXPECT_NEAR(GameUser::getAppActiveTime(), launchedAt, 0.001) << "the account's clock rule";
    // The play screen's save step ran; this puzzle's rules keep no entries, so (as they
    // specify) no file is written.
    EXPECT_FALSE(PlayScene::isSaveGame());

    // A second notice without a foreground in between only stops the loop again.
    director()->startAnimation();
    // The loop was started again by hand just before, so the second notice has something to stop,
    // while the save count must stay at 1.
    app->applicationDidEnterBackground();
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_EQ(analyticsSaves, 1) << "handled once";

    frames(3.0f);
    // These 30 s set the return clearly apart from launchedAt, so appActiveTime can match the
    // clock below only if the foreground notice renews it.
    clock.advance(30);
    app->applicationWillEnterForeground();
    EXPECT_FALSE(app->isInBackground());
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_NEAR(GameApplication::appActiveTime, clock.now(), 0.001);
    EXPECT_TRUE(musicIs(Constant::BGM::PLAY_NORMAL)) << "the game's own music, not the title's";
    EXPECT_TRUE(play->isScheduled(DropPiece::GameLogic::REPEAT_TIMER_KEY)) << "game resumed";
    // The handler refers to the local counter and has to be removed before that goes out of scope.
    engine::JniRegistry::remove(ANALYZE_CLASS, "save", "()V");
    for (const std::string& e : errors) ADD_FAILURE() << e;
}

TEST_F(AppFlowTest, ForegroundOnAnotherScreenRestartsTheTitleMusicAndTheEngine) {
    launch(1080, 1920);
    engine::Scene* scene = engine::Scene::create();
    HookedScreen* screen = HookedScreen::create();
    scene->addChild(screen);
    director()->replaceScene(scene);
    // The replacement scene takes the stage with the next frame, and the hooks go to the running
    // scene.
    advance(1.0f / 60);

    app->applicationDidEnterBackground();
    EXPECT_EQ(screen->backgrounds, 1) << "the topmost screen takes its ads away";
    // Paused by hand, so that the later check proves the foreground notice resumes the director.
    director()->pause();
    app->applicationWillEnterForeground();
    EXPECT_EQ(screen->foregrounds, 1);
    EXPECT_FALSE(director()->isPaused());
    EXPECT_TRUE(musicIs(Constant::BGM::TOP));
    // Only the increase matters, as ads may have been requested before; 0.25 s is just past the
    // 0.2 s delay.
    const int adsBefore = screen->adsCreated;
    advance(0.25f);
    EXPECT_EQ(screen->adsCreated, adsBefore + 1) << "its ads come back 0.2 s later";
}

TEST_F(AppFlowTest, ASceneWithoutChildrenSkipsTheHooks) {
    launch(1080, 1920);
    director()->replaceScene(engine::Scene::create());
    advance(1.0f / 60);
    // Makes sure the case is real: with no child there is no topmost screen to receive a hook.
    ASSERT_EQ(director()->getRunningScene()->getChildrenCount(), 0u);
    app->applicationDidEnterBackground();
    EXPECT_FALSE(audioEngine->isBackgroundMusicPlaying());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(musicIs(Constant::BGM::TOP)) << "as for any screen but the play screen";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AppFlowTest, TheEngineLogGoesToTheHostLogFromTheLaunch) {
    std::vector<std::string> hostLines;
    engine::JniRegistry::install(OS_CLASS, "log", "(Ljava/lang/String;)V",
                                 [&](const engine::JniArgs& args) {
                                     const std::string line = std::get<std::string>(args.at(0));
                                     hostLines.push_back(line);
                                     // A host that prints through the engine again must not
                                     // loop: the line goes to the log in place before, an
                                     // error still as an error.
                                     engine::logInfo("host: %s", line.c_str());
                                     return engine::JniValue();
                                 });
    launch(1080, 1920);
    // Drops whatever the launch itself logged, so the comparison sees only the three lines that
    // follow.
    hostLines.clear();
    engine::logInfo("a line of %d", 1);
    engine::logError("a failure");
    engine::log(engine::LogLevel::DEBUG, "a trace");
    // Info lines pass unchanged, errors gain the prefix "error: ", and the debug line does not
    // reach the host.
    EXPECT_EQ(hostLines, (std::vector<std::string>{"a line of 1", "error: a failure"}));
    // The handler prints "host: error: a failure" with logInfo(), yet it arrives here as an error
    // because it was printed while an error was being passed on. The echo of the info line keeps
    // its lower level and is not collected.
    EXPECT_EQ(errors, std::vector<std::string>{"host: error: a failure"})
        << "only the error line, printed back by the host, reaches the log's error list";

    // Destroying the application ends the routing, so the next error goes straight to the
    // fixture's sink, without the "host: " echo.
    app.reset();
    hostLines.clear();
    engine::logError("after the application");
    EXPECT_TRUE(hostLines.empty()) << "the log in place before comes back";
    EXPECT_EQ(errors,
              (std::vector<std::string>{"host: error: a failure", "after the application"}));
}

}  // namespace
