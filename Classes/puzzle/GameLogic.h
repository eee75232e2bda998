// The drop-piece rules engine: the well and its rising rows, shooting, matching and erasing,
// the game loop with its timers and the end of a game, the saved game and the tutorial. It draws
// into the play screen's layout nodes through PlayHost.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/puzzle/GameLogicBase.h"
#include "Classes/puzzle/Piece.h"
#include "Classes/puzzle/rules/Board.h"
#include "Classes/puzzle/rules/CharTypeMap.h"
#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/puzzle/rules/TypeBag.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Label.h"

namespace DropPiece {

class GameLogic : public GameLogicBase {
  public:
    static constexpr int MAX_CELLS = 15;
    // Seconds between two runs of the repeat timer.
    static constexpr float REPEAT_TIMER_INTERVAL = 0.1f;
    // Key of the repeat timer on the play layer.
    static constexpr const char* REPEAT_TIMER_KEY = "PlayScene.onRepeatTimer";

    // --- The stage catalogue as the menus see it ------------------------------------------------
    static int getStageNo(int gameIndex, int stageIndex);
    static int getStageCount(int gameIndex);
    static int getAllStageCount();
    // A negative openLimit reads the mode's stored "dropPiece.maxStageIndex.%d" plus 1.
    static StageInfo getStageInfo(int gameIndex, int stageIndex, int openLimit);
    static std::vector<StageInfo> getStageInfos(int gameIndex);
    // The record of a stage number with its texts localised for this device.
    static GameConst::GameStage getLocalizedStage(int stageNo);

    GameLogic(PlayHost* scene, int gameIndex, int stageIndex);
    ~GameLogic() override;

    // --- The calling interface -----------------------------------------------------------------
    void setup() override;
    void start() override;
    void pause() override;
    void resume() override;
    void onTouchDown(const engine::Vec2& point) override;
    void onTouchMove(const engine::Vec2& point) override;
    void onTouchUp(const engine::Vec2& point) override;
    void onDebug() override;
    void onButton1() override;
    void save(engine::ValueMap& map) override;
    void updateScorePoint() override;
    std::string getHighScoreKey() override;
    void onRepeatTimer(float dt) override;
    void startRepeatTimer() override;
    void stopRepeatTimer() override;
    engine::Sprite* getTelopSprite() override;
    void updateGame(double now) override;
    void addScorePoint(int points, const std::string& digitImageFormat) override;
    engine::FiniteTimeAction* pieceEraseAction(Piece* piece, float duration) override;
    using GameLogicBase::calcScorePoint;
    engine::Node* getPlayArea() const override { return playArea.get(); }

    // --- Board and rising rows -----------------------------------------------------------------
    void addRow(bool force);
    void addRowsPP();
    Piece* createPieceWithCol(int col);
    int getPieceTypeFromChar(wchar_t c);
    int myTypeRandom();
    Piece* getRecyclePiece(bool forShooter);
    bool isExistFloatingPieces() const;
    int getPlayAreaPieceCount() const;
    int getFreeTopLines() const;
    void updateLinesWarning();
    void toWarning(bool on);
    void updateRows();
    void closeUp();
    void afterCloseUp();
    bool isNeedCloseUp() const;
    Piece* getUpperPieceAndRemoveWithRowCol(int row, int col);
    void addTiledBlock(engine::Node* parent, const std::string& image);
    engine::Vec2 getPointPiece(int row, int col) const;
    void updateZOrder(Piece* piece);

    // --- Shooting, matching and erasing ---------------------------------------------------------
    void shoot(int col);
    engine::Vec2 getShootPiecePoint() const { return getPointPiece(0, mShootPieceCol); }
    void moveChara();
    Piece* createShootPiece();
    void nextShootPiece();
    void toShootPointCatAnime(Piece* piece, const engine::Vec2& target, float duration);
    engine::FiniteTimeAction* dropAnime(float duration, const engine::Vec2& target);
    engine::Vector<Piece*> getSamePieceList(Piece* piece) const;
    int getPieceType(int row, int col) const;
    // The pieces the special `special` erases (trigger: the piece that landed on it, or null).
    // The colour change erases nothing and retypes its block.
    engine::Vector<Piece*> getBombPieces(Piece* special, Piece* trigger);
    engine::Vector<Piece*> getAroundPieceList(Piece* piece, int radius, int extraBelow) const;
    engine::Vector<Piece*> getLowPieceList(Piece* piece) const;
    void erasePiece(engine::Vector<Piece*>& pieces);
    engine::Vector<Piece*> getNoIcePieces() const;
    void clearRecycle(bool all);

