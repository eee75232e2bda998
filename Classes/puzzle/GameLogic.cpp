// The drop-piece rules engine: construction for a stage, the stage catalogue as the menus see
// it, setting up the well (fresh or restored), rising rows and settling.
#include "Classes/puzzle/GameLogic.h"

#include <algorithm>
#include <cstdlib>

#include "Classes/puzzle/rules/BoardGeometry.h"
#include "Classes/puzzle/rules/BoardText.h"
#include "Classes/puzzle/rules/RisingRows.h"
#include "Classes/puzzle/rules/RowSchedule.h"
#include "Classes/puzzle/rules/Settling.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/puzzle/rules/StartingBoard.h"
#include "Classes/puzzle/rules/TypeBag.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/LayerColor.h"

namespace DropPiece {

namespace {

// The text source handed to the stage records, which look up each text by its key as a
// std::string.
std::string lookupText(const std::string& key) {
    return localizedString(key.c_str());
}

// Moves `node` under `parent` keeping where it shows on screen.
void moveKeepingScreenPosition(engine::Node* node, engine::Node* parent, int z) {
    // A null node or parent, or a node already under `parent`, is left alone, so callers can pass
    // the result of getMember without checking it.
    if (!node || !parent || node->getParent() == parent) return;
    // Detaching drops the old parent's reference, which may be the last one; this one keeps the
    // node alive until addChild takes its own.
    engine::RefPtr<engine::Node> keep(node);
    // The screen position has to be read before the node is detached, because the conversion goes
    // through the old parent. A node without a parent is taken to be in world coordinates already.
    engine::Vec2 world = node->getParent()
                             ? node->getParent()->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
    // Passing false keeps the node's actions and scheduled callbacks going through the move.
    node->removeFromParentAndCleanup(false);
    parent->addChild(node, z);
    node->setPosition(parent->convertToNodeSpace(world));
}

// Reaches the node and its direct children only, the same depth toWarning fades. `node` must not
// be null.
void setOpacityTree(engine::Node* node, uint8_t opacity) {
    node->setOpacity(opacity);
    for (engine::Node* child : node->getChildren()) child->setOpacity(opacity);
}

}  // namespace

// --- The stage catalogue -------------------------------------------------------------------------

int GameLogic::getStageNo(int gameIndex, int stageIndex) {
    return GameConst::getStageNo(gameIndex, stageIndex);
}

int GameLogic::getStageCount(int gameIndex) {
    return GameConst::getStageCount(gameIndex);
}

int GameLogic::getAllStageCount() {
    return GameConst::getAllStageCount();
}

GameConst::GameStage GameLogic::getLocalizedStage(int stageNo) {
    return GameConst::GameStage(stageNo, lookupText, MyHelpers::isUnder4InchDevice());
}

// openLimit is the number of stages open from index 0 up, not the last open index. A stored
// maximum of 2 gives a limit of 3, so stages 0, 1 and 2 are open and 3 is closed.
GameLogicBase::StageInfo GameLogic::getStageInfo(int gameIndex, int stageIndex, int openLimit) {
    if (openLimit < 0) {
        openLimit = MyUserDefault::getInstance()->getIntegerForKey(
                        MyHelpers::formatString("dropPiece.maxStageIndex.%d", gameIndex)) +
                    1;
    }
    const GameConst::GameStage stage = getLocalizedStage(getStageNo(gameIndex, stageIndex));
    StageInfo info;
    info.title = stage.title;
    info.description = stage.description;
    info.descriptionFontSize = stage.descriptionFontSize;
    info.gameId = Constant::GAME_ID_DROPPIECE;
    info.gameIndex = gameIndex;
    info.stageIndex = stageIndex;
    info.isOpen = stageIndex < openLimit;
    info.isTimeAttack = stage.timeLimitSec > 0;
    info.starScores = stage.starScores;
    info.highScoreKey = GameConst::getHighScoreKey(gameIndex, stageIndex);
    info.totalScoreKey = GameConst::getTotalScoreKey(gameIndex);
    info.isEmpty = false;
    return info;
}

// Passing -1 makes getStageInfo read the stored limit of this mode for each entry. A mode without
// stages gives an empty list.
std::vector<GameLogicBase::StageInfo> GameLogic::getStageInfos(int gameIndex) {
    std::vector<StageInfo> infos;
    for (int i = 0; i < getStageCount(gameIndex); ++i)
        infos.push_back(getStageInfo(gameIndex, i, -1));
    return infos;
}

// --- Construction
// ----------------------------------------------------------------------------------

GameLogic::GameLogic(PlayHost* scene, int gameIndex_, int stageIndex_)
    : GameLogicBase(scene), gameIndex(gameIndex_), stageIndex(stageIndex_) {
    telopDelay = 0.5f;
    // One clock reading serves all four times, so their intervals start from the same moment.
    const double now = MyHelpers::getCurrentTime();
    startTime = now;
    lastSpeedUpTime = now;
    lastMewTime = now;
    lastAddTime = now;
    selectedItem = -1;

    auto* frames = engine::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("playScene.plist");
    frames->addSpriteFramesWithFile("playScene2.plist");

    if (playScene) {
        playArea = playScene->getMember("playArea");
        // A short screen uses its own area if the layout has one; otherwise playArea stays in use.
        if (MyHelpers::isUnder4InchDevice()) {
            if (engine::Node* small = playScene->getMember("playArea35")) playArea = small;
        }
    }
    if (!playArea) engine::logError("GameLogic: the play layout has no playArea");

    if (stageIndex_ < 0) {
        engine::logError("GameLogic: stage index %d read as 0", stageIndex_);
        stageIndex_ = 0;
    }
    stage = GameConst::getStageForGame(gameIndex_, stageIndex_, lookupText,
                                       MyHelpers::isUnder4InchDevice());

    // Both sizes are held within the fixed board array, whose cells are indexed directly all over
    // this class.
    columns = std::clamp(stage.columns, 1, MAX_CELLS);
    // The well has one row more than the stage names: 10 stage rows give 11 here, and 15 or more
    // are cut to MAX_CELLS. The shooter's point is taken from row 0.
    rows = std::clamp(stage.rows + 1, 2, MAX_CELLS);
    numType = stage.numType;
    // Static, so it is shared by all pieces; it has to be set before setup creates the first one.
    Piece::pieceGroupNo = stage.pieceGroupNo;

    if (stage.timeLimitSec > 0) updateTimeAttackTime();
    if (playScene) addTiledBlock(playScene->getMember("blockWallParent"), "bg_common01_wall_block");
}

GameLogic::~GameLogic() {
    *mAlive = false;
    // Pieces outlive the engine in the scene graph; none of their pending steps may call back.
    for (Piece* piece : usePieceList) piece->stopAllActions();
    for (Piece* piece : recyclePool) piece->stopAllActions();
    for (Piece* piece : vanishingPieces) piece->stopAllActions();
    if (playScene) {
        // Delayed steps such as the chain check in closeUp capture `this` and wait on the play
        // layer, so they must end together with the repeat timer.
        if (engine::Node* layer = playScene->getPlayLayer()) {
            layer->unschedule(REPEAT_TIMER_KEY);
            layer->stopAllActions();
        }
    }
}

// --- Setup
// -------------------------------------------------------------------------------------------

bool GameLogic::isRestoredGame() const {
    return playScene && !playScene->getRestoreGame().empty();
}

void GameLogic::setup() {
    engine::Node* button1 = playScene ? playScene->getMember("button1") : nullptr;
    if (button1) button1->setVisible(true);

    // Cells are square and sized so the columns fill the area's width: 320 wide with 8 columns
    // gives 40. This comes before any piece is placed, because getPointPiece reads these static
    // sizes. Without a play area the size is 0.
    Piece::width = Piece::height = playArea ? playArea->getContentSize().width / columns : 0;

    // Stocks the pool with enough pieces for full starting rows. The types drawn here do not last,
    // since getRecyclePiece gives each piece a new type when it leaves the pool, and it creates
    // further pieces when the pool runs out.
    for (int i = 0; i < stage.initRows * columns; ++i) {
        if (Piece* piece = Piece::create(Rules::randomBoardType(numType)))
            recyclePool.pushBack(piece);
    }

    // Without a time limit the icon tells whether rows rise by the clock (endless) or not (relax).
    // A timed stage keeps the icon of the layout.
    if (stage.timeLimitSec == 0 && playScene) {
        if (auto* icon = playScene->member<engine::Sprite>("modeIcon")) {
            MyHelpers::replaceTexture(
                stage.addRowSec > 0 ? "drop_icon_mode_endless" : "drop_icon_mode_relax", icon);
        }
    }

    setupOwnItems();

    if (isRestoredGame()) {
        setupRestoredBoard(playScene->getRestoreGame());
    } else {
        setupFreshBoard();
    }

    updateBombPointGauge();
    if (playArea) {
        // Picks up pieces that no earlier step attached; those getRecyclePiece already added are
        // passed over.
        for (Piece* piece : usePieceList) {
            if (!piece->getParent()) playArea->addChild(piece);
        }
    }
    if (playScene) {
        // The z order grows with the well: 8 columns by 11 rows give 176.
        const int z = columns * rows * 2;
        moveKeepingScreenPosition(button1, playArea.get(), z);
        moveKeepingScreenPosition(playScene->getMember("gaugeArrow"), playArea.get(), z);

        if (engine::Node* alert = playScene->getMember("bgAlert")) {
            // Shown but fully transparent, because toWarning works by opacity alone and starts its
            // fade-in only from exactly 0.
            setOpacityTree(alert, 0);
            alert->setVisible(true);
        }
        if (engine::Node* back = playScene->getMember("gaugeBack")) back->setVisible(false);
        if (engine::Node* gauge = playScene->getMember("gauge")) {
            // Time attack has its own gauge colour, relax and the first endless stage share
            // another, and the remaining stages hide the gauge.
            if (gameIndex == GameConst::GAME_INDEX_TIME_ATTACK) {
                gauge->setColor(MyHelpers::color2Color3B(0xFFFBE461));
            } else if (gameIndex == GameConst::GAME_INDEX_RELAX ||
                       (gameIndex == GameConst::GAME_INDEX_ENDLESS && stageIndex == 0)) {
                gauge->setColor(MyHelpers::color2Color3B(0xFF75DB00));
            } else {
                gauge->setVisible(false);
            }
        }
    }
    remainSec = stage.timeLimitSec;
    updateGameGauge();
}

// Fills the starting rows from the topmost one down, left to right, and then loads the shooter.
// With 11 rows, 8 columns and 4 starting rows, k = 0 lands at row 7, column 0 and k = 31 at row
// 10, column 7.
void GameLogic::setupFreshBoard() {
    boardRowIndex = 0;
    const float windowHeight = engine::Director::getInstance()->getWinSize().height;
    for (int k = 0; k < stage.initRows * columns; ++k) {
        const int col = k % columns;
        const int row = rows - stage.initRows + k / columns;
        // If the stage starts with more rows than the well holds, the first ones get a negative
        // index and no pieces, yet addRowsPP still runs for them below.
        if (row >= 0 && row < rows) {
            // Null is a normal answer here: the stage text can leave a cell empty, and the board
            // entry then stays null.
            if (Piece* piece = createPieceWithCol(col)) {
                board[row][col] = piece;
                piece->row = row;
                piece->col = col;
                updateZOrder(piece);
                // The logical cell is final, but the piece is drawn one window height below it. A
                // restored board is drawn in place at once.
                piece->setPosition(getPointPiece(row, col) - engine::Vec2(0, windowHeight));
            }
        }
        // Runs once a row is complete, so that all its cells are read with the same boardRowIndex.
        // The row schedule may change numType here, and the next starting row is then drawn with
        // the new value.
        if (col == columns - 1) addRowsPP();
    }
    // The middle column, or the one right of the middle when the count is even: 4 of 0..7.
    mShootPieceCol = columns / 2;
    nextShootPiece();
}

namespace {
// Far above any real game, far below the int range the sums of a game are kept in.
constexpr int MAX_SAVED_COUNT = 100000000;
}  // namespace

// Rebuilds a game in a fixed order: the piece list and counters are read, bad values are mended,
// the pieces are put on the board, and the shooter is loaded last. The board array itself is not
// read from the save; it is derived from each piece's row and column.
void GameLogic::setupRestoredBoard(const engine::ValueMap& map) {
    auto intAt = [&map](const char* key) { return engine::valueAt(map, key).asInt(); };
    // Counts no game reaches are damage: read as 0, so the sums made from them cannot overflow.
    auto countAt = [&map](const char* key) {
        const int value = engine::valueAt(map, key).asInt();
        if (value < 0 || value > MAX_SAVED_COUNT) {
            engine::logError("savegame.pfile: %s %d outside 0..%d; read as 0", key, value,
                             MAX_SAVED_COUNT);
            return 0;
        }
        return value;
    };
    Piece::restorePieceVector(engine::valueAt(map, "usePieceList").asValueVector(), usePieceList);
    const double now = MyHelpers::getCurrentTime();
    continueEraseCount = countAt("continueEraseCount");
    pointBomb = countAt("pointBomb");
    shootCountAddRow = countAt("shootCountAddRow");
    numType = intAt("numType");
    addRows = countAt("addRows");
    feverEraseCount = countAt("feverEraseCount");
    allEraseCount = countAt("allEraseCount");
    // The save holds elapsed seconds instead of clock times. With 12 seconds saved, the last row
    // counts as having risen 12 seconds before now, so the time spent away does not bring a row
    // closer.
    lastAddTime = now - engine::valueAt(map, "addTime").asDouble();
    lastSpeedUpTime = now - engine::valueAt(map, "addTimeMinusTime").asDouble();
    addTimeMinusSec = engine::valueAt(map, "addTimeMinusSec").asFloat();
    nextPlayAreaBombsIndex = countAt("nextPlayAreaBombsIndex");
    nextIcesIndex = countAt("nextIcesIndex");
    mShootPieceCol = intAt("mShootPieceCol");

    // A saved game is data from disk: values that would break the well are logged and mended.
    // The stage never uses more types than its schedule reaches; more would only make a bag of
    // pieces too large to hold.
    int mostTypes = stage.numType;
    // A stage starting with 4 types whose schedule goes up to 6 accepts a saved value from 1 to 6;
    // a 7 falls back to 4.
    for (const auto& step : stage.numTypeSchedule) mostTypes = std::max(mostTypes, step.second);
    if (numType < 1 || numType > mostTypes) {
        engine::logError("savegame.pfile: numType %d read as the stage's %d", numType,
                         stage.numType);
        numType = stage.numType;
    }
    if (mShootPieceCol < 0 || mShootPieceCol >= columns) {
        engine::logError("savegame.pfile: mShootPieceCol %d outside the well", mShootPieceCol);
        // Moved to the nearest column: in a well of 8, a saved 9 becomes 7 and -2 becomes 0.
        mShootPieceCol = std::clamp(mShootPieceCol, 0, columns - 1);
    }

    // The index advances only when a piece is kept, because an erase shifts the next entry into
    // the current position.
    for (size_t i = 0; i < usePieceList.size();) {
        Piece* piece = usePieceList.at(i);
        // A negative row means the piece is not in the well. Such pieces are dropped; the types
        // for the shooter and the waiting place come from their own keys further down.
        if (piece->row < 0) {
            usePieceList.erase(i);
            continue;
        }
        // The board lookup comes last on purpose: it is reached only when row and column are
        // within range. Of two pieces saved on the same cell, the first in the list keeps it.
        if (piece->row >= rows || piece->col < 0 || piece->col >= columns ||
            board[piece->row][piece->col]) {
            engine::logError(
                "savegame.pfile: usePieceList entry %zu at row %d col %d is outside "
                "the well or on a taken cell; left out",
                i, piece->row, piece->col);
            usePieceList.erase(i);
            continue;
        }
        board[piece->row][piece->col] = piece;
        piece->touchable = true;
        // Drawn like every piece brought into play (scale, sleeping mark, special particle).
        piece->setScale(piece->getScaleX() * stage.pieceScale,
                        piece->getScaleY() * stage.pieceScale);
        // The piece is asleep already; the call is there to add the visible mark.
        if (piece->isAsleep()) putToSleep(piece);
        if (playArea && !piece->getParent()) playArea->addChild(piece);
        addPieceParticle(piece);
        piece->setPosition(getPointPiece(piece->row, piece->col));
        updateZOrder(piece);
        ++i;
    }

    // Loaded after the loop above, which would otherwise sort the shooter's pieces as if they were
    // saved board pieces.
    nextShootPiece();
    // If the key is missing, the freshly drawn type stays.
    if (map.count("shootPieceType") && shootPiece) {
        shootPiece->changeType(intAt("shootPieceType"));
        addPieceParticle(shootPiece);
    }
    if (map.count("nextShootPieceType") && mNextShootPiece) {
        mNextShootPiece->changeType(intAt("nextShootPieceType"));
        addPieceParticle(mNextShootPiece);
    }
    // The stars follow the restored score, so a game that ends at once records them.
    stars = 0;
    // Takes the highest threshold reached. With scores of 1000, 2000 and 3000 and a score of 2500,
    // 3 fails and 2 holds, giving two stars. The size test comes first so that a shorter list is
    // not read past its end.
    for (int i = 3; i >= 1; --i) {
        if (static_cast<size_t>(i) <= stage.starScores.size() &&
            scorePoint >= stage.starScores[static_cast<size_t>(i - 1)]) {
            stars = i;
            break;
        }
    }
    updateStar();
}

// --- Pieces
// ------------------------------------------------------------------------------------------

Piece* GameLogic::createPieceWithCol(int col) {
    const Rules::BoardChar c = Rules::getStartingBoardChar(stage, boardRowIndex, col);
    switch (c.kind) {
        case Rules::BoardCharKind::NO_PIECE:
            return nullptr;
        case Rules::BoardCharKind::RANDOM:
            return getRecyclePiece(false);
        case Rules::BoardCharKind::MAPPED:
            break;
    }
    Piece* piece = getRecyclePiece(false);
    if (piece) {
        // Replaces the random type getRecyclePiece has just drawn, which is why the particle is
        // applied a second time.
        piece->changeType(getPieceTypeFromChar(c.c));
        addPieceParticle(piece);
    }
    return piece;
}

int GameLogic::getPieceTypeFromChar(wchar_t c) {
    // Maps with the stage's own type count, not the current numType, so rows that raise numType do
    // not alter the number passed here.
    return charTypes.getPieceTypeFromChar(c, stage.numType);
}

int GameLogic::myTypeRandom() {
    // Draws from a bag, unlike board pieces, which come from Rules::randomBoardType. addRowsPP
    // empties the bag when the number of types changes.
    return typeBag.draw(numType);
}

// Moves a piece from the pool to usePieceList, creating one if the pool is empty, and returns it
// with a new type. The caller must set row, column, position and board entry; the list holds the
// reference. Null is returned only when creation fails.
Piece* GameLogic::getRecyclePiece(bool forShooter) {
    if (recyclePool.empty()) {
        Piece* fresh = Piece::create(0);
        if (!fresh) return nullptr;
        recyclePool.pushBack(fresh);
    }
    // Holds the piece between leaving the pool and joining usePieceList, when neither container
    // has a reference to it.
    engine::RefPtr<Piece> piece(recyclePool.front());
    // Actions left from its former use must end, since closeUp takes any running action as a sign
    // that the piece is moving.
    piece->stopAllActions();
    piece->resetAtRecycle();
    recyclePool.erase(static_cast<size_t>(0));
    // A piece last shown under another node is detached so it can join the play area; one already
    // there stays attached.
    if (piece->getParent() && piece->getParent() != playArea.get()) piece->removeFromParent();
    if (playArea && !piece->getParent()) playArea->addChild(piece.get());
    int type;
    if (forShooter) {
        // Queued special pieces go first and are used up in order; the bag is drawn from only when
        // the queue is empty.
        if (!nextShootTypes.empty()) {
            type = nextShootTypes.front();
            nextShootTypes.erase(nextShootTypes.begin());
        } else {
            type = myTypeRandom();
        }
    } else {
        type = Rules::randomBoardType(numType);
        piece->touchable = false;
    }
    piece->changeType(type);
    piece->setScale(piece->getScaleX() * stage.pieceScale, piece->getScaleY() * stage.pieceScale);
    usePieceList.pushBack(piece.get());
    addPieceParticle(piece.get());
    return piece.get();
}

void GameLogic::putToSleep(Piece* piece) {
    piece->type2 = Rules::PIECE_TYPE2_ASLEEP;
    // The mark is a child of the piece, so it moves with it. The piece counts as asleep even if
    // the image cannot be created.
    if (engine::Sprite* mark = MyHelpers::createSprite("block20_sleeping")) {
        mark->setAnchorPoint(engine::Vec2(0, 0));
        piece->addChild(mark);
    }
}

// --- The board as data
// -----------------------------------------------------------------------------

Rules::Board GameLogic::getBoardData() const {
    // A copy holding only types and sleep states: the rules can work on it without touching the
    // pieces.
    Rules::Board data(columns, rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (const Piece* piece = board[r][c]) data.set(r, c, piece->type, piece->type2);
        }
    }
    return data;
}

