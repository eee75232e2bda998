// The list of the stages of one mode: a row per stage with its title, and for an open stage its
// stars, best score and lines; closed stages show a locked row. Under the rows, the sum of the
// best scores. Choosing an open row opens that stage's pre-play screen (through the select
// action the opener gives). The class-wide keys say which stage is selected and which pre-play
// screen was shown last.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Classes/puzzle/GameLogicBase.h"
#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/LayoutReader.h"

class SelectStageScene : public MyBaseScene,
                         public engine::LayoutMemberAssigner,
                         public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* DEFAULT_SELECTED_STAGE_KEY = "selectedStageIndex";
    static constexpr const char* DEFAULT_LAST_DISPLAY_STAGE_KEY = "lastDisplayStageNo";
    // Per-mode forms the top screen switches to when it opens a mode's list.
    static constexpr const char* SELECTED_STAGE_KEY_FORMAT = "PebbleRun.SelectedStageIndex.%d";
    static constexpr const char* LAST_DISPLAY_STAGE_KEY_FORMAT = "PebbleRun.LastDStageNo.%d";

    // List styles: 2 is this game's list of rows; 1 is the plain list, which draws no rows.
    static constexpr int STYLE_PLAIN = 1;
    static constexpr int STYLE_DROP = 2;
    static constexpr const char* LAYOUT_NAME = "DropSelectStage";
    static constexpr const char* PLAIN_LAYOUT_NAME = "SelectStage";
    static constexpr int STAGES_PER_PAGE = 12;
    static constexpr int ROWS_PER_PAGE = 5;
    static constexpr int ROW_GAP = -5;
    static constexpr float SMALL_ROW_SCALE = 0.85f;
    static constexpr float SLIDE_TIME = 0.15f;
    static constexpr float POP_TIME = 0.5f;
    static constexpr float POP_SCALE = 1.5f;
    // Tags of what a row draws into its button (stars 110..112 and the rest after them), so
    // that drawing the page again replaces them.
    static constexpr int TAG_STAR = 110;
    static constexpr int TAG_BEST = 120;
    static constexpr int TAG_SLASH = 121;
    static constexpr int TAG_LINES = 122;
    static constexpr int TAG_TITLE = 123;

    // Store key of the stage index shown selected on the list; until a list was opened in this
    // run it is the plain default key.
    static thread_local std::string selectedStageKey;
    // Store key of the stage index + 1 whose pre-play screen was last shown.
    static thread_local std::string lastDisplayStageKey;

    // Points both keys at mode `gameIndex`'s own values.
    static void setKeysForMode(int gameIndex);
    // The style of the next list built (1 at start).
    static void setMode(int style);
    static int getMode();

    using SelectAction = std::function<void(int stageIndex)>;

    // The screen object; its scene (getScene()) is built from the style's layout and holds it as
    // its last child. Null when it could not be built (logged).
    static SelectStageScene* createScene();
    static SelectStageScene* create();

    // The star rating of `best` against a stage's star scores (0 for no score, -1).
    static int starRating(const std::vector<int>& starScores, int best);

    void setStages(const std::vector<GameLogicBase::StageInfo>& stages) { mStages = stages; }
    const std::vector<GameLogicBase::StageInfo>& getStages() const { return mStages; }
    void setSelectAction(SelectAction action) { mSelectAction = std::move(action); }

    void onLoad();
    void setup();
    void updateCurPageIndex();
    void updatePage(engine::Node* area);
    void updatePageDrop(engine::Node* area);
    void updatePageWithAnime(bool toRight);

    void onEnter() override;
    void onExit() override;
    void onBackKey() override;
    void createAd() override;

    void onClickBalloon(engine::Ref* sender);
    void onClickLeft();
    void onClickRight();
    void onClickPageDot(engine::Ref* sender);
    void onClickClose();

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    // For tests and the screens around it.
    int getCurrentPage() const { return mCurrentPage; }
    int getPageCount() const { return mPageCount; }
    int getTotal() const { return mTotal; }
    float getRowScale() const { return mRowScale; }
    const engine::Vector<engine::ControlButton*>& getRowButtons() const { return mRowButtons; }
    engine::Node* getMember(const std::string& name) const;

  protected:
    SelectStageScene() = default;

  private:
    int mCurrentPage = -1;
    std::vector<GameLogicBase::StageInfo> mStages;
    SelectAction mSelectAction;
    engine::RefPtr<engine::Node> m_scrollViewParent, m_menu, m_adParent, m_buttonArea, m_lifePanel,
        m_totalParent;
    engine::RefPtr<engine::ControlButton> m_leftButton, m_rightButton;
    engine::RefPtr<engine::Sprite> m_title, m_totalTitle;
    engine::Vector<engine::ControlButton*> mRowButtons;
    int mPageCount = 0;
    engine::Vec2 mBasePosition;
    int mRowHeight = 0;
    int mRowGap = 0;
    float mRowScale = 1.0f;
    int mTotal = 0;
    engine::Vector<engine::Sprite*> mTotalDigits;
};