    // --- Game loop, timers and the end of a game -------------------------------------------------
    void startPlay();
    int updateTimeAttackTime();
    // Points of an erase of n pieces: shot erases use scoreUnit x (n - 2), chains
    // chainScoreUnit x (n - 1); never less than one unit.
    int calcScorePoint(int n);
    void updateStar();
    void updateGameGauge();
    void updateBombPointGauge();
    bool isCleared() const;
    void gameOver(bool cleared, const std::string& reason);
    void gameOverTelop(const std::string& image, const std::function<void()>& onDone);
    void addPieceParticle(Piece* piece);

    // --- Own items -------------------------------------------------------------------------------
    void setupOwnItems();
    void onClickOwnPieceCheck(const engine::Vec2& point);
    void cancelOwnItem();
    // The item bar: the owned items offered in this game (bar order), their buttons and badges,
    // the one in the shooter (-1 for none), and whether the item store is answering a use or a
    // return now.
    const std::vector<GameUser::GameItem>& getOwnItems() const { return ownItems; }
    const engine::Vector<Piece*>& getOwnItemButtons() const { return ownItemButtons; }
    const engine::Vector<engine::Label*>& getOwnItemLabels() const { return ownItemLabels; }
    int getSelectedItem() const { return selectedItem; }
    int getPreviousShootType() const { return previousShootType; }
    bool isItemRequestRunning() const { return itemRequestRunning; }

    // --- Tutorial --------------------------------------------------------------------------------
    // Mirrors the tutorial pointer when it would reach past the right edge of the screen.
    void keepPointerOnScreen();
    void updateTutorial();

    // --- Inspection (tests and logs) -------------------------------------------------------------
    // The well as plain data.
    Rules::Board getBoardData() const;
    // The well as ASCII, one line per row (see Rules::dumpBoard).
    std::string dumpBoard() const;
    Piece* getBoardPiece(int row, int col) const;
    // The result handed over at the end of a game.
    GameResult makeGameResult(bool cleared, const std::string& reason) const;

    // --- Reading the game (the play screen, the simulator, tests) ------------------------------
    const GameConst::GameStage& getStage() const { return stage; }
    int getGameIndex() const { return gameIndex; }
    int getStageIndex() const { return stageIndex; }
    int getColumns() const { return columns; }
    int getRows() const { return rows; }
    // Ordinary piece types in play.
    int getNumType() const { return numType; }
    // Rows added so far, the starting rows included.
    int getAddRows() const { return addRows; }
    // Whole seconds left of a time limit.
    int getRemainSec() const { return remainSec; }
    int getStars() const { return stars; }
    // The shooter's piece, the waiting one (shown on button1) and the one in flight.
    Piece* getShootPiece() const { return shootPiece; }
    Piece* getNextShootPiece() const { return mNextShootPiece; }
    Piece* getFlyingPiece() const { return flyingPiece; }
    int getShootPieceCol() const { return mShootPieceCol; }
    // A shot is on its way to the well.
    bool isShotFlying() const { return isShooting; }
    // An erase, a settling or a chain is running.
    bool isBoardBusy() const { return isBusy; }
    // The cat is being dragged.
    bool isDraggingShooter() const { return isDragging; }
    int getAllEraseCount() const { return allEraseCount; }
    int getFeverEraseCount() const { return feverEraseCount; }
    int getContinueEraseCount() const { return continueEraseCount; }
    int getPointBomb() const { return pointBomb; }
    // Special pieces queued for the shooter, first next.
    const std::vector<int>& getNextShootTypes() const { return nextShootTypes; }
    double getStartTime() const { return startTime; }
    // When the last row rose (the clock of timed rows).
    double getLastAddTime() const { return lastAddTime; }
    int getTutorialStepIndex() const { return tutorialStepIndex; }
    engine::Sprite* getTutorialPointer() const { return tutorialPointer.get(); }
    // Pieces in play (well, shooter, waiting and flying) and the recycled ones.
    const engine::Vector<Piece*>& getUsePieceList() const { return usePieceList; }
    const engine::Vector<Piece*>& getRecyclePool() const { return recyclePool; }