std::string GameLogic::dumpBoard() const {
    return Rules::dumpBoard(getBoardData());
}

void GameLogic::placeBoard(const Rules::Board& data) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Only pieces in board cells are cleared, so those in the shooter or waiting stay.
            // They are released, not returned to the pool, and the cell is nulled first so it
            // never points to a freed piece.
            if (Piece* piece = board[r][c]) {
                board[r][c] = nullptr;
                piece->removeFromParent();
                usePieceList.eraseObject(piece);
            }
        }
    }
    // The data is aligned to the top left, and whatever exceeds the well is ignored: of 12 data
    // rows in a well of 11, row 11 is dropped.
    const int lastRow = std::min(rows, data.rows());
    const int lastCol = std::min(columns, data.columns());
    for (int r = 0; r < lastRow; ++r) {
        for (int c = 0; c < lastCol; ++c) {
            const Rules::Slot& slot = data.at(r, c);
            if (slot.isEmpty()) continue;
            Piece* piece = getRecyclePiece(false);
            piece->changeType(slot.type);
            if (slot.isAsleep()) piece->type2 = 1;
            piece->row = r;
            piece->col = c;
            piece->setPosition(getPointPiece(r, c));
            updateZOrder(piece);
            board[r][c] = piece;
        }
    }
}

