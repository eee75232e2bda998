// The layer over a paused game: the stage's mission and best score, continue, a new try or the
// way back to the list (both first ask whether to give up a life), help, the ad wall and one
// sound switch for effects and music.
#pragma once

#include <functional>
#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

class PauseScene : public MyBaseScene,
                   public engine::LayoutMemberAssigner,
                   public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "Pause";
    static constexpr const char* SOUND_ON_FRAME = "icon_sound_on";
    static constexpr const char* SOUND_OFF_FRAME = "icon_sound_off";
    static constexpr const char* DIGIT_FORMAT = "drop_num_score_%d";
    static constexpr int BEST_SCORE_DIGITS = 10;

    static PauseScene* create();
    // The layer with its layout read and localized; the caller sets highScoreKey and the
    // detail text, adds it over the game and calls onLoad().
    static PauseScene* createLayer();

    // The stage's high-score key, set before onLoad().
    std::string highScoreKey;

    // Shows the best score (or hides it for a stage never scored) and the sound switch.
    void onLoad();
    void updateSoundButton();

    void onClickContinue();
    void onClickNew();
    void onClickHome();
    void onClickHelp();
    void onClickWall();
    void onClickSound();

    // The back key continues on the next step, through the tap guard.
    void onBackKey() override;
    // The play screen's banner stays where it is.
    void createAd() override {}

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    engine::Label* getDetailLabel() const { return mDetailLabel.get(); }
    engine::Node* getBestScoreParent() const { return mBestScoreParent.get(); }
    engine::Node* getBestScoreTitle() const { return mBestScoreTitle.get(); }
    engine::ControlButton* getSoundButton() const { return mSoundButton.get(); }
    const engine::Vector<engine::Sprite*>& getBestScoreDigits() const { return mBestDigits; }

  protected:
    PauseScene() = default;

  private:
    // Asks with the lost-life popup (not in the tutorial); `leave` runs on OK, cancel continues.
    void confirmLeaving(std::function<void()> leave);

    engine::RefPtr<engine::Label> mDetailLabel;
    engine::RefPtr<engine::Node> mBestScoreParent, mBestScoreTitle;
    engine::RefPtr<engine::ControlButton> mSoundButton;
    engine::Vector<engine::Sprite*> mBestDigits;
};
