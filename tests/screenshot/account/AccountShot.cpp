// Draws one of the account's popups (or the life panel) in the desktop game's window, as the
// game shows it, and writes a screenshot: the welcome message, the operator's announcement with
// its picture, the update prompt, the life panel. The texts and the picture are the operator's
// files of the reference server.
//
//   account_popup_shot --shot welcome|news|update|lives --lang ja|en --size WxH --out PNG
#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/account/MessageScene.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "bridge/MyOSService.h"
#include "engine/core/Director.h"
#include "engine/io/Json.h"
#include "engine/scene/Scene.h"
#include "tests/TestFiles.h"
#include "tests/screenshot/ShotProgram.h"

namespace {

// The screen behind: the title screen's backdrop with the life panel at the top.
engine::Scene* backdrop(const std::string& shot) {
    auto* layer = MyBaseScene::create();
    engine::Scene* scene = shotprogram::titleBackdrop();
    const engine::Size size = engine::Director::getInstance()->getWinSize();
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
            const auto doc = engine::Json::parse(
                testfiles::readFile(DP_OPERATOR_FILES "/app_params.json"), "app_params.json");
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
    const shotprogram::Args args = shotprogram::readArgs(argc, argv, "welcome");
    const std::string shot = args.shot;
    return shotprogram::run("account_popup_shot", args, 1.0f, [shot] {
        // Three lives of five, two minutes and five seconds to the next one.
        shotprogram::setUpPlayer(shot == "lives" ? 3 : 5);
        return backdrop(shot);
    });
}