Piece* GameLogic::getBoardPiece(int row, int col) const {
    // Out-of-range cells answer null like empty ones, so neighbours can be probed without checking
    // the edges.
    if (row < 0 || row >= rows || col < 0 || col >= columns) return nullptr;
    return board[row][col];
}

int GameLogic::getPieceType(int row, int col) const {
    const Piece* piece = getBoardPiece(row, col);
    return piece ? piece->type : Piece::PIECE_TYPE_NONE;
}

bool GameLogic::isExistFloatingPieces() const {
    return Rules::isExistFloatingPieces(getBoardData());
}

bool GameLogic::isNeedCloseUp() const {
    return Rules::isNeedCloseUp(getBoardData());
}

int GameLogic::getPlayAreaPieceCount() const {
    int count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) count += board[r][c] ? 1 : 0;
    }
    return count;
}

int GameLogic::getFreeTopLines() const {
    // Row 0 is not counted as free: with the highest piece in row 4 the result is 3, and with one
    // in row 0 it is -1. An empty well gives `rows`. Pieces with a negative row are outside the
    // well and skipped.
    int top = rows + 1;
    for (const Piece* piece : usePieceList) {
        if (piece->row >= 0) top = std::min(top, piece->row);
    }
    return top - 1;
}

engine::Vec2 GameLogic::getPointPiece(int row, int col) const {
    // `row` may equal `rows`: addRow uses that point, one cell below the bottom, as the start for
    // new pieces.
    return Rules::getPointPiece(row, col, Piece::width, Piece::height, rows);
}

