// The got-present popup, filled from the piece information of the item's type.
#include "Classes/play/GotPresentScene.h"

#include "Classes/account/GameUser.h"
#include "Classes/puzzle/GameCommon.h"
#include "Classes/puzzle/Piece.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"

// Builds the popup from its layout, fills it for one piece type and shows it over the running
// scene. install() registers a callback with GameUser, and that callback leads to
// showOnRunningScene(), which creates, fills, adds and then loads the popup. A tap on OK comes
// back by selector name through handles() and onSelector(), and removes the layer. A failed
// create() or build() gives null, so callers must check the result.
GotPresentScene* GotPresentScene::createLayer() {
    GotPresentScene* layer = create();
    if (layer == nullptr ||
        !build(layer, LAYOUT_NAME, {"piece", "clearBonusMark", "titleLabel", "detailLabel"})) {
        return nullptr;
    }
    return layer;
}

// Each member is looked up by name and skipped when absent, so one missing label does not stop the
// rest from being filled.
void GotPresentScene::setItemType(int type) {
    const auto [name, description] = GameCommon::GameConst::getPieceInfo(type);
    if (auto* title = memberAs<engine::Label>("titleLabel")) title->setString(name);
    if (auto* detail = memberAs<engine::Label>("detailLabel")) detail->setString(description);
    if (auto* piece = memberAs<engine::Sprite>("piece")) {
        // This sprite only lends its frame to the piece already in the layout, which keeps its own
        // position and scale.
        engine::Sprite* image = MyHelpers::createSprite(Piece::getTypeFileName(type, false));
        if (image != nullptr) {
            piece->setSpriteFrame(image->getSpriteFrame());
        } else {
            engine::logError("%s: no picture for piece type %d", LAYOUT_NAME, type);
        }
    }
}

void GotPresentScene::onLoad() {
    if (engine::Node* piece = member("piece")) piece->setScale(1.25f);
    Sound::getInstance()->playSE(Constant::SE_BUBBLE::SP_GET);
}

void GotPresentScene::onClickOK() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    MyHelpers::removePopupLayer(this);
}

bool GotPresentScene::handles(const std::string& selectorName) const {
    return selectorName == "onClickOK";
}

// The name can go unread because handles() accepts nothing but "onClickOK"; a second selector
// there would need a branch here.
void GotPresentScene::onSelector(const std::string&) {
    onClickOK();
}

GotPresentScene* GotPresentScene::showOnRunningScene(int type) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    GotPresentScene* popup = scene ? createLayer() : nullptr;
    if (popup == nullptr) {
        engine::logError("%s: no screen to show the popup on (item %d)", LAYOUT_NAME, type);
        return nullptr;
    }
    // The texts and picture are set before the popup joins the scene.
    popup->setItemType(type);
    MyHelpers::addPopupLayer(scene, popup);
    popup->onLoad();
    return popup;
}

void GotPresentScene::install() {
    GameUser::setGotPresentPopup([](int type) { showOnRunningScene(type); });
}
