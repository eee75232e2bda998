// The got-life popup: its title filled with the number of lives.
#include "Classes/account/GotLifeScene.h"

#include "Classes/puzzle/rules/TextTemplate.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/base/Log.h"
#include "engine/ui/Label.h"

namespace {
// Builds the popup from its layout, writes lifeCount into the title and closes on its one
// selector. lifeCount has to be set between createLayer and onLoad, because onLoad reads it once
// and the title is not refreshed afterwards.
constexpr const char* TITLE_KEY = "スタミニャ＋%d";
}

GotLifeScene* GotLifeScene::createLayer() {
    GotLifeScene* layer = create();
    if (layer == nullptr || !build(layer, LAYOUT_NAME, {"titleLabel"})) return nullptr;
    return layer;
}

void GotLifeScene::onLoad() {
    if (auto* title = memberAs<engine::Label>("titleLabel")) {
        std::string error;
        const std::string text = localizedString(TITLE_KEY);
        // A localized text that cannot be filled yields no value, so the title falls back to a
        // plain "+1" for a lifeCount of 1 and the log says why.
        if (auto filled = DropPiece::Rules::fillIntTemplate(text, {lifeCount}, &error)) {
            title->setString(*filled);
        } else {
            engine::logError("string table: \"%s\": %s", TITLE_KEY, error.c_str());
            title->setString(MyHelpers::formatString("+%d", lifeCount));
        }
    }
    Sound::getInstance()->playSE(Constant::SE_BUBBLE::SP_GET);
}

void GotLifeScene::onClickOK() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    MyHelpers::removePopupLayer(this);
}

bool GotLifeScene::handles(const std::string& selectorName) const {
    return selectorName == "onClickOK";
}

// The name can be ignored because handles accepts a single selector; a second one added there
// needs a branch here.
void GotLifeScene::onSelector(const std::string&) {
    onClickOK();
}