void GameLogic::updateZOrder(Piece* piece) {
    // Derived from row and col, so it has to be called again after either changes.
    piece->setLocalZOrder(Rules::getPieceZOrder(piece->row, piece->col, columns, rows));
}

void GameLogic::addTiledBlock(engine::Node* parent, const std::string& image) {
    if (!parent) return;
    const engine::Size area = parent->getContentSize();
    float y = 0;
    for (int line = 0; y < area.height; ++line) {
        float x = 0;
        if (line >= 2 && line % 2 == 0) x = -1;  // marks a shifted row, set once the tile is known
        float tileHeight = 0;
        bool first = true;
        // `first` guarantees one tile per line even in an area without width, because the tile's
        // height is needed to advance y.
        while (x < area.width || first) {
            engine::Sprite* tile = MyHelpers::createSprite(image);
            if (!tile) return;
            const engine::Size size = tile->getContentSize();
            // Tiles advance by their size minus 1, so a size of 1 would never move on and the
            // loops would not end.
            if (size.width <= 1 || size.height <= 1) return;
            if (first) {
                // A shifted line starts half a tile outside the left edge: -20 for a tile 40 wide.
                if (x < 0) x = -size.width / 2;
                first = false;
            }
            tileHeight = size.height;
            tile->setAnchorPoint(engine::Vec2(0, 0));
            tile->setPosition(x, y);
            parent->addChild(tile);
            // Neighbours overlap by one unit: tiles 40 wide stand at 0, 39 and 78.
            x += size.width - 1;
        }
        y += tileHeight - 1;
    }
}

