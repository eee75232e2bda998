// The application's launch sequence, background and foreground handlers, and the host log.
#include "Classes/shell/GameApplication.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "Classes/account/GameUser.h"
#include "Classes/play/GotPresentScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "Classes/shell/SplashScene.h"
#include "bridge/AnalyzeService.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/scene/Scene.h"

double GameApplication::appActiveTime = 0;

namespace {

constexpr double FRAME_INTERVAL = 1.0 / 60;

// The sink in place before the launch routed the log: it takes the lines the host cannot.
engine::LogSink sPreviousSink;
bool sInHostLog = false;
bool sHostLineIsError = false;

void writeToPrevious(engine::LogLevel level, const std::string& text) {
    if (sPreviousSink) {
        sPreviousSink(level, text);
    } else {
        std::fprintf(stderr, "%s%s\n", level == engine::LogLevel::ERROR ? "error: " : "",
                     text.c_str());
    }
}

void hostLogSink(engine::LogLevel level, const std::string& text) {
    if (level == engine::LogLevel::DEBUG) return;
    // A host whose log handler logs through the engine again (the desktop's prints the line)
    // ends here the second time round.
    // It comes back at the host's own level (the desktop prints every line as information):
    // an error stays an error for whoever listens after the host.
    if (sInHostLog) {
        writeToPrevious(sHostLineIsError ? engine::LogLevel::ERROR : level, text);
        return;
    }
    sInHostLog = true;
    sHostLineIsError = level == engine::LogLevel::ERROR;
    const bool taken =
        MyOSService::logToHost(level == engine::LogLevel::ERROR ? "error: " + text : text);
    sInHostLog = false;
    sHostLineIsError = false;
    if (!taken) writeToPrevious(level, text);
}

// The topmost screen of the running scene (its last child) when it is a game screen.
MyBaseScene* topmostScreen() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running || running->getChildren().empty()) return nullptr;
    return dynamic_cast<MyBaseScene*>(running->getChildren().back());
}

}  // namespace

GameApplication::GameApplication() {
    engine::seedRandom(static_cast<long>(std::time(nullptr)));
}

GameApplication::~GameApplication() {
    if (mLogRouted) {
        engine::setLogSink(std::move(sPreviousSink));
        sPreviousSink = nullptr;
    }
}

GameApplication::LaunchSceneFactory& GameApplication::launchSceneFactory() {
    static LaunchSceneFactory factory;
    return factory;
}

void GameApplication::setLaunchSceneFactory(LaunchSceneFactory factory) {
    launchSceneFactory() = std::move(factory);
}

void GameApplication::routeLogToHost() {
    if (mLogRouted) return;
    mLogRouted = true;
    sPreviousSink = engine::setLogSink(hostLogSink);
}

bool GameApplication::applicationDidFinishLaunching() {
    routeLogToHost();
    // An item from the daily present is announced with its piece.
    GotPresentScene::install();
    auto* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) director->setOpenGLView(engine::GLView::create("My Game"));
    director->setDisplayStats(false);
    director->setAnimationInterval(FRAME_INTERVAL);

    mResolution = LaunchResolution::choose(director->getFrameSize(), MyOSService::isOldDevice());
    mResolution.apply();
    engine::logInfo("GameApplication: frame %gx%g, design %gx%g, %s, content scale %g",
                    director->getFrameSize().width, director->getFrameSize().height,
                    mResolution.designSize.width, mResolution.designSize.height,
                    mResolution.resolutionDirectory.c_str(), mResolution.contentScaleFactor);
    // The settings file is found through the search paths, so only now.
    GameSettings::loadFromFile();
    // Opens the store in the writable folder; the player's options are read from it.
    MyUserDefault::getInstance()->synchronize();
    GameOptions::getInstance()->load();
    director->setAnimationInterval(FRAME_INTERVAL);
    // The help page's tutorial link and a newly registered player both go to the tutorial's
    // pre-play screen.
    HelpScene::setTutorialSceneFactory(PrePlayScene::createTutorialScene);
    GameUser::setTutorialSceneFactory(PrePlayScene::createTutorialScene);

    engine::Scene* first = nullptr;
    if (const LaunchSceneFactory& factory = launchSceneFactory()) {
        first = factory();
        if (!first) {
            engine::logError("GameApplication: the launch scene could not be built");
            return false;
        }
    } else {
        first = SplashScene::createScene();
    }
    if (!first) {
        engine::logError("GameApplication: the splash screen could not be built");
        return false;
    }
    director->runWithScene(first);
    // The splash tells the player on the screen after it; a stage opened at launch tells it here.
    if (launchSceneFactory()) ErrorScene::showSaveProblemIfAny(first);
    onForeground();
    return true;
}

void GameApplication::onForeground() {
    appActiveTime = MyHelpers::getCurrentTime();
    // The server clock is extrapolated only from replies that came after this moment.
    GameUser::setAppActiveTime(appActiveTime);
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    if (mInBackground) return;
    mInBackground = true;
    AnalyzeService::save();
    Sound::getInstance()->stopBGM();
    pauseApp();
    if (MyBaseScene* screen = topmostScreen()) screen->applicationDidEnterBackground();
    GameUser::getInstance()->scheduleUnuseNotification();
    MyUserDefault::getInstance()->synchronize();
}

void GameApplication::applicationWillEnterForeground() {
    onForeground();
    mInBackground = false;
    auto* director = engine::Director::getInstance();
    director->startAnimation();
    if (MyBaseScene* screen = topmostScreen()) screen->applicationWillEnterForeground();
    restoreApp();
    // Back from the background: today's present may be due (the server's clock is read anew).
    GameUser::getInstance()->tryDailyPresentItem(director->getRunningScene(), true);
}

void GameApplication::pauseApp() {
    if (PlayScene* play = PlayScene::getCurrentScene()) {
        // A game interrupted by the background may never come back (the system ends the
        // process): it is kept on disk and restored at the next launch.
        play->onPauseScene();
        play->saveGame();
    } else {
        Sound::getInstance()->stopBGM();
    }
}

void GameApplication::restoreApp() {
    auto* director = engine::Director::getInstance();
    engine::Scene* running = director->getRunningScene();
    if (!running) return;
    if (!running->getChildren().empty()) {
        if (auto* play = dynamic_cast<PlayScene*>(running->getChildren().back())) {
            // The play screen decides about its music and its pause layer.
            if (play->didActive()) play->onResumeScene();
            return;
        }
    }
    if (director->isPaused()) director->resume();
    Sound::getInstance()->playBGM(Constant::BGM::TOP);
}
