// Draws the play screen with its item bar, or one of the life, present and nickname popups over
// the title backdrop, in the desktop game's window, and writes a screenshot.
//
//   item_popup_shot --shot itembar|dailybonus|gotlife|gotpresent|nolife|lostlife|nickname
//                   --lang ja|en --size WxH --out PNG
#include <string>

#include "Classes/account/DailyBonusScene.h"
#include "Classes/account/GameUser.h"
#include "Classes/account/GotLifeScene.h"
#include "Classes/account/LostLifeScene.h"
#include "Classes/account/NicknameScene.h"
#include "Classes/account/NoLifeScene.h"
#include "Classes/play/GotPresentScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "tests/screenshot/ShotProgram.h"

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
    engine::Scene* scene = shotprogram::titleBackdrop();
    scene->addChild(layer);
    layer->scheduleOnce([shot](float) { showPopup(shot); }, 0.1f, "item.shot");
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const shotprogram::Args args = shotprogram::readArgs(argc, argv, "dailybonus");
    const std::string shot = args.shot;
    return shotprogram::run("item_popup_shot", args, 1.2f, [shot]() -> engine::Scene* {
        shotprogram::setUpPlayer(0);
        if (shot == "itembar") {
            // Three kinds the stage offers (one past the badge's 9) and one it does not.
            GameUser* user = GameUser::getInstance();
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
}