// --- Rising rows
// ------------------------------------------------------------------------------------

void GameLogic::addRowsPP() {
    // The schedule works on a plain record of the counters, from which the new values are then
    // taken over.
    Rules::RowProgress progress{addRows,       boardRowIndex,    numType, nextPlayAreaBombsIndex,
                                nextIcesIndex, nextPlayAreaBombs};
    const bool typesChanged = Rules::addRowsPP(stage, progress);
    addRows = progress.addRows;
    boardRowIndex = progress.boardRowIndex;
    numType = progress.numType;
    nextPlayAreaBombsIndex = progress.nextPlayAreaBombsIndex;
    nextPlayAreaBombs = progress.nextPlayAreaBombs;
    // The bag was filled for the old number of types; once emptied, the next draw uses the new
    // one.
    if (typesChanged) typeBag.clear();
    updateRows();
}

void GameLogic::updateRows() {
    // With a time limit this place on the screen shows seconds, so rows are written only when
    // there is none.
    if (stage.timeLimitSec != 0 || !playScene) return;
    engine::Node* parent = playScene->getMember("timeParent");
    if (!parent) return;
    const engine::Size size = parent->getContentSize();
    // Only risen rows are shown: 10 rows with 4 starting ones give 6. While the starting rows are
    // still being counted, the difference is below zero and shows as 0.
    MyHelpers::applyNumberAndInitCenter(parent, engine::Vec2(size.width / 2, size.height / 2), 3,
                                        timeDigitSprites, std::max(0, addRows - stage.initRows),
                                        "drop_num_lv_%d");
    timeDigitsValue = -1;  // the digits show rows now
}

