// The lost-life popup: one answer, handed over when the closing animation has finished.
#include "Classes/account/LostLifeScene.h"

#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"

// Turns two buttons into one bool for callback, true for OK and false for cancel. Both go through
// answer, which takes the first press and drops later ones while the popup is closing.
LostLifeScene* LostLifeScene::createLayer() {
    LostLifeScene* layer = create();
    if (layer == nullptr || !build(layer, LAYOUT_NAME, {})) return nullptr;
    return layer;
}

void LostLifeScene::answer(bool leave) {
    if (mAnswered) return;
    mAnswered = true;
    Sound::getInstance()->playSE(leave ? Constant::SE::OK_L : Constant::SE::OK_S);
    // The closure gets its own copy of the callback and does not touch this layer, so it does not
    // depend on the layer outliving its removal.
    std::function<void(bool)> done = callback;
    MyHelpers::removePopupLayer(this, [done, leave] {
        if (done) done(leave);
    });
}

void LostLifeScene::onClickOK() {
    answer(true);
}

void LostLifeScene::onClickCancel() {
    answer(false);
}

bool LostLifeScene::handles(const std::string& selectorName) const {
    return selectorName == "onClickOK" || selectorName == "onClickCancel";
}

void LostLifeScene::onSelector(const std::string& selectorName) {
    answer(selectorName == "onClickOK");
}
