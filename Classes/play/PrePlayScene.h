// The screen between choosing a stage and playing it: the stage's title and mission, its stars,
// best score and lines, the player's entry and the top three of the stage's leader board with
// their pictures, and the life panel. Play spends one life on the server, then opens play.
//
// How other screens open it (kept stable): PrePlayScene::replaceRunningScene(stage) builds it,
// loads the stage and shows it with a cross-fade. By hand: createScene(), then onLoad(stage), then
// show getScene() (MyHelpers::replaceScene).
#pragma once

#include <string>

#include "Classes/puzzle/GameLogicBase.h"
#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

namespace engine {
class Json;
class Scene;
}  // namespace engine

class PrePlayScene : public MyBaseScene,
                     public engine::LayoutMemberAssigner,
                     public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "PrePlay";
    static constexpr const char* BACKGROUND_TILE = "bg_common02_repeat";
    static constexpr const char* PICTURE_MASK = "mission_mask_ranking.png";
    static constexpr const char* HEART_FRAME = "life_heart_on";
    static constexpr float CROSS_FADE = 0.3f;
    static constexpr float PLAY_CROSS_FADE = 0.5f;
    // Children of a leader-board entry, by tag.
    static constexpr int TAG_PICTURE = 1;
    static constexpr int TAG_NICKNAME = 2;
    static constexpr int TAG_SCORE = 3;
    static constexpr int TAG_FRAME = 4;

    // The screen object; its scene (getScene()) is built from the layout and holds it as its
    // last child. Null when the screen could not be built (logged).
    static PrePlayScene* createScene();
    static PrePlayScene* create();
    // Builds the screen, loads `stage` and shows it with a 0.3-second cross-fade.
    static void replaceRunningScene(const GameLogicBase::StageInfo& stage);
    // The tutorial's pre-play screen, loaded, not yet shown (the help page's link and a new
    // player's first screen); null when it could not be built.
    static engine::Scene* createTutorialScene();
    // The pre-play screen on show (late server replies act only on it), or null.
    static PrePlayScene* getCurrent();

    // The address a leader-board picture is fetched from: `base` + the entry's `imagePath`
    // (percent-encoded) + "?dummy=" + `stamp`. "" when the path is not a plain path on that
    // server (another host, a scheme, "..", a query) or the base is neither https nor http to
    // the loopback interface.
    static std::string pictureUrl(const std::string& base, const std::string& imagePath,
                                  long stamp);
    // The star rating of `best`: the largest n whose n-th star score is at most best.
    static int starRating(const std::vector<int>& starScores, int best);

    ~PrePlayScene() override;

    void onLoad(const GameLogicBase::StageInfo& stage);
    void onEnter() override;
    void onExit() override;
    void onBackKey() override;
    void createAd() override;

    // The ranking reply: fills the player's entry and the top three.
    void onRanking(bool ok, const engine::Json* root);
    // Shows one board entry; returns its rank (-1 when it has none or cannot be shown).
    int applyRanking(engine::Node* entry, const engine::Json* item, const std::string& name);

    void onClickPlay();
    void onClickClose();
    void onClickLeaderBoard();

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    // For tests and the screens around it.
    const GameLogicBase::StageInfo& getStage() const { return mStage; }
    bool isPlayStarted() const { return mPlayStarted; }
    engine::Node* getMember(const std::string& name) const;

  protected:
    PrePlayScene() = default;

  private:
    void startPlay();
    void spendLife();
    void downloadPicture(engine::Sprite* picture, const std::string& url, const std::string& name);

    GameLogicBase::StageInfo mStage;
    bool mPlayStarted = false;

    engine::RefPtr<engine::Label> m_guideText, m_titleLabel, m_rankingMyScoreRankLabel;
    engine::RefPtr<engine::Node> m_adParent, m_lifePanel, m_stageParent, m_rankingMyScore,
        m_rankingFirst, m_rankingSecond, m_rankingThird, m_balloon, m_ranking;
    engine::RefPtr<engine::Sprite> m_star1, m_star2, m_star3, m_rankingMyScoreRankParent, m_title;
    engine::RefPtr<engine::Node> m_playButton, m_liveButton, m_itemButton, m_scoreParent,
        m_linesParent, m_backgroundParent;
};