// Raises the well by one row. An unforced call made during a rise is only counted and carried out
// afterwards; `force` is how that later call gets past the queue check.
void GameLogic::addRow(bool force) {
    if (!isPlaying) return;
    // Shifting rows under pieces still in the air would mix up their cells, so the call repeats
    // every 0.1 seconds until nothing floats or play ends.
    if (isExistFloatingPieces()) {
        playScene->runActionDelayed(engine::CallFunc::create([this, force] { addRow(force); }),
                                    0.1f);
        return;
    }
    pendingAddRow += 1;
    if (pendingAddRow > 1 && !force) return;

    addRowsPP();
    updateGameGauge();

    // Going from the top down, each piece moves into a cell that has already been vacated. The
    // danger rows come first as well, so a lost game is noticed before any piece has moved.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            Piece* piece = board[r][c];
            if (!piece) continue;
            if (r < Rules::DANGER_ROWS) {
                gameOver(isCleared(), "failed");
                return;
            }
            board[r - 1][c] = piece;
            board[r][c] = nullptr;
            piece->row = r - 1;
            updateZOrder(piece);
            // A fall in progress would pull against the slide started below; that slide takes over
            // from wherever the piece is now.
            piece->stopAllActions();
        }
    }

    Rules::RowProgress progress{addRows,       boardRowIndex,    numType, nextPlayAreaBombsIndex,
                                nextIcesIndex, nextPlayAreaBombs};
    const int special = Rules::takeRowSpecial(progress);
    nextPlayAreaBombs = progress.nextPlayAreaBombs;
    // -1 matches no column, so the row then gets no special piece.
    const int specialCol =
        special != Piece::PIECE_TYPE_NONE ? static_cast<int>(engine::nextRandom() % columns) : -1;
    const int sleeping = Rules::takeSleepingCount(stage, progress, scorePoint);
    nextIcesIndex = progress.nextIcesIndex;

    const int bottom = rows - 1;
    for (int c = 0; c < columns; ++c) {
        Piece* piece = getRecyclePiece(false);
        if (!piece) continue;
        board[bottom][c] = piece;
        piece->row = bottom;
        piece->col = c;
        updateZOrder(piece);
        // The piece belongs to the bottom row already but is drawn one cell lower, so the shared
        // slide below brings it in with the rest.
        piece->setPosition(getPointPiece(rows, c));
        if (c == specialCol) {
            piece->changeType(special);
            addPieceParticle(piece);
        }
    }

    if (sleeping > 0) {
        // Types are collected after the special piece is placed, so the choice of sleeping columns
        // takes it into account. Missing pieces count as PIECE_TYPE_NONE.
        std::vector<int> rowTypes(static_cast<size_t>(columns), Piece::PIECE_TYPE_NONE);
        for (int c = 0; c < columns; ++c) {
            if (board[bottom][c]) rowTypes[static_cast<size_t>(c)] = board[bottom][c]->type;
        }
        const int startCol = static_cast<int>(engine::nextRandom() % columns);
        for (int c : Rules::getSleepingColumns(rowTypes, sleeping, startCol)) {
            if (Piece* piece = board[bottom][c]) putToSleep(piece);
        }
    }

    for (Piece* piece : usePieceList) {
        // Shooter, waiting and flying pieces are in the same list but must not be moved to a cell
        // of the well.
        if (isShooterOrWaiting(piece) || piece->row < 0) continue;
        piece->runAction(engine::MoveTo::create(0.2f, getPointPiece(piece->row, piece->col)));
    }
    updateLinesWarning();

    playScene->runActionDelayed(engine::CallFunc::create([this] {
                                    if (!isPlaying) return;
                                    // Runs just after the 0.2 second slide. If two more rows were
                                    // asked for meanwhile, the count is 3: it drops to 2, then to
                                    // 1, and the forced call raises it to 2 again. The next round
                                    // goes through 1 and 0 back to 1, and the last one ends at 0,
                                    // three rows in all.
                                    pendingAddRow -= 1;
                                    if (pendingAddRow > 0) {
                                        pendingAddRow -= 1;
                                        addRow(true);
                                    }
                                }),
                                0.21f);

    // The starting rows count towards the goal: a goal of 30 with 4 of them is met after 26 rises.
    // The delay lets the slide finish first.
    if (stage.goalRows >= 1 && addRows >= stage.goalRows && !stage.continueAfterGoal) {
        playScene->runActionDelayed(
            engine::CallFunc::create([this] { gameOver(true, "complete"); }), 0.3f);
    }
}

