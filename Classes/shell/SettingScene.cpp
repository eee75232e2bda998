// The settings popup.
#include "Classes/shell/SettingScene.h"

#include "Classes/account/GameUser.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/Sound.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"

// Builds the settings popup from its layout and turns taps into changes of the shared GameOptions.
// createLayer reads the layout with the popup as owner, which binds the buttons through
// onAssignMember and the taps through onResolveSelector. onLoad is a separate call that shows the
// stored options on those buttons. Each switch handler flips its option, saves it and updates its
// button; the order around the flip matters because Sound reads the same options.
SettingScene* SettingScene::create() {
    auto* layer = new SettingScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

SettingScene* SettingScene::createLayer() {
    SettingScene* layer = create();
    if (layer == nullptr) return nullptr;
    engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer);
    if (node == nullptr) return nullptr;  // the reader has logged why
    MyHelpers::localizeStringAndFont(node);
    layer->addChild(node);
    // A missing switch is logged but does not stop the popup: show skips null buttons. The ranking
    // and cloud buttons are bound as well, yet their absence goes unreported.
    const std::pair<const char*, bool> required[] = {
        {"soundButton", layer->mSoundButton.get() != nullptr},
        {"bgmButton", layer->mBgmButton.get() != nullptr},
        {"notificationButton", layer->mNotificationButton.get() != nullptr},
        {"ghostButton", layer->mGhostButton.get() != nullptr}};
    for (const auto& [name, bound] : required) {
        if (!bound) engine::logError("%s: assertion failed: no member \"%s\"", LAYOUT_NAME, name);
    }
    return layer;
}

bool SettingScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    // The chain stops at the first bind that answers true, so later members are not tried for the
    // same node.
    return binder.bind(mSoundButton, "soundButton") || binder.bind(mBgmButton, "bgmButton") ||
           binder.bind(mNotificationButton, "notificationButton") ||
           binder.bind(mGhostButton, "ghostButton") ||
           binder.bind(mRankingButton, "rankingButton") || binder.bind(mCloudButton, "cloudButton");
}

engine::LayoutHandler SettingScene::onResolveSelector(const std::string& name) {
    // The handlers capture a plain pointer and hold no reference, so they must not be called once
    // the popup is destroyed.
    if (name == "onClickSE") return [this](engine::Ref*) { onClickSE(); };
    if (name == "onClickBGM") return [this](engine::Ref*) { onClickBGM(); };
    if (name == "onClickNotification") return [this](engine::Ref*) { onClickNotification(); };
    if (name == "onClickGhost") return [this](engine::Ref*) { onClickGhost(); };
    if (name == "onClickProfile") return [this](engine::Ref*) { onClickProfile(); };
    if (name == "onClickCloud") return [this](engine::Ref*) { onClickCloud(); };
    if (name == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    return {};
}

void SettingScene::show(engine::ControlButton* item, bool on) {
    if (item) item->setSelected(on);
}

void SettingScene::onLoad() {
    GameOptions* options = GameOptions::getInstance();
    // Only selects, never deselects: a button whose option is off keeps the state it already has.
    if (options->soundEnabled) show(mSoundButton.get(), true);
    if (options->bgmEnabled) show(mBgmButton.get(), true);
    if (options->notificationEnabled) show(mNotificationButton.get(), true);
    if (options->ghost) show(mGhostButton.get(), true);
}

void SettingScene::onClickSE() {
    GameOptions* options = GameOptions::getInstance();
    Sound* sound = Sound::getInstance();
    // playSE is silent while soundEnabled is false, so a call on each side of the flip gives one
    // sound either way: switching off is heard here, switching on is heard after the save.
    if (options->soundEnabled) sound->playSE(Constant::SE::OK_L);
    options->soundEnabled = !options->soundEnabled;
    options->save();
    show(mSoundButton.get(), options->soundEnabled);
    if (options->soundEnabled) sound->playSE(Constant::SE::OK_L);
}

void SettingScene::onClickBGM() {
    GameOptions* options = GameOptions::getInstance();
    Sound* sound = Sound::getInstance();
    if (options->bgmEnabled) {
        // The effect depends on soundEnabled, not on bgmEnabled, so it plays once in either
        // direction: here when music goes off, below when it comes on.
        if (sound->isBGMPlaying()) sound->stopBGM();
        sound->playSE(Constant::SE::OK_L);
    }
    options->bgmEnabled = !options->bgmEnabled;
    options->save();
    if (!options->bgmEnabled) {
        show(mBgmButton.get(), false);
        return;
    }
    sound->playSE(Constant::SE::OK_L);
    show(mBgmButton.get(), true);
    // Has to follow the flip, since playBGM returns at once while bgmEnabled is false.
    sound->playBGM(Constant::BGM::TOP);
}

void SettingScene::onClickNotification() {
    GameOptions* options = GameOptions::getInstance();
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    options->notificationEnabled = !options->notificationEnabled;
    options->save();
    show(mNotificationButton.get(), options->notificationEnabled);
    // Switching on schedules the life notification again; switching off cancels the whole range of
    // ids, 1 to 10.
    if (options->notificationEnabled) {
        GameUser::getInstance()->scheduleLifeNotification();
    } else {
        MyOSService::cancelAllLocalNotification(FIRST_NOTIFICATION_ID, LAST_NOTIFICATION_ID);
    }
}

void SettingScene::onClickGhost() {
    GameOptions* options = GameOptions::getInstance();
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    options->ghost = !options->ghost;
    options->save();
    show(mGhostButton.get(), options->ghost);
}

void SettingScene::onClickProfile() {
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::showWorldRanking(-1);
}

void SettingScene::onClickClose() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    // The back key ends up here too, so both ways of closing hand over closeCallback.
    MyHelpers::removePopupLayer(this, closeCallback);
}
