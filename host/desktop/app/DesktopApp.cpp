// Launch, background and foreground of the desktop game.
#include "host/desktop/app/DesktopApp.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SdlMixerAudioEngine.h"
#include "engine/scene/Scene.h"

DesktopApp::DesktopApp(LaunchOptions options) : mOptions(std::move(options)) {}

DesktopApp::~DesktopApp() = default;

DesktopApp::SceneFactory& DesktopApp::sceneFactory() {
    static SceneFactory factory;
    return factory;
}

void DesktopApp::setSceneFactory(SceneFactory factory) {
    sceneFactory() = std::move(factory);
}

std::string DesktopApp::findResourceRoot(const std::string& executableDir) {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("DP_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path dir = fs::absolute(executableDir, ec);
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
    auto* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) director->setOpenGLView(engine::GLView::create("My Game"));
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    mResolution = LaunchResolution::choose(director->getFrameSize(), MyOSService::isOldDevice());
    mResolution.apply();
    engine::logInfo("DesktopApp: frame %gx%g, design %gx%g, %s, content scale %g",
                    director->getFrameSize().width, director->getFrameSize().height,
                    mResolution.designSize.width, mResolution.designSize.height,
                    mResolution.resolutionDirectory.c_str(), mResolution.contentScaleFactor);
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

void DesktopApp::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    if (mInBackground) return;
    mInBackground = true;
    engine::AudioEngine::getInstance()->pauseBackgroundMusic();
}

void DesktopApp::applicationWillEnterForeground() {
    mInBackground = false;
    engine::Director::getInstance()->startAnimation();
    engine::AudioEngine::getInstance()->resumeBackgroundMusic();
}