void GameLogic::updateLinesWarning() {
    toWarning(Rules::isLinesWarning(getFreeTopLines(), stage.warningLines));
}

void GameLogic::toWarning(bool on) {
    engine::Node* alert = playScene ? playScene->getMember("bgAlert") : nullptr;
    if (!alert) return;
    auto fadeTree = [alert](bool in) {
        // Builds a new action on each call, because one action object cannot run on several nodes.
        auto fade = [in]() -> engine::FiniteTimeAction* {
            return in ? static_cast<engine::FiniteTimeAction*>(engine::FadeIn::create(0.3f))
                      : engine::FadeOut::create(0.3f);
        };
        alert->runAction(fade());
        for (engine::Node* child : alert->getChildren()) child->runAction(fade());
    };
    if (on) {
        // Fades start only from fully hidden or fully shown, so repeated calls during a fade do
        // not pile up. While the time warning is on, the rows cannot switch the alert off.
        if (alert->getOpacity() == 0) fadeTree(true);
    } else if (!isTimeWarning && alert->getOpacity() == 255) {
        fadeTree(false);
    }
}

// --- Settling
// ----------------------------------------------------------------------------------------

Piece* GameLogic::getUpperPieceAndRemoveWithRowCol(int row, int col) {
    // Searches upwards from the cell above and passes over pieces still moving. The piece found
    // leaves the board but keeps its old row, so the caller has to give it a new cell.
    for (int r = row - 1; r >= 0; --r) {
        Piece* piece = board[r][col];
        if (piece && piece->getNumberOfRunningActions() == 0) {
            board[r][col] = nullptr;
            return piece;
        }
    }
    return nullptr;
}

