// Draws the play screen with its item bar, or one of the life, present and nickname popups over
// the title backdrop, in the desktop game's window, and writes a screenshot.
//
//   item_popup_shot --shot itembar|dailybonus|gotlife|gotpresent|nolife|lostlife|nickname
//                   --lang ja|en --size WxH --out PNG
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/account/DailyBonusScene.h"
#include "Classes/account/GameUser.h"
#include "Classes/account/GotLifeScene.h"
#include "Classes/account/LostLifeScene.h"
#include "Classes/account/NicknameScene.h"
#include "Classes/account/NoLifeScene.h"
#include "Classes/play/GotPresentScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/MyBaseScene.h"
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

namespace {

template <class T>
T* queue(T* popup) {
    if (popup == nullptr) return nullptr;
    MyHelpers::addPopupLayer(engine::Director::getInstance()->getRunningScene(), popup);
    return popup;
}

void showPopup(const std::string& shot) {
    if (shot == "dailybonus") {
        if (auto* p = queue(DailyBonusScene::createLayer())) p->onLoad();
    } else if (shot == "gotlife") {
        if (auto* p = queue(GotLifeScene::createLayer())) p->onLoad();
    } else if (shot == "gotpresent") {
        GotPresentScene::showOnRunningScene(-8);
    } else if (shot == "nolife") {
        if (auto* p = queue(NoLifeScene::createLayer())) p->onLoad();
    } else if (shot == "lostlife") {
        if (auto* p = queue(LostLifeScene::createLayer())) p->onLoad();
    } else if (shot == "nickname") {
        if (auto* p = queue(NicknameScene::createLayer())) {
            p->onLoad();
            if (p->getEditBox()) p->getEditBox()->setText("ねこ好き🐱");
        }
    }
}

// The title screen's backdrop with a popup over it.
engine::Scene* backdrop(const std::string& shot) {
    auto* layer = MyBaseScene::create();
    engine::Scene* scene = engine::Scene::create();
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("02_Common.plist");
    if (engine::Sprite* back = MyHelpers::createSprite("bg_top")) {
        back->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        scene->addChild(back);
    }
    scene->addChild(layer);
    layer->scheduleOnce([shot](float) { showPopup(shot); }, 0.1f, "item.shot");
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const double startTime = DesktopLoop::now();
    std::string shot = "dailybonus", lang = "en", size = "640x1136", out = "shot.png";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--shot") shot = argv[i + 1];
        if (key == "--lang") lang = argv[i + 1];
        if (key == "--size") size = argv[i + 1];
        if (key == "--out") out = argv[i + 1];
    }
    LaunchOptions options;
    options.width = std::atoi(size.c_str());
    options.height = std::atoi(size.substr(size.find('x') + 1).c_str());
    options.screenshotPath = out;
    options.screenshotAfter = 1.2f;
    options.virtualTime = true;
    options.lang = lang;

    const char* resources = std::getenv("DP_RESOURCE_DIR");
    if (resources == nullptr || *resources == '\0') {
        std::fputs("item_popup_shot: DP_RESOURCE_DIR names no resources folder\n", stderr);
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

    GameApplication::setLaunchSceneFactory([shot]() -> engine::Scene* {
        GameUser* user = GameUser::getInstance();
        user->serverDate = "2026-12-24";
        user->serverTime = "18:00:00";
        user->serverTimeReceivedAt = MyHelpers::getCurrentTime();
        user->life = 0;
        user->lifeRecoverySec = 900;
        user->lifeRecoveryStartTime = static_cast<int>(user->getServerClock()) - 775;
        if (shot == "itembar") {
            // Three kinds the stage offers (one past the badge's 9) and one it does not.
            user->userId = "shot";
            user->itemsNotLoaded = false;
            user->ownItems = GameUser::stringToItems("8_-10_0_2,8_-8_0_12,8_-5_0_1,8_-6_0_4,");
            PlayScene::gameId = 8;
            PlayScene::gameIndex = 0;
            PlayScene::stageIndex = 0;
            return PlayScene::createScene();
        }
        return backdrop(shot);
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
