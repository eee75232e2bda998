// The screen after a finished stage: the score, lines, best score and stars, the lives won, the
// stage it opened, the player's place in the world ranking, and the ways on: retry, the next
// stage, the list, the title, sharing and the rankings. It enters the score into the stage's
// table and gives back the stage's lives.
#pragma once

#include <string>

#include "Classes/play/GameRecords.h"
#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

namespace engine {
class Scene;
}

// The layout members of the result screen: kind, name, accessor suffix.
#define PLAY_RESULT_MEMBERS(X)                                     \
    X(engine::Node, scoreParent, ScoreParent)                      \
    X(engine::Node, bestScoreParent, BestScoreParent)              \
    X(engine::Node, linesParent, LinesParent)                      \
    X(engine::Node, stageParent, StageParent)                      \
    X(engine::Node, heart, Heart)                                  \
    X(engine::Node, balloon, Balloon)                              \
    X(engine::Node, lifePanel, LifePanel)                          \
    X(engine::Node, worldRankingLogo, WorldRankingLogo)            \
    X(engine::Node, backgroundParent, BackgroundParent)            \
    X(engine::Node, nextButtonParent, NextButtonParent)            \
    X(engine::Label, worldRankingRank, WorldRankingRank)           \
    X(engine::Label, worldRankingUnit, WorldRankingUnit)           \
    X(engine::Sprite, star1, Star1)                                \
    X(engine::Sprite, star2, Star2)                                \
    X(engine::Sprite, star3, Star3)                                \
    X(engine::Sprite, balloonParent, BalloonParent)                \
    X(engine::Sprite, title, Title)                                \
    X(engine::Sprite, unlockTitle, UnlockTitle)                    \
    X(engine::Label, lifeLabel, LifeLabel)                         \
    X(engine::Sprite, newMark1st, NewMark1st)                      \
    X(engine::ControlButton, nextButton, NextButton)               \
    X(engine::ControlButton, leaderBoardButton, LeaderBoardButton) \
    X(engine::Node, adParent, AdParent)

class PlayResultScene : public MyBaseScene,
                        public engine::LayoutMemberAssigner,
                        public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "PlayResult";
    static constexpr const char* FAILED_LAYOUT_NAME = "PlayResultFailed";
    static constexpr const char* PARTICLE_FILE = "result.plist";
    static constexpr const char* BACKGROUND_TILE = "bg_common02_repeat";
    static constexpr const char* STAR_FRAME = "star_on";
    static constexpr const char* SHARE_TEXT_KEY = "SNS Initial Text Game Result";
    static constexpr const char* KEY_ALL_CLEAR_COUNT = "app.allClearCount";
    static constexpr const char* KEY_REVIEW_SHOWN = "review.shown";
    // Pause between the stars as they pop in, seconds.
    static constexpr float STAR_INTERVAL = 0.2f;

    // The screen read from layout "PlayResult" (or "PlayResultFailed" for false) and localized;
    // the layer is the scene's last child. Null (logged) when the layout cannot be read.
    static PlayResultScene* createScene(bool cleared);
    static PlayResultScene* create();
    // The result screen that is loaded or on screen, else null.
    static PlayResultScene* getCurrentScene();

    // The result step's fields.
    void setFields(const GameRecords::ResultFields& fields);
    // Fills the screen once, before it is shown: see the source for the order of the steps.
    void onLoad();
    // The sharing text: the table's text with the score for its one "%d".
    std::string createSnsText() const;

    void onEnter() override;
    void onExit() override;
    void onBackKey() override;
    void createAd() override;

    void onClickRetry();
    void onClickNext();
    void onClickList();
    void onClickHome();
    void onClickRecommend();
    void onClickWorldRanking();
    void onClickGameCenter();
    void onClickShare(int kind);
    void onClickReview();
    void onClickClose();

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

#define PLAY_RESULT_GETTER(Kind, name, Suffix) \
    Kind* get##Suffix() const {                \
        return m_##name.get();                 \
    }
    PLAY_RESULT_MEMBERS(PLAY_RESULT_GETTER)
#undef PLAY_RESULT_GETTER
    // The stars popped in by onLoad.
    const engine::Vector<engine::Sprite*>& getShownStars() const {
        return mShownStars;
    }
    engine::Sprite* getHeading() const {
        return mHeading.get();
    }
    engine::ControlButton* getRetryButton() const {
        return mRetryButton.get();
    }

    int score = 0;
    int lines = 0;
    bool cleared = false;
    int gameId = 0;
    int stars = 0;
    int lifeReward = 0;
    int stageIndex = -1;
    int gameIndex = -1;
    bool isLastStage = false;
    std::string highScoreKey;
    bool nextStageOpened = false;

  protected:
    PlayResultScene() = default;
    ~PlayResultScene() override;

  private:
    // The ranking reply, when the screen is still the current one.
    void showWorldRank(int rank);
    void askForReview();
    void showStars();

    static thread_local PlayResultScene* sCurrentScene;

#define PLAY_RESULT_FIELD(Kind, name, Suffix) engine::RefPtr<Kind> m_##name;
    PLAY_RESULT_MEMBERS(PLAY_RESULT_FIELD)
#undef PLAY_RESULT_FIELD
    // The screen's own nodes beyond the members above: the heading ("txt_result_clear_<lang>"
    // or "txt_result_failed_<lang>") and the retry button, centred when there is no next stage.
    engine::RefPtr<engine::Sprite> mHeading;
    engine::RefPtr<engine::ControlButton> mRetryButton;
    engine::Vector<engine::Sprite*> mScoreDigits, mLinesDigits, mBestDigits;
    engine::Vector<engine::Sprite*> mShownStars;
};