void GameLogic::closeUp() {
    if (!isPlaying) return;
    isChainErase = true;
    isBusy = true;

    Rules::Board data = getBoardData();
    // Pieces with a running action are reported to the settling rules as moving, next to the board
    // they are to settle.
    Rules::CellMask moving;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (board[r][c] && board[r][c]->getNumberOfRunningActions() > 0) moving.set(r, c);
        }
    }
    const std::vector<Rules::Fall> falls = Rules::settleBoard(data, moving);

    std::vector<engine::Node*> nodes;
    std::vector<Piece*> moved;
    std::vector<engine::Vec2> targets;
    std::vector<float> durations;
    for (const Rules::Fall& fall : falls) {
        Piece* piece = board[fall.from.row][fall.from.col];
        if (!piece) continue;
        board[fall.from.row][fall.from.col] = nullptr;
        // Put exactly on its starting cell, so the fall begins on the grid even if an action was
        // stopped halfway.
        piece->setPosition(getPointPiece(fall.from.row, fall.from.col));
        board[fall.to.row][fall.to.col] = piece;
        // Only the row is updated, because a fall stays within its column.
        piece->row = fall.to.row;
        updateZOrder(piece);
        unsettledPieces.eraseObject(piece);
        nodes.push_back(piece);
        moved.push_back(piece);
        targets.push_back(getPointPiece(fall.to.row, fall.to.col));
        durations.push_back(fall.seconds);
    }

    if (moved.empty()) {
        isBusy = false;
        // Nothing fell. If the well still has gaps to close, another attempt follows shortly;
        // otherwise the settling is finished.
        if (isNeedCloseUp()) {
            playScene->runActionDelayed(engine::CallFunc::create([this] { closeUp(); }), 0.05f);
        } else {
            afterCloseUp();
        }
        return;
    }
    // The chain check waits for the slowest fall on the play layer rather than on a falling
    // piece: a row rising meanwhile stops the pieces' actions, and the check must still run.
    playScene->runActionMoveAnimeWithImtesPointsDurations(nodes, targets, durations, nullptr, 1);
    const float longest = *std::max_element(durations.begin(), durations.end());
    // These references travel with the callback, so the pieces still exist when it runs, even if
    // they have left the other lists by then.
    engine::Vector<Piece*> keep;
    for (Piece* piece : moved) keep.pushBack(piece);
    playScene->runActionDelayed(engine::CallFunc::create([this, keep] {
                                    std::vector<Piece*> pieces(keep.begin(), keep.end());
                                    afterSettleAnimation(pieces);
                                }),
                                longest);
}

void GameLogic::afterCloseUp() {
    // Shots beyond the quota carry over: with 5 per row and 6 counted, 1 remains. The timed-row
    // clock restarts too, so a row earned by shots also postpones the next timed one.
    if (stage.dropsPerRow > 0 && shootCountAddRow >= stage.dropsPerRow) {
        lastAddTime = MyHelpers::getCurrentTime();
        shootCountAddRow -= stage.dropsPerRow;
        addRow(false);
    }
    if (stage.goalErase > 0 && allEraseCount >= stage.goalErase) gameOver(true, "complete");
    updateLinesWarning();
}

}  // namespace DropPiece
