// Draws one of the account's popups (or the life panel) in the desktop game's window, as the
// game shows it, and writes a screenshot: the welcome message, the operator's announcement with
// its picture, the update prompt, the life panel. The texts and the picture are the operator's
// files of the reference server.
//
//   account_popup_shot --shot welcome|news|update|lives --lang ja|en --size WxH --out PNG
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/account/MessageScene.h"
#include "Classes/account/ServerClock.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameApplication.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "bridge/MyOSService.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Json.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "host/desktop/DesktopHostServices.h"
#include "host/desktop/app/DesktopLoop.h"
#include "host/desktop/app/DesktopWindow.h"
#include "host/desktop/app/LaunchOptions.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The screen behind: the title screen's backdrop with the life panel at the top.
engine::Scene* backdrop(const std::string& shot) {
    auto* layer = MyBaseScene::create();
    engine::Scene* scene = engine::Scene::create();
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("02_Common.plist");
    if (engine::Sprite* back = MyHelpers::createSprite("bg_top")) {
        back->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        scene->addChild(back);
    }
    if (engine::Node* lives = MyHelpers::createNodeWithLayout("LifePanel", nullptr)) {
        lives->setPosition(engine::Vec2(size.width / 2, size.height - 40));
        scene->addChild(lives);
        for (engine::Node* child : lives->getChildren()) {
            if (child->getName() == "lifePanel") GameUser::getInstance()->updateLifePanel(child);
        }
    }
    scene->addChild(layer);
    if (shot == "lives") return scene;
    layer->scheduleOnce(
        [shot](float) {
            const auto doc = engine::Json::parse(readAll(DP_OPERATOR_FILES "/app_params.json"),
                                                 "app_params.json");
            if (!doc) return;
            const std::string lang = MyHelpers::isLocaleJa() ? "ja" : "en";
            if (shot == "update") {
                const engine::Json* version = doc->getItem("version");
                MessageScene* popup = MessageScene::showOnRunningScene(
                    "", version ? version->getString("text_" + lang) : "");
                if (!popup) return;
                MyHelpers::replaceTexture("img_update", popup->getImage());
                popup->showPicture(true);
                popup->okOnly = true;
                popup->onLoad();
                return;
            }
            const engine::Json* message =
                doc->getItem(shot == "welcome" ? "initialMessage" : "message");
            if (!message) return;
            MessageScene* popup = MessageScene::showOnRunningScene(
                message->getString("title_" + lang), message->getString("text_" + lang));
            if (!popup) return;
            if (shot == "news") {
                const float scale = message->getFloat("imageScale", 1.0f);
                popup->setPictureFile(DP_OPERATOR_FILES
                                      "/pages/common_contents/pebblerun/message/news.png",
                                      MyOSService::isOldDevice() ? scale * 0.5f : scale);
            }
            popup->onLoad();
        },
        0.1f, "account.shot");
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const double startTime = DesktopLoop::now();
    std::string shot = "welcome", lang = "en", size = "640x1136", out = "shot.png";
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
    options.screenshotAfter = 1.0f;
    options.virtualTime = true;
    options.lang = lang;

    const char* resources = std::getenv("DP_RESOURCE_DIR");
    if (resources == nullptr || *resources == '\0') {
        std::fputs("account_popup_shot: DP_RESOURCE_DIR names no resources folder\n", stderr);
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

    GameApplication::setLaunchSceneFactory([shot] {
        // Three lives of five, two minutes and five seconds to the next one.
        GameUser* user = GameUser::getInstance();
        user->serverDate = "2026-12-24";
        user->serverTime = "18:00:00";
        user->serverTimeReceivedAt = MyHelpers::getCurrentTime();
        user->life = shot == "lives" ? 3 : 5;
        user->lifeRecoverySec = 900;
        user->lifeRecoveryStartTime = static_cast<int>(user->getServerClock()) - 775;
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
