// The settings popup: sound effects, music, notifications and the aiming guide, each saved the
// moment it is switched, and the player's profile in the world ranking.
#pragma once

#include <functional>
#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/LayoutReader.h"

class SettingScene : public MyBaseScene,
                     public engine::LayoutMemberAssigner,
                     public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "Setting";
    // The local notifications cancelled when the player turns notifications off.
    static constexpr int FIRST_NOTIFICATION_ID = 1;
    static constexpr int LAST_NOTIFICATION_ID = 10;

    static SettingScene* create();
    // The popup read from its layout and localized; not queued, not loaded.
    static SettingScene* createLayer();

    // Shows each switch that is on as selected.
    void onLoad();
    void onClickSE();
    void onClickBGM();
    void onClickNotification();
    void onClickGhost();
    void onClickProfile();
    void onClickCloud() {}
    void onClickClose();
    void onBackKey() override { onClickClose(); }

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    engine::ControlButton* getSoundButton() const { return mSoundButton.get(); }
    engine::ControlButton* getBgmButton() const { return mBgmButton.get(); }
    engine::ControlButton* getNotificationButton() const { return mNotificationButton.get(); }
    engine::ControlButton* getGhostButton() const { return mGhostButton.get(); }

    // Run after the popup has gone (the top screen refreshes its sound button).
    std::function<void()> closeCallback;

  protected:
    SettingScene() = default;

  private:
    static void show(engine::ControlButton* item, bool on);

    engine::RefPtr<engine::ControlButton> mSoundButton, mBgmButton, mNotificationButton,
        mGhostButton, mRankingButton, mCloudButton;
};
