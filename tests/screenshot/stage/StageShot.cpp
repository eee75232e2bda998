// Draws the stage list or the pre-play screen in the desktop game's window, as the game shows
// them, and writes a screenshot. The list is mode 0 with three stages open and two played; the
// pre-play screen is its first stage, whose board comes from the reference server at `--server`
// with the player `--user` on it.
//
//   stage_shot --shot list|preplay --lang ja|en --size WxH --out PNG [--server URL --user ID]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/actions/Actions.h"
#include "engine/base/Clock.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopHostServices.h"
#include "host/desktop/app/DesktopLoop.h"
#include "host/desktop/app/DesktopWindow.h"
#include "host/desktop/app/LaunchOptions.h"

namespace {

// Three of the five stages open; the first with all its stars, the second with one.
void playedMode() {
    MyUserDefault* store = MyUserDefault::getInstance();
    store->setIntegerForKey("dropPiece.maxStageIndex.0", 2);
    const auto stages = DropPiece::GameLogic::getStageInfos(0);
    MyHelpers::addHighScore(stages[0].highScoreKey, stages[0].starScores.back() + 120);
    store->setIntegerForKey(stages[0].highScoreKey + ".l", 24);
    MyHelpers::addHighScore(stages[1].highScoreKey, stages[1].starScores[1] - 10);
    store->setIntegerForKey(stages[1].highScoreKey + ".l", 9);
}

engine::Scene* firstScene(const std::string& shot) {
    GameUser* user = GameUser::getInstance();
    user->serverDate = "2026-12-24";
    user->serverTime = "18:00:00";
    user->serverTimeReceivedAt = MyHelpers::getCurrentTime();
    user->life = 4;
    user->lifeRecoverySec = 900;
    user->lifeRecoveryStartTime = static_cast<int>(user->getServerClock()) - 300;
    playedMode();
    if (shot == "preplay") {
        PrePlayScene* screen = PrePlayScene::createScene();
        if (!screen) return nullptr;
        screen->onLoad(DropPiece::GameLogic::getStageInfo(0, 0, -1));
        return screen->getScene();
    }
    // The list opens from a running screen, as the title screen opens it.
    engine::Scene* scene = engine::Scene::create();
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.05f), engine::CallFunc::create([] {
            AppliTopScene::replaceStageSelectScene(Constant::GAME_ID_DROPPIECE, 0);
        })));
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const double startTime = DesktopLoop::now();
    std::string shot = "list", lang = "en", size = "640x1136", out = "shot.png", server, userId;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--shot") shot = argv[i + 1];
        if (key == "--lang") lang = argv[i + 1];
        if (key == "--size") size = argv[i + 1];
        if (key == "--out") out = argv[i + 1];
        if (key == "--server") server = argv[i + 1];
        if (key == "--user") userId = argv[i + 1];
    }
    LaunchOptions options;
    options.width = std::atoi(size.c_str());
    options.height = std::atoi(size.substr(size.find('x') + 1).c_str());
    options.screenshotPath = out;
    // The list's row pops in half a second; the board and its pictures come over loopback.
    options.screenshotAfter = 1.5f;
    options.virtualTime = true;
    options.lang = lang;

    const char* resources = std::getenv("DP_RESOURCE_DIR");
    if (resources == nullptr || *resources == '\0') {
        std::fputs("stage_shot: DP_RESOURCE_DIR names no resources folder\n", stderr);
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
    engine::GLES2Renderer& gl = *renderer;
    director->setRenderer(std::move(renderer));
    DeviceLanguage::force(lang);
    DesktopHostServices::install();

    GameApplication::setLaunchSceneFactory([shot, server, userId] {
        if (!server.empty()) GameSettings::set("ranking.baseUrl", server);
        GameUser::getInstance()->userId = userId;
        return firstScene(shot);
    });
    int code = 1;
    {
        GameApplication app;
        if (app.applicationDidFinishLaunching()) {
            DesktopLoop loop(window, gl, options, startTime);
            code = loop.run(app);
        }
        director->reset();
        director->setRenderer(nullptr);
    }
    GameApplication::setLaunchSceneFactory(nullptr);
    GameUser::destroyInstance();
    engine::Clock::setCurrent(nullptr);
    window.close();
    SDL_Quit();
    return code;
}
