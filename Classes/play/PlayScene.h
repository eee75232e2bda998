// The screen on which a stage is played: a thin host that builds the play screen from its layout,
// binds the layout's nodes for the rules engine (as its PlayHost), and forwards touches, buttons,
// the repeat timer, pause and resume to it. It also keeps the game in progress on disk.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/play/Replay.h"
#include "Classes/puzzle/GameLogicBase.h"
#include "Classes/puzzle/PlayHost.h"
#include "Classes/shell/MyBaseScene.h"
#include "bridge/AdService.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

namespace engine {
class Scene;
class Touch;
class Event;
class FiniteTimeAction;
class EventListenerTouchAllAtOnce;
}  // namespace engine

// The layout members of the play screen, in binding order: kind, name, accessor suffix.
// Every name gets `get<Suffix>()`, e.g. getTelop(), getBackBlack(), getPlayArea35().
#define PLAY_SCENE_MEMBERS(X)                               \
    X(engine::Sprite, telop, Telop)                         \
    X(engine::LayerColor, backBlack, BackBlack)             \
    X(engine::Sprite, background, Background)               \
    X(engine::Sprite, backgroundBack, BackgroundBack)       \
    X(engine::Sprite, starGauge, StarGauge)                 \
    X(engine::Sprite, nextBackGauge, NextBackGauge)         \
    X(engine::Sprite, nextBackGaugeBack, NextBackGaugeBack) \
    X(engine::Sprite, leftTree, LeftTree)                   \
    X(engine::Sprite, rightTree, RightTree)                 \
    X(engine::Sprite, timeGaugeFrame, TimeGaugeFrame)       \
    X(engine::Sprite, timeGauge, TimeGauge)                 \
    X(engine::Sprite, txtStage, TxtStage)                   \
    X(engine::Sprite, txtMission, TxtMission)               \
    X(engine::Sprite, tutorialMessage, TutorialMessage)     \
    X(engine::Sprite, modeIcon, ModeIcon)                   \
    X(engine::Sprite, star1, Star1)                         \
    X(engine::Sprite, star2, Star2)                         \
    X(engine::Sprite, star3, Star3)                         \
    X(engine::Sprite, bombGauge, BombGauge)                 \
    X(engine::LayerColor, timeGaugeBack, TimeGaugeBack)     \
    X(engine::Label, pointLabel, PointLabel)                \
    X(engine::Label, movesLabel, MovesLabel)                \
    X(engine::Label, timeLabel, TimeLabel)                  \
    X(engine::Label, titleLabel, TitleLabel)                \
    X(engine::Label, normaLabel1, NormaLabel1)              \
    X(engine::Label, normaLabel2, NormaLabel2)              \
    X(engine::Label, normaLabel3, NormaLabel3)              \
    X(engine::Label, normaLabel4, NormaLabel4)              \
    X(engine::Label, stageLabel1, StageLabel1)              \
    X(engine::Label, stageLabel2, StageLabel2)              \
    X(engine::Label, numLabel, NumLabel)                    \
    X(engine::Node, button1, Button1)                       \
    X(engine::Node, chara, Chara)                           \
    X(engine::Node, shootPos, ShootPos)                     \
    X(engine::Node, bubbleArrow, BubbleArrow)               \
    X(engine::Node, movesBaloon, MovesBaloon)               \
    X(engine::Node, gaugeArrow, GaugeArrow)                 \
    X(engine::Node, blockWallParent, BlockWallParent)       \
    X(engine::Node, bgAlert, BgAlert)                       \
    X(engine::LayerColor, gaugeBack, GaugeBack)             \
    X(engine::LayerColor, gauge, Gauge)                     \
    X(engine::Node, playArea, PlayArea)                     \
    X(engine::Node, playArea35, PlayArea35)                 \
    X(engine::Node, bottomLine, BottomLine)                 \
    X(engine::Node, topLine, TopLine)                       \
    X(engine::Node, ownItemsParent, OwnItemsParent)         \
    X(engine::Node, scoreParent, ScoreParent)               \
    X(engine::Node, timeParent, TimeParent)                 \
    X(engine::Node, adParent, AdParent)

