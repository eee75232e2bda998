// The daily-bonus popup: its sound, and the present drawn once the popup has gone.
#include "Classes/account/DailyBonusScene.h"

#include "Classes/account/GameUser.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"

DailyBonusScene* DailyBonusScene::createLayer() {
    DailyBonusScene* layer = create();
    if (layer == nullptr || !build(layer, LAYOUT_NAME, {})) return nullptr;
    return layer;
}

void DailyBonusScene::onLoad() {
    Sound::getInstance()->playSE(Constant::SE_BUBBLE::DAILYBONUS);
}

void DailyBonusScene::onClickOK() {
    // One answer per popup: a second tap while it closes draws nothing more.
    if (mAnswered || ignoreClick()) return;
    mAnswered = true;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyHelpers::removePopupLayer(this, [] { GameUser::getInstance()->executeDailyPresentItem(); });
}

void DailyBonusScene::onClickClose() {
    if (mAnswered) return;
    mAnswered = true;
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    GameUser::getInstance()->declineDailyPresent();
    MyHelpers::removePopupLayer(this);
}

bool DailyBonusScene::handles(const std::string& selectorName) const {
    return selectorName == "onClickOK" || selectorName == "onClickClose";
}

void DailyBonusScene::onSelector(const std::string& selectorName) {
    if (selectorName == "onClickOK") onClickOK();
    if (selectorName == "onClickClose") onClickClose();
}