    // --- Commands for tests, benchmarks and tools ------------------------------------------------
    // Empties the well and places pieces as `board` holds them (sleeping ones asleep).
    void placeBoard(const Rules::Board& board);
    // Replaces the stage's parameters for the rest of the game (tuning one rule in a test).
    void setStage(const GameConst::GameStage& newStage) { stage = newStage; }
    // Moves the rising-row bookkeeping: rows added so far and when the last one rose.
    void setRowProgress(int rowsAdded, double lastRowTime) {
        addRows = rowsAdded;
        lastAddTime = lastRowTime;
    }
    // Fills the bomb gauge to `count` erased pieces.
    void setFeverEraseCount(int count) { feverEraseCount = count; }
    // Holds the game as while a shot flies (true) or lets it go on (false).
    void setShotFlying(bool flying) { isShooting = flying; }

  private:
    // --- State ---------------------------------------------------------------------------------
    GameConst::GameStage stage;
    int gameIndex = 0;
    int stageIndex = 0;
    int columns = 8;
    int rows = 11;
    int numType = 4;
    Piece* board[MAX_CELLS][MAX_CELLS] = {};
    engine::Vector<Piece*> usePieceList;
    engine::Vector<Piece*> recyclePool;
    Rules::TypeBag typeBag;
    Rules::CharTypeMap charTypes;
    int boardRowIndex = 0;
    int addRows = 0;
    int pendingAddRow = 0;
    std::vector<int> nextPlayAreaBombs;
    int nextPlayAreaBombsIndex = 0;
    int nextIcesIndex = 0;
    float addTimeMinusSec = 0;
    bool isBusy = false;
    bool isChainErase = false;
    engine::Vector<Piece*> unsettledPieces;
    int shootCountAddRow = 0;
    double lastAddTime = 0;
    int remainSec = 0;

    // The shooter's piece, the one in flight and the waiting one shown on button1.
    Piece* shootPiece = nullptr;
    Piece* flyingPiece = nullptr;
    Piece* mNextShootPiece = nullptr;
    int mShootPieceCol = 0;
    bool isShooting = false;
    bool isDragging = false;
    engine::RefPtr<engine::LayerColor> ghostColumn;
    int shootSequenceIndex = 0;
    std::vector<int> nextShootTypes;
    int continueEraseCount = 0;
    int feverEraseCount = 0;
    int allEraseCount = 0;
    int pointBomb = 0;
    int selectedItem = -1;
    int previousShootType = Piece::PIECE_TYPE_NONE;

    double startTime = 0;
    double pausedAt = 0;
    double lastSpeedUpTime = 0;
    double lastMewTime = 0;
    bool isTimeWarning = false;
    int stars = 0;
    float bombGaugeWidth = 0;
    engine::Vector<engine::Sprite*> scoreDigitSprites;
    engine::Vector<engine::Sprite*> timeDigitSprites;
    // What the time digits show (the time attack's seconds change once a second, the timer ticks
    // ten times): the same value at the same place is not drawn again. -1: not known.
    int timeDigitsValue = -1;
    const engine::Node* timeDigitsParent = nullptr;
    engine::Vec2 timeDigitsCentre;

    std::vector<GameUser::GameItem> ownItems;
    engine::Vector<Piece*> ownItemButtons;
    engine::Vector<engine::Label*> ownItemLabels;
    bool itemRequestRunning = false;
    // Cleared when the rules go, so an item-store answer arriving later does nothing.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    static constexpr int ITEM_SPIN_TAG = 0x4954454d;
    void spinShooter(bool spinning);
    void setItemBadge(size_t index, int shown);

    int tutorialStepIndex = 0;
    engine::RefPtr<engine::Sprite> tutorialPointer;

    // The node the well is drawn into (playArea, or playArea35 on a short screen).
    engine::RefPtr<engine::Node> playArea;

    // Erased pieces still running their vanishing animation (on their way to the pool).
    engine::Vector<Piece*> vanishingPieces;
    bool tutorialFinished = false;

    void landPiece(Piece* piece, int landingRow, int col);
    void afterSettleAnimation(const std::vector<Piece*>& moved);
    void putToSleep(Piece* piece);
    void placeWaitingPiece(Piece* piece);
    void popSprite(engine::Node* node);
    bool isRestoredGame() const;
    void setupRestoredBoard(const engine::ValueMap& map);
    void setupFreshBoard();
    // The type that stands for "the colour" of a special with none: the first ordinary piece in
    // play, in the order pieces entered play.
    std::optional<int> fallbackType() const;
    bool isShooterOrWaiting(const Piece* piece) const {
        return piece == shootPiece || piece == mNextShootPiece || piece == flyingPiece;
    }
};

}  // namespace DropPiece
