// The screenshot programs' command line, window, application run and tear-down.
#include "tests/screenshot/ShotProgram.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "Classes/account/GameUser.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Clock.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "host/desktop/DesktopHostServices.h"
#include "host/desktop/app/DesktopLoop.h"
#include "host/desktop/app/DesktopWindow.h"
#include "host/desktop/app/LaunchOptions.h"

namespace shotprogram {

// Walks the arguments as key and value pairs from index 1. The bound `i + 1 < argc` drops a last
// key that has no value, an unknown key is skipped along with its value, and a repeated key keeps
// its last value. A single stray word shifts the pairing of everything after it.
Args readArgs(int argc, char** argv, const std::string& defaultShot) {
    Args args;
    args.shot = defaultShot;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--shot") args.shot = argv[i + 1];
        if (key == "--lang") args.lang = argv[i + 1];
        if (key == "--size") args.size = argv[i + 1];
        if (key == "--out") args.out = argv[i + 1];
    }
    return args;
}

engine::Scene* titleBackdrop() {
    engine::Scene* scene = engine::Scene::create();
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("02_Common.plist");
    // Without the sprite the scene is still returned, just empty.
    if (engine::Sprite* back = MyHelpers::createSprite("bg_top")) {
        back->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        scene->addChild(back);
    }
    return scene;
}

void setUpPlayer(int life) {
    GameUser* user = GameUser::getInstance();
    user->serverDate = "2026-12-24";
    user->serverTime = "18:00:00";
    user->serverTimeReceivedAt = MyHelpers::getCurrentTime();
    user->life = life;
    user->lifeRecoverySec = 900;
    // 775 of the 900 seconds have already passed, which leaves 125, or 2:05. The server fields are
    // filled in first so that the clock is read with them in place.
    user->lifeRecoveryStartTime = static_cast<int>(user->getServerClock()) - 775;
}

int run(const char* program, const Args& args, float after,
        const std::function<engine::Scene*()>& firstScene) {
    const double startTime = DesktopLoop::now();
    LaunchOptions options;
    options.width = std::atoi(args.size.c_str());
    // "640x1136" gives 640 above, where atoi stops at the 'x', and 1136 here. With no 'x', npos +
    // 1 wraps to 0 and the whole string is parsed again, so "640" means 640 by 640.
    options.height = std::atoi(args.size.substr(args.size.find('x') + 1).c_str());
    options.screenshotPath = args.out;
    options.screenshotAfter = after;
    options.virtualTime = true;
    options.lang = args.lang;

    const char* resources = std::getenv("DP_RESOURCE_DIR");
    // An empty variable counts as unset. This exits with 2, while a window or renderer that fails
    // to start exits with 1.
    if (resources == nullptr || *resources == '\0') {
        std::fprintf(stderr, "%s: DP_RESOURCE_DIR names no resources folder\n", program);
        return 2;
    }
    engine::FileUtils::getInstance()->setResourceRoot(resources);

    engine::ManualClock frameClock(engine::SystemClock().now());
    engine::Clock::setCurrent(&frameClock);
    DesktopWindow window;
    DesktopWindow::Config config;
    config.width = options.width;
    config.height = options.height;
    if (!window.open(config)) return 1;
    auto* director = engine::Director::getInstance();
    auto renderer = std::make_unique<engine::GLES2Renderer>();
    if (!renderer->isReady()) return 1;
    // Taken before the move empties `renderer`. The director owns the object from then on, so `gl`
    // is valid only until setRenderer(nullptr) below.
    engine::GLES2Renderer& gl = *renderer;
    director->setRenderer(std::move(renderer));
    DeviceLanguage::force(args.lang);
    DesktopHostServices::install();

    GameApplication::setLaunchSceneFactory(firstScene);
    // Stays 1 when the application fails to launch and the loop never runs.
    int code = 1;
    {
        GameApplication app;
        if (app.applicationDidFinishLaunching()) {
            DesktopLoop loop(window, gl, options, startTime);
            code = loop.run(app);
        }
        // Scenes and renderer are let go while `app` and the window still exist, because freeing
        // GL objects needs the window's context.
        director->reset();
        director->setRenderer(nullptr);
    }
    GameApplication::setLaunchSceneFactory(nullptr);
    GameUser::destroyInstance();
    // `frameClock` is a local of this function, so the global pointer to it must be cleared before
    // returning.
    engine::Clock::setCurrent(nullptr);
    window.close();
    SDL_Quit();
    return code;
}

}  // namespace shotprogram
