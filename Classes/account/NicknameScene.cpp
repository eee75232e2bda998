// The nickname popup: the edit box it makes in "editParent", the empty-name toast, and the
// registration whose failure leaves the popup open for another try.
#include "Classes/account/NicknameScene.h"

#include "Classes/account/GameUser.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Scale9Sprite.h"

// Builds the nickname popup from its layout and registers the name the player confirms. The OK
// button and the edit box's own return both end in editBoxReturn, which refuses empty text, then
// shows the loading overlay and starts the registration. mRegistering spans the time from that
// start to the callback and holds off further confirmations. Success removes the popup; failure
// shows an error over the running scene.
NicknameScene* NicknameScene::createLayer() {
    NicknameScene* layer = create();
    if (layer == nullptr || !build(layer, LAYOUT_NAME, {"editParent", "popup"})) return nullptr;
    return layer;
}

void NicknameScene::onLoad() {
    engine::Node* place = member("editParent");
    engine::Node* popup = member("popup");
    if (place == nullptr || popup == nullptr) return;  // logged when it was built
    const engine::Rect box = place->getBoundingBox();
    engine::Scale9Sprite* background = engine::Scale9Sprite::createWithSpriteFrameName("textarea");
    mEditBox = engine::EditBox::create(box.size, background);
    if (!mEditBox) return;
    mEditBox->setPosition(place->getPosition());
    mEditBox->setFontColor(engine::Color3B(0, 0, 0));
    mEditBox->setPlaceHolder("Name:");
    mEditBox->setMaxLength(MAX_LENGTH);
    mEditBox->setFont("HiraKaku-W3", 18);
    mEditBox->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
    mEditBox->setDelegate(this);
    popup->addChild(mEditBox.get());
    mEditBox->setText(MyHelpers::createNickname());
}

void NicknameScene::onClickOK() {
    // The edit box is null when onLoad stopped early, and OK then does nothing.
    if (mEditBox) editBoxReturn(mEditBox.get());
}

void NicknameScene::editBoxReturn(engine::EditBox* box) {
    // A second confirmation, such as OK pressed after the keyboard's return, is dropped while a
    // request is running.
    if (mRegistering || box == nullptr) return;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    const std::string text = box->getText();
    if (text.empty()) {
        Sound::getInstance()->playSE(Constant::SE::OK_L);
        MyHelpers::toast(scene, localizedString(EMPTY_TEXT), 2.0f);
        return;
    }
    // Set before regUser, so that a callback arriving at once still clears the flag after it was
    // set.
    mRegistering = true;
    LoadingScene* loading = LoadingScene::createLayer();
    if (loading && scene) loading->startAnimation(scene);
    // The callback copies this reference, which keeps the popup alive until the reply even if the
    // scene drops it meanwhile.
    engine::RefPtr<NicknameScene> keep(this);
    GameUser::getInstance()->regUser(text, [keep, loading](bool ok) {
        keep->mRegistering = false;
        if (ok) {
            // The registration goes on (items, parameters) and takes the overlay away itself.
            MyHelpers::removePopupLayerNoAnime(keep.get(), false);
            return;
        }
        if (loading) loading->stopAnimation();
        // Asked for again because the running scene may have changed, or gone, since the request
        // started.
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        if (ErrorScene* error = running ? ErrorScene::createLayer() : nullptr) {
            error->setOKCallback([] {});
            running->addChild(error, 1000);
            error->onLoad();
        }
    });
}

void NicknameScene::onBackKey() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    engine::Director::getInstance()->popScene();
}

bool NicknameScene::handles(const std::string& selectorName) const {
    return selectorName == "onClickOK";
}

// The name can be ignored because handles accepts a single selector; accepting another one there
// needs a branch here.
void NicknameScene::onSelector(const std::string&) {
    onClickOK();
}
