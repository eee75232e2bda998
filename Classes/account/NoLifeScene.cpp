// The no-life popup: the countdown to the next life, hidden when it does not fit "mm:ss".
#include "Classes/account/NoLifeScene.h"

#include "Classes/account/GameUser.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/ui/Label.h"

// Shows the time left until the next life, read once in onLoad from GameUser, so the text does not
// tick down while the popup is open. The OK selector passes through handles and onSelector to
// onClickOK, which removes the popup.
NoLifeScene* NoLifeScene::createLayer() {
    NoLifeScene* layer = create();
    if (layer == nullptr || !build(layer, LAYOUT_NAME, {"mmss", "detailLabel"})) return nullptr;
    return layer;
}

void NoLifeScene::onLoad() {
    auto* mmss = memberAs<engine::Label>("mmss");
    engine::Node* detail = member("detailLabel");
    const int s = GameUser::getInstance()->getRecoveryLifeSec();
    const std::string text = MyHelpers::formatString("%02d:%02d", s / 60, s % 60);
    if (mmss) mmss->setSystemFontName(Constant::defaultFontName);
    // Five characters is the full "mm:ss": 125 seconds give "02:05", while 6000 give "100:00",
    // which is six and hides both labels.
    if (text.size() < 6) {
        if (mmss) mmss->setString(text);
    } else {
        if (mmss) mmss->setVisible(false);
        if (detail) detail->setVisible(false);
    }
    Sound::getInstance()->playSE(Constant::SE::OK_L);
}

void NoLifeScene::onClickOK() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    MyHelpers::removePopupLayer(this);
}

bool NoLifeScene::handles(const std::string& selectorName) const {
    return selectorName == "onClickOK";
}

void NoLifeScene::onSelector(const std::string&) {
    onClickOK();
}
