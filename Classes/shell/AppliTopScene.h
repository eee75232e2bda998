// The title screen: three bouncing mode buttons, the stamina panel, the sound toggle, settings,
// help, info, rankings, the social-network submenu and the ad wall. It starts a new player's
// registration, resumes a saved game, asks for the daily present, and owns the way every screen
// goes to the stage list of a mode.
#pragma once

#include <functional>
#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/LayoutReader.h"

namespace engine {
class Scene;
}

class AppliTopScene : public MyBaseScene,
                      public engine::LayoutMemberAssigner,
                      public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "AppliTop";
    static constexpr const char* SUBMENU_LAYOUT_NAME = "TopSubMenuSNS";
    static constexpr const char* KEY_LAST_GAME_INDEX = "puzzle.lastGameIndex";
    static constexpr const char* SOUND_ON_FRAME = "icon_sound_on";
    static constexpr const char* SOUND_OFF_FRAME = "icon_sound_off";
    static constexpr const char* GROUND_TILE = "bg_common01_wall_block";
    static constexpr float DAILY_PRESENT_DELAY = 0.1f;
    static constexpr float BOUNCE_TIME = 0.4f;
    static constexpr float BOUNCE_PAUSE = 0.4f;

    // True for the next top screen built: the splash sets it for the one it opens at launch.
    static thread_local bool sNextIsLaunch;

    // The screens and popups this screen leads to that live elsewhere; each is one call so the
    // real screen is wired in one place. Replaceable by tests.
    struct Hooks {
        std::function<void(AppliTopScene*)> newUserFlow;
        std::function<void(AppliTopScene*, bool isLaunch)> dailyPresent;
        std::function<void(AppliTopScene*)> help;
        std::function<void(AppliTopScene*)> info;
    };
    static Hooks& hooks();
    static void resetHooks();

    static engine::Scene* createScene();
    static AppliTopScene* create();

    // Goes to the stage list of mode `gameIndex` (the last mode shown when negative), or to a
    // fresh top screen when the mode has no stages.
    static void replaceStageSelectScene(int gameId, int gameIndex);

    void onLoad();
    void onEnter() override;
    void onBackKey() override;
    void createAd() override;

    void firstFlow();
    void startButtonAnime(int count);
    void updateSoundButton();
    void closeSubMenu();

    void onClickPlayStage(engine::Ref* sender);
    void onClickHelp();
    void onClickInfo();
    void onClickWorldRanking();
    void onClickGameCenter();
    void onClickClose();
    void onClickSNS();
    void onClickSNSPost(int kind);
    void onClickReview();
    void onClickMoreApp();
    void onClickSound();
    void onClickSetting();

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    engine::Node* getMember(const std::string& name) const;
    engine::ControlButton* getStageButton(int index) const;  // 1..3
    engine::ControlButton* getSoundButton() const { return mSoundButton.get(); }
    bool isLaunch() const { return mIsLaunch; }
    bool isSubMenuOpen() const { return mSubMenuOpen; }
    bool isStageChosen() const { return mStageChosen; }
    const engine::Vec2& getBasePosition() const { return mBasePosition; }

  protected:
    AppliTopScene() = default;

  private:
    bool mIsLaunch = false;
    engine::Vec2 mBasePosition;
    bool mStageChosen = false;
    bool mSubMenuOpen = false;

    engine::RefPtr<engine::Node> mAdParent, mAdParentTop, mStageButton, mLifePanel, mLifePanelBack,
        mLogo, mGround;
    engine::RefPtr<engine::ControlButton> mRecommendButton, mLeaderBoardButton, mSoundButton,
        mPuzzleButton, mStageButton1, mStageButton2, mStageButton3;
};