class PlayScene : public MyBaseScene,
                  public engine::LayoutMemberAssigner,
                  public engine::LayoutSelectorResolver,
                  public engine::LayoutNodeLoadedListener,
                  public AdService::AdEventListener,
                  public PlayHost {
  public:
    // The stage chosen for the next play scene; carried from screen to screen.
    static thread_local int gameId;      // 8 for this game (Constant::GAME_ID_DROPPIECE)
    static thread_local int gameIndex;   // the mode: -1 tutorial, 0, 1, 2
    static thread_local int stageIndex;  // the stage within the mode, from 0
    // The seed of the next game's random numbers (a replay's); when not set, the next play
    // screen draws one, so that every new game can be recorded and played again.
    static thread_local std::optional<long> nextSeed;

    // The replay of the last game that ended on a play screen (every new game is recorded;
    // a game restored from disk is not, and clears it), for registering its score.
    static const std::optional<Replay>& lastFinishedReplay();

    static constexpr const char* LAYOUT_NAME = "PlayDropPiece";
    static constexpr const char* SAVE_GAME_FILE = "savegame.pfile";
    // Keys the play screen itself writes into the saved game (the rules engine adds its own).
    static constexpr const char* KEY_GAME_ID = "common.gameId";
    static constexpr const char* KEY_GAME_INDEX = "common.gameIndex";
    static constexpr const char* KEY_STAGE_INDEX = "common.curStageIndex";
    static constexpr const char* KEY_SCORE_POINT = "common.scorePoint";
    // The key under which the rules engine schedules onRepeatTimer on this layer.
    static constexpr float START_DELAY = 0.05f;

    // The scene to show: the play layer (its last child) over the layout, with the rules engine
    // set up for the current selectors or for the saved game when there is one.
    static engine::Scene* createScene();
    static PlayScene* create();
    // The live play scene, or null.
    static PlayScene* getCurrentScene();

    // The game in progress on disk ("savegame.pfile" in the writable directory).
    static std::string getSaveGamePath();
    static bool isSaveGame();
    static void removeSaveGame();

    // Stage bookkeeping for the menus, pause and result screens.
    static std::vector<GameLogicBase::StageInfo> getStages(int gameId, int gameIndex);
    static GameLogicBase::StageInfo curStage();
    static GameLogicBase::StageInfo nextStage();

    ~PlayScene() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onBackKey() override;
    void createAd() override;

    // Layout reader owner roles.
    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;
    void onNodeLoaded(engine::Node* root) override;

    // Touches (the first touch of each event is used).
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event);

    // PlayHost: what the rules engine reads and calls on its screen.
    engine::Node* getPlayLayer() override { return this; }
    engine::Node* getMember(const std::string& name) const override;
    void clearMember(const std::string& name) override;
    engine::ValueMap& getRestoreGame() override { return mRestoreGame; }
    bool isStartDelay() const override { return mStartDelay; }
    void setStartDelay(bool delay) override;
    // Scheduled by the rules engine every 0.1 s while a game runs.
    void onRepeatTimer(float dt) override;
    // Called by the rules engine when a game ends, before its banner.
    void onGameOver() override;
    void onRecordGameResult(const GameResult& result) override;
    void onShowGameResult(const GameResult& result) override;

    // Layout buttons.
    void onClickPause(engine::Ref* sender, int controlEvent);
    void onClickDebug(engine::Ref* sender);
    void onClickUndo(engine::Ref* sender);
    void onClickHint(engine::Ref* sender);
    void onClickMenu(engine::Ref* sender);
    void onClickButton1(engine::Ref* sender);

    // Pause and resume.
    void pauseGame();
    void resumeGame();
    void onPauseScene();
    void onResumeScene();
    void closePause();
    bool didActive();

    // Advertising.
    void removeAd();
    void startAd() {}
    void onViewWallPresented() override;
    void onViewWallDismissed() override;

    // The game in progress.
    void saveGame();
    void endGame();

    // State of the screen (the group moves, runActionDelayed and freeResources come from
    // PlayHost and work on this layer and its members).
    GameLogicBase* getGameLogic() const { return mGameLogic.get(); }
    bool isPaused() const { return mPaused; }
    // The pause layer while it is open, else null.
    engine::Node* getPauseLayer() const { return mPauseLayer.get(); }
    const engine::Vec2& getTouchPoint() const { return mTouchPoint; }
    bool isTouching() const { return mTouching; }

#define PLAY_SCENE_GETTER(Kind, name, Suffix) \
    Kind* get##Suffix() const {               \
        return m_##name.get();                \
    }
    PLAY_SCENE_MEMBERS(PLAY_SCENE_GETTER)
#undef PLAY_SCENE_GETTER

  protected:
    PlayScene() = default;

  private:
    // Reads the saved game into the restored-game map; a file that cannot be read or belongs to
    // another game is deleted and play starts fresh.
    void restoreSaveGame();

    static thread_local PlayScene* sCurrentScene;

    engine::ValueMap mRestoreGame;
    // Records this screen's game from its first frame (touches and the outcome only).
    std::unique_ptr<Replay::Recorder> mRecorder;
    static thread_local std::optional<Replay> sLastFinishedReplay;
#define PLAY_SCENE_FIELD(Kind, name, Suffix) engine::RefPtr<Kind> m_##name;
    PLAY_SCENE_MEMBERS(PLAY_SCENE_FIELD)
#undef PLAY_SCENE_FIELD
    bool mStartDelay = false;
    bool mPaused = false;
    engine::Vec2 mTouchPoint{-1, -1};
    engine::RefPtr<GameLogicBase> mGameLogic;
    bool mTouching = false;
    engine::RefPtr<engine::Node> mPauseLayer;
    bool mAdListenerAdded = false;
};
