// Launch, background and foreground of the desktop game.
#include "host/desktop/app/DesktopApp.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "Classes/play/PlayScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "bridge/AnalyzeService.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SdlMixerAudioEngine.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopHostServices.h"

// Takes the game from launch to its first scene and through its moves to and from the background.
// The launch runs in a fixed order: language and host handlers, view and resolution, settings, the
// player's options, audio, and last the scene from the registered factory, which must therefore be
// set before the launch. Going to the background saves and pauses once, until the return clears
// the flag. Both moves also inform the topmost screen, which is the running scene's last child.
DesktopApp::DesktopApp(LaunchOptions options) : mOptions(std::move(options)) {
    srand48(static_cast<long>(std::time(nullptr)));
}

DesktopApp::~DesktopApp() = default;

DesktopApp::SceneFactory& DesktopApp::sceneFactory() {
    // A static inside the function is made on first use, so a factory can be registered even
    // during static initialization, whatever the order of the source files.
    static SceneFactory factory;
    return factory;
}

void DesktopApp::setSceneFactory(SceneFactory factory) {
    sceneFactory() = std::move(factory);
}

std::string DesktopApp::findResourceRoot(const std::string& executableDir) {
    namespace fs = std::filesystem;
    // A non-empty DP_RESOURCE_DIR is returned as given, without a look at whether the folder
    // exists.
    if (const char* env = std::getenv("DP_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path dir = fs::absolute(executableDir, ec);
    // Tries the executable's folder and up to five above it: from /a/b/c first /a/b/c/resources,
    // then /a/b/resources. Only one that contains Published-iOS counts. The root is its own
    // parent, which ends the walk early.
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
        const fs::path candidate = dir / "resources";
        if (fs::is_directory(candidate / "Published-iOS", ec)) return candidate.string();
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return "";
}

bool DesktopApp::applicationDidFinishLaunching() {
    const SceneFactory& factory = sceneFactory();
    if (!factory) {
        engine::logError("DesktopApp: no scene factory registered for the first scene");
        return false;
    }
    if (!mOptions.lang.empty()) DeviceLanguage::force(mOptions.lang);
    DesktopHostServices::install();

    auto* director = engine::Director::getInstance();
    // A view that was set before the launch is kept.
    if (!director->getOpenGLView()) director->setOpenGLView(engine::GLView::create("My Game"));
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // The choice rests on the frame size, so the view has to be in place first.
    mResolution = LaunchResolution::choose(director->getFrameSize(), MyOSService::isOldDevice());
    mResolution.apply();
    engine::logInfo("DesktopApp: frame %gx%g, design %gx%g, %s, content scale %g",
                    director->getFrameSize().width, director->getFrameSize().height,
                    mResolution.designSize.width, mResolution.designSize.height,
                    mResolution.resolutionDirectory.c_str(), mResolution.contentScaleFactor);
    // The settings file is found through the search paths, so only now.
    GameSettings::loadFromFile();
    // Opens the store in the writable folder and reads the player's options from it.
    MyUserDefault::getInstance()->synchronize();
    GameOptions::getInstance()->load();
    installAudio();

    engine::Scene* scene = factory(mOptions);
    if (!scene) {
        engine::logError("DesktopApp: the scene factory made no first scene");
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void DesktopApp::installAudio() {
    auto audio = std::make_unique<engine::SdlMixerAudioEngine>();
    // Without a device the recording player stays: silent, and nothing fails.
    if (audio->isOpen()) engine::AudioEngine::setInstance(std::move(audio));
}

// Gives null without a running scene, for a scene without children, or when the last child is not
// a MyBaseScene, so callers must check.
MyBaseScene* DesktopApp::topmostScreen() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running || running->getChildren().empty()) return nullptr;
    return dynamic_cast<MyBaseScene*>(running->getChildren().back());
}

void DesktopApp::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    // A repeated call stops the animation again, but does not save or pause a second time.
    if (mInBackground) return;
    mInBackground = true;
    AnalyzeService::save();
    Sound::getInstance()->stopBGM();
    // A game left in the background may never come back (the window is closed, the machine
    // sleeps): it is kept on disk and restored at the next launch.
    if (PlayScene* play = PlayScene::getCurrentScene()) {
        play->onPauseScene();
        play->saveGame();
    }
    if (MyBaseScene* screen = topmostScreen()) screen->applicationDidEnterBackground();
    // Comes last, so that anything the calls above put into the store is covered too.
    MyUserDefault::getInstance()->synchronize();
}

void DesktopApp::applicationWillEnterForeground() {
    mInBackground = false;
    auto* director = engine::Director::getInstance();
    director->startAnimation();
    MyBaseScene* screen = topmostScreen();
    if (screen) screen->applicationWillEnterForeground();
    if (!director->getRunningScene()) return;
    // The cast of a null screen gives null as well, so a running scene without such a screen goes
    // on to the general resume and the TOP music below.
    if (auto* play = dynamic_cast<PlayScene*>(screen)) {
        // The play screen decides about its music and its pause layer.
        if (play->didActive()) play->onResumeScene();
        return;
    }
    if (director->isPaused()) director->resume();
    Sound::getInstance()->playBGM(Constant::BGM::TOP);
}
