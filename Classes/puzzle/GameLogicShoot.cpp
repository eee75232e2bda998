// The player's move: aiming, the shot and its landing, groups and special pieces, the erase with
// its awards, the chain after settling, and the shooter's next pieces.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/BombArea.h"
#include "Classes/puzzle/rules/EraseAwards.h"
#include "Classes/puzzle/rules/EraseList.h"
#include "Classes/puzzle/rules/Landing.h"
#include "Classes/puzzle/rules/PieceGroups.h"
#include "Classes/puzzle/rules/ScoreRules.h"
#include "Classes/puzzle/rules/StartingBoard.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/LayerColor.h"

namespace DropPiece {

namespace {

constexpr const char* SCORE_DIGITS = "drop_num_score_%d";

}  // namespace

// --- Aiming
// ----------------------------------------------------------------------------------------

void GameLogic::onTouchDown(const engine::Vec2& point) {
    // The touch is tested in a fixed order: on the chara it starts a drag, below the play area it
    // goes to onClickOwnPieceCheck, and anywhere else it fires at once into the touched column. A
    // drag fires later, in onTouchUp.
    if (!isPlaying || !playArea) return;
    isDragging = false;
    engine::Node* chara = playScene->getMember("chara");
    // The bounding box is measured in the parent's space, so the touch point is converted to that
    // space before the test.
    if (chara && chara->getParent() &&
        chara->getBoundingBox().containsPoint(chara->getParent()->convertToNodeSpace(point))) {
        isDragging = true;
        return;
    }
    engine::Node* areaParent = playArea->getParent();
    const engine::Vec2 inParent = areaParent ? areaParent->convertToNodeSpace(point) : point;
    // The y axis points up, so a value under the box's minimum lies below the board.
    if (inParent.y < playArea->getBoundingBox().getMinY()) {
        onClickOwnPieceCheck(point);
        return;
    }
    shoot(Rules::getColumnAt(playArea->convertToNodeSpace(point).x, Piece::width, columns));
}

void GameLogic::onTouchMove(const engine::Vec2& point) {
    if (!isPlaying || !isDragging || !playArea) return;
    // A drag just stores the column and moves the shooter and chara to match. No shot is fired
    // until the finger lifts.
    mShootPieceCol =
        Rules::getColumnAt(playArea->convertToNodeSpace(point).x, Piece::width, columns);
    if (shootPiece) shootPiece->setPosition(getShootPiecePoint());
    moveChara();
}

void GameLogic::onTouchUp(const engine::Vec2&) {
    // Pressing and releasing the chara without moving fires into the column stored last. The drag
    // flag stays set here and is cleared by the next onTouchDown.
    if (isPlaying && isDragging) shoot(mShootPieceCol);
}

void GameLogic::moveChara() {
    if (!playArea) return;
    const engine::Vec2 shooter = getShootPiecePoint();
    if (engine::Node* chara = playScene->getMember("chara")) {
        // The shooter's point is in playArea coordinates while the chara may have another parent,
        // so the point passes through world space to reach the chara's own space.
        const engine::Vec2 world = playArea->convertToWorldSpace(shooter);
        chara->setPosition(chara->getParent() ? chara->getParent()->convertToNodeSpace(world)
                                              : world);
    }
    if (!GameOptions::getInstance()->ghost) return;
    // The ghost column is built on the first call that finds the option on, then kept and just
    // moved by later calls.
    if (!ghostColumn) {
        const float height = static_cast<float>(
            static_cast<int>(playArea->getBoundingBox().size.height + Piece::height));
        ghostColumn =
            engine::LayerColor::create(MyHelpers::color2Color4B(0x66666677), Piece::width, height);
        // The anchor has to count for positioning here: with it at the top centre, the strip hangs
        // down from the point set below.
        ghostColumn->setIgnoreAnchorPointForPosition(false);
        ghostColumn->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        playArea->addChild(ghostColumn.get(), -1);
    }
    ghostColumn->setPosition(shooter - engine::Vec2(0, Piece::height));
}

// --- The shot
// ----------------------------------------------------------------------------------------

engine::FiniteTimeAction* GameLogic::dropAnime(float duration, const engine::Vec2& target) {
    // The arc is a single jump whose height is given in pieces: a stage.jumpHeight of 2 rises two
    // piece heights.
    return engine::JumpTo::create(duration, target, stage.jumpHeight * Piece::height, 1);
}

void GameLogic::shoot(int col) {
    // isShooting stays set from here until landPiece clears it, so a second shot cannot start in
    // mid-flight. isBusy is not tested, so a shot may be fired while an earlier erase is still
    // closing up.
    if (!shootPiece || isShooting) return;
    selectedItem = -1;
    mShootPieceCol = col;
    moveChara();

    const int landingRow = Rules::getLandingRow(getBoardData(), col);
    // Rows count down from the top, and row 0 does not count as room for a shot. A column that
    // offers nothing lower ends the game before the piece leaves the shooter.
    if (landingRow <= 0) {
        gameOver(isCleared(), "failed");
        return;
    }
    Piece* piece = shootPiece;
    // The piece may still be sliding in from the waiting place. That slide must stop, or it would
    // pull against the jump started below.
    piece->stopAllActions();
    piece->row = landingRow;
    piece->col = col;
    updateZOrder(piece);
    // From here the piece is tracked as flyingPiece and the shooter is empty. Its board cell is
    // not filled until landPiece, although row and col already name the target.
    flyingPiece = piece;
    shootPiece = nullptr;
    isShooting = true;
    // The callback captures this reference, which keeps the piece alive until it lands even if the
    // lists holding it are emptied during the flight.
    engine::RefPtr<Piece> keep(piece);
    // Flight time grows with the distance at 0.03 seconds a row, so a landing in row 10 takes 0.3
    // seconds.
    piece->runAction(engine::Sequence::create(
        dropAnime(0.03f * static_cast<float>(landingRow), getPointPiece(landingRow, col)),
        engine::CallFunc::create(
            [this, keep, landingRow, col] { landPiece(keep.get(), landingRow, col); })));
}

void GameLogic::landPiece(Piece* piece, int landingRow, int col) {
    // The shooter is refilled and the shot state cleared before any early return below, so each
    // outcome of the landing leaves them consistent.
    nextShootPiece();
    isShooting = false;
    flyingPiece = nullptr;
    shootCountAddRow += 1;

    // The cell is worked out again from the current board, since an erase or its settling can have
    // changed the column during the flight. No value means that no cell is left, and the game ends
    // without the piece entering the board.
    const std::optional<int> row = Rules::getLandingCellRow(getBoardData(), landingRow, col);
    if (!row) {
        gameOver(isCleared(), "failed");
        return;
    }
    if (*row != landingRow) piece->setPosition(getPointPiece(*row, col));
    // The board cell and the piece's own row and col must agree: erasePiece and
    // afterSettleAnimation treat a piece as on the board only when its cell points back to it.
    board[*row][col] = piece;
    piece->row = *row;
    piece->col = col;
    updateZOrder(piece);
    // A shot that lands after the game has ended stays where it fell and scores nothing.
    if (!isPlaying) return;

    const std::optional<int> fallback = fallbackType();
    Rules::Board data = getBoardData();
    const Rules::BombEffect effect =
        Rules::getLandingErase(data, Rules::Cell{*row, col}, numType, fallback);
    // Type changes are applied before the erase list is built, so erasePiece sees the new types
    // when it looks for special pieces and sleepers. Clearing type2 and the children removes the
    // old state along with its decoration.
    for (const Rules::Retype& retype : effect.retyped) {
        if (Piece* p = board[retype.cell.row][retype.cell.col]) {
            p->changeType(retype.type);
            p->type2 = 0;
            p->removeAllChildren();
        }
    }
    engine::Vector<Piece*> erase;
    for (const Rules::Cell& cell : effect.erase) {
        if (Piece* p = board[cell.row][cell.col]) erase.pushBack(p);
    }
    // continueEraseCount is a streak of shots that erased something. It is raised before
    // erasePiece, which compares it with the stage's limit, so the current shot counts. A miss
    // resets it and still calls closeUp to settle the board.
    if (erase.empty()) {
        continueEraseCount = 0;
        closeUp();
    } else {
        continueEraseCount += 1;
        isChainErase = false;
        erasePiece(erase);
        updateTutorial();
    }
}

std::optional<int> GameLogic::fallbackType() const {
    // The first piece in play with an ordinary, non-negative type wins, leaving out the shooter
    // and waiting pieces. With none, the rules get an empty value and must cope without a
    // fallback.
    for (Piece* p : usePieceList) {
        if (!isShooterOrWaiting(p) && p->type >= 0) return p->type;
    }
    return std::nullopt;
}

// --- Groups and special pieces
// ----------------------------------------------------------------------

engine::Vector<Piece*> GameLogic::getSamePieceList(Piece* piece) const {
    engine::Vector<Piece*> group;
    // The shooter and waiting pieces carry row -1, which would index outside the board, so they
    // yield an empty group.
    if (!piece || piece->row < 0) return group;
    for (const Rules::Cell& cell :
         Rules::getSamePieceList(getBoardData(), Rules::Cell{piece->row, piece->col})) {
        if (Piece* p = board[cell.row][cell.col]) group.pushBack(p);
    }
    return group;
}

engine::Vector<Piece*> GameLogic::getBombPieces(Piece* special, Piece* trigger) {
    engine::Vector<Piece*> pieces;
    if (!special || special->row < 0) return pieces;
    const std::optional<int> fallback = fallbackType();
    Rules::Board data = getBoardData();
    // A null trigger is passed on as an empty value, which keeps it distinct from a trigger of
    // type 0.
    std::optional<int> triggerType;
    if (trigger) triggerType = trigger->type;
    const Rules::BombEffect effect = Rules::getBombPieces(
        data, Rules::Cell{special->row, special->col}, numType, triggerType, fallback);
    // These changes reach the real pieces at once, so calling this method alters the board's types
    // even if the caller does not erase the returned pieces.
    for (const Rules::Retype& retype : effect.retyped) {
        if (Piece* p = board[retype.cell.row][retype.cell.col]) {
            p->changeType(retype.type);
            p->type2 = 0;
            p->removeAllChildren();
        }
    }
    for (const Rules::Cell& cell : effect.erase) {
        if (Piece* p = board[cell.row][cell.col]) pieces.pushBack(p);
    }
    return pieces;
}

engine::Vector<Piece*> GameLogic::getAroundPieceList(Piece* piece, int radius,
                                                     int extraBelow) const {
    engine::Vector<Piece*> pieces;
    if (!piece || piece->row < 0) return pieces;
    for (const Rules::Cell& cell : Rules::getAroundPieceList(
             getBoardData(), Rules::Cell{piece->row, piece->col}, radius, extraBelow)) {
        if (Piece* p = board[cell.row][cell.col]) pieces.pushBack(p);
    }
    return pieces;
}

engine::Vector<Piece*> GameLogic::getLowPieceList(Piece* piece) const {
    engine::Vector<Piece*> pieces;
    if (!piece || piece->row < 0) return pieces;
    for (const Rules::Cell& cell :
         Rules::getLowPieceList(getBoardData(), Rules::Cell{piece->row, piece->col})) {
        if (Piece* p = board[cell.row][cell.col]) pieces.pushBack(p);
    }
    return pieces;
}

engine::Vector<Piece*> GameLogic::getNoIcePieces() const {
    engine::Vector<Piece*> pieces;
    for (Piece* piece : usePieceList) {
        // A running action means the piece is still moving or animating, so it is left out along
        // with the sleepers.
        if (piece->type2 != Rules::PIECE_TYPE2_ASLEEP && piece->getNumberOfRunningActions() == 0) {
            pieces.pushBack(piece);
        }
    }
    return pieces;
}

// --- The erase
// ---------------------------------------------------------------------------------------

engine::FiniteTimeAction* GameLogic::pieceEraseAction(Piece* piece, float duration) {
    // Special pieces use the base class's animation. The others drop to the bottom row's height
    // and then slide out past the left edge.
    if (Piece::isSpecial(piece->type)) return GameLogicBase::pieceEraseAction(piece, duration);
    piece->stopAllActions();
    const float bottomY = getPointPiece(rows - 1, 0).y;
    // The whole path takes 1.5 times the given duration, split 20 to 80. For the 0.2 seconds
    // passed by erasePiece that is 0.06 down and 0.24 sideways, 0.3 in total.
    return engine::Sequence::create(
        engine::MoveTo::create(duration * 1.5f * 0.2f,
                               engine::Vec2(piece->getPositionX(), bottomY)),
        engine::MoveTo::create(duration * 1.5f * 0.8f, engine::Vec2(-Piece::width, bottomY)));
}

void GameLogic::erasePiece(engine::Vector<Piece*>& pieces) {
    // The centre is taken while the sleepers are still in the list, so they help decide where the
    // score and the big burst appear.
    const engine::Rect bounds = calcBounds(pieces);
    const engine::Vec2 centre(bounds.getMidX(), bounds.getMidY());
    scorePointAnimePos = playArea ? playArea->convertToWorldSpace(centre) : centre;

    engine::Vector<Piece*> woken;
    // A sleeping piece is woken instead of erased and leaves the caller's list. The index stays
    // put after a removal because the next piece moves into that slot. Five pieces with two asleep
    // leave n at 3 for score and awards.
    for (size_t i = 0; i < pieces.size();) {
        Piece* piece = pieces.at(i);
        if (piece->isAsleep()) {
            piece->type2 = 0;
            piece->removeAllChildren();
            woken.pushBack(piece);
            pieces.erase(i);
        } else {
            ++i;
        }
    }

    const int n = static_cast<int>(pieces.size());
    // isBusy stays set through the following settling and any chain, until afterSettleAnimation
    // finds nothing more to erase.
    isBusy = true;
    // This count must be taken before the loop empties the cells, because the all-clear bonus
    // compares the board before and after.
    const int occupiedBefore = getPlayAreaPieceCount();
    bool heldSpecial = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece* piece = pieces.at(i);
        heldSpecial = heldSpecial || Piece::isSpecial(piece->type);
        feverEraseCount += 1;
        allEraseCount += 1;
        // The cell is cleared only if it still holds this very piece, so a stale row or col cannot
        // wipe out another piece.
        if (piece->row >= 0 && piece->row < rows && piece->col >= 0 && piece->col < columns &&
            board[piece->row][piece->col] == piece) {
            board[piece->row][piece->col] = nullptr;
        }
        usePieceList.eraseObject(piece);
        piece->removeAllChildren();
        // The sparks of an erase only show: a run that draws nothing does not schedule them.
        if (n < 8 && isDrawing()) {
            // The position is copied now because the piece starts to move away before the sparks
            // appear. They are staggered by 0.02 seconds: the third piece, at index 2, sparkles
            // after 0.09.
            const engine::Vec2 at = piece->getPosition();
            playScene->runActionDelayed(
                engine::CallFunc::create([this, at] {
                    addParticle(playArea.get(), nullptr, "light_candy.plist", 111, 1.0f, at);
                    addParticle(playArea.get(), nullptr, "ring_candy.plist", 111, 1.0f, at);
                }),
                0.05f + 0.02f * static_cast<float>(i));
        }
    }
    // From eight pieces up, one large burst at the centre replaces the sparks of the single
    // pieces.
    if (n >= 8 && isDrawing()) {
        playScene->runActionDelayed(engine::CallFunc::create([this, centre] {
                                        addParticle(playArea.get(), nullptr, "match_big.plist", 111,
                                                    1.0f, centre);
                                    }),
                                    0.05f);
    }
    // This snapshot holds the pieces left after the erase, woken ones included.
    // afterSettleAnimation turns it into the mask of unsettled cells for the chain search.
    unsettledPieces = usePieceList;
    for (Piece* piece : woken) addEraseParticle(piece, 0.7f);

    for (int type : Rules::getEraseSizeBombs(stage, n, heldSpecial)) nextShootTypes.push_back(type);

    const int occupiedAfter = getPlayAreaPieceCount();
    const int bonus = Rules::calcAllClearBonus(stage, occupiedBefore, occupiedAfter);
    if (bonus > 0 && playArea) {
        imageNumAnime(MyHelpers::formatString("telopmini_clearbonus_%s", MyHelpers::getLangJaEn()),
                      engine::Vec2(playArea->getBoundingBox().size.width / 2 + 50,
                                   scorePointAnimePos.y + 180),
                      -1);
    }
    addScorePoint(calcScorePoint(n) + bonus, SCORE_DIGITS);
    updateBombPointGauge();

    // A full gauge restarts from zero and drops the surplus: with a limit of 30, a count of 28
    // plus 5 erased gives 33 and then 0, not 3. Unlike the two awards below, it changes the
    // current shooter instead of queueing a type.
    if (stage.bombGaugeCount > 0 && feverEraseCount >= stage.bombGaugeCount &&
        !stage.bombGaugeTypes.empty()) {
        feverEraseCount = 0;
        // The shooter is empty while a shot is in flight, and a chain erase can happen then, so a
        // piece is fetched to receive the award.
        if (!shootPiece) nextShootPiece();
        // One type is drawn at random. The empty check above also keeps this remainder from
        // dividing by zero.
        const int type = stage.bombGaugeTypes[static_cast<size_t>(engine::nextRandom()) %
                                              stage.bombGaugeTypes.size()];
        if (shootPiece) {
            shootPiece->changeType(type);
            addPieceParticle(shootPiece);
        }
        updateBombPointGauge();
    }
    if (stage.pointBombScore > 0 && !stage.pointBombTypes.empty() &&
        pointBomb >= stage.pointBombScore) {
        pointBomb = 0;
        nextShootTypes.insert(nextShootTypes.end(), stage.pointBombTypes.begin(),
                              stage.pointBombTypes.end());
    }
    // landPiece raises this streak once per erasing shot, and chain erases do not add to it. With
    // a limit of 3, the third such shot in a row queues all the listed types and the streak starts
    // over.
    if (stage.continueEraseBombCount > 0 && !stage.continueEraseBombTypes.empty() &&
        continueEraseCount >= stage.continueEraseBombCount) {
        continueEraseCount = 0;
        nextShootTypes.insert(nextShootTypes.end(), stage.continueEraseBombTypes.begin(),
                              stage.continueEraseBombTypes.end());
    }
    updateGameGauge();
    Sound::getInstance()->playSE(Constant::SE::OK_S);

    for (Piece* piece : pieces) {
        // The vanish action is built before runAction because building it may stop all the piece's
        // actions, which would kill a sequence already running.
        engine::FiniteTimeAction* vanish = pieceEraseAction(piece, 0.2f);
        // The piece has left usePieceList, so this list tracks it during its exit. The callback
        // puts it into recyclePool before dropping it from here, so one of the two lists holds it
        // throughout.
        vanishingPieces.pushBack(piece);
        piece->runAction(
            engine::Sequence::create(vanish, engine::CallFuncN::create([this](engine::Node* node) {
                                         auto* done = static_cast<Piece*>(node);
                                         recyclePool.pushBack(done);
                                         vanishingPieces.eraseObject(done);
                                     }),
                                     engine::RemoveSelf::create()));
    }
    // The delay lies just past the 0.3 seconds of the ordinary exit animation, so the board closes
    // up once those pieces are gone.
    playScene->runActionDelayed(engine::CallFunc::create([this] { closeUp(); }), 0.31f);
}

void GameLogic::afterSettleAnimation(const std::vector<Piece*>& moved) {
    updateLinesWarning();
    Rules::CellList movedCells;
    for (Piece* piece : moved) {
        // Moved pieces are kept only if the board still holds them at their stated cell. The same
        // test filters the unsettled pieces below.
        if (piece->row >= 0 && piece->row < rows && piece->col >= 0 && piece->col < columns &&
            board[piece->row][piece->col] == piece) {
            movedCells.push_back(Rules::Cell{piece->row, piece->col});
        }
    }
    Rules::CellMask unsettled;
    for (Piece* piece : unsettledPieces) {
        if (piece->row >= 0 && piece->row < rows && piece->col >= 0 && piece->col < columns &&
            board[piece->row][piece->col] == piece) {
            unsettled.set(piece->row, piece->col);
        }
    }
    engine::Vector<Piece*> erase;
    for (const Rules::Cell& cell : Rules::findChainErase(getBoardData(), movedCells, unsettled)) {
        if (Piece* p = board[cell.row][cell.col]) erase.pushBack(p);
    }
    // This is where a chain ends or goes on. With nothing to erase, isBusy is released before
    // afterCloseUp runs. Otherwise erasePiece schedules another closeUp and the board settles
    // again.
    if (erase.empty()) {
        isBusy = false;
        afterCloseUp();
    } else {
        erasePiece(erase);
    }
}

// --- The shooter's pieces
// ----------------------------------------------------------------------------

Piece* GameLogic::createShootPiece() {
    const Rules::BoardChar c = Rules::getShootSequenceChar(stage, shootSequenceIndex);
    // Without a scripted entry, the piece comes from getRecyclePiece as it is and the index does
    // not move. Any other entry uses up one place, but only a mapped one sets the type.
    if (c.kind == Rules::BoardCharKind::NO_PIECE) return getRecyclePiece(true);
    shootSequenceIndex += 1;
    Piece* piece = getRecyclePiece(true);
    if (piece && c.kind == Rules::BoardCharKind::MAPPED) {
        piece->changeType(getPieceTypeFromChar(c.c));
        addPieceParticle(piece);
    }
    return piece;
}

void GameLogic::placeWaitingPiece(Piece* piece) {
    engine::Node* button1 = playScene->getMember("button1");
    if (!piece || !button1) return;
    piece->touchable = false;
    piece->setLocalZOrder(columns * rows * 2 + 1);
    // Row and col of -1 mark the piece as off the board, which the group methods check.
    piece->row = piece->col = -1;
    // The button and the piece can have different parents, so the button's position is converted
    // through world space.
    engine::Vec2 world = button1->getParent()
                             ? button1->getParent()->convertToWorldSpace(button1->getPosition())
                             : button1->getPosition();
    engine::Vec2 at = piece->getParent() ? piece->getParent()->convertToNodeSpace(world) : world;
    piece->setPosition(at + engine::Vec2(-2, -2));
    // The scale makes the piece 46 units wide whatever its picture: a width of 92 gives 0.5. A
    // zero width is skipped to avoid dividing by it.
    if (piece->getContentSize().width > 0) piece->setScale(46.0f / piece->getContentSize().width);
}

void GameLogic::nextShootPiece() {
    engine::Node* button1 = playScene ? playScene->getMember("button1") : nullptr;
    // Without button1 there is never a waiting piece: only a missing shooter needs a piece.
    if (shootPiece && (mNextShootPiece || !button1)) return;
    Piece* piece = createShootPiece();
    bool fromWaiting = false;
    // The waiting piece moves up and the new one takes its place. When none waits, two pieces are
    // created in order, shooter first. A sequence A, B, C thus gives A with B waiting, then B with
    // C waiting.
    if (mNextShootPiece) {
        shootPiece = mNextShootPiece;
        mNextShootPiece = piece;
        fromWaiting = true;
    } else {
        shootPiece = piece;
        if (button1) mNextShootPiece = createShootPiece();
    }
    if (shootPiece) {
        shootPiece->touchable = false;
        // The waiting place shrinks a piece, so its scale is reset first. Otherwise the stage's
        // factor would multiply the shrunken size.
        shootPiece->resetScale();
        shootPiece->setScale(shootPiece->getScaleX() * stage.pieceScale,
                             shootPiece->getScaleY() * stage.pieceScale);
        if (fromWaiting) {
            toShootPointCatAnime(shootPiece, getShootPiecePoint(), 0.2f);
        } else {
            shootPiece->setPosition(getShootPiecePoint());
        }
        shootPiece->setLocalZOrder(10);
        shootPiece->row = shootPiece->col = -1;
    }
    if (button1) placeWaitingPiece(mNextShootPiece);
    moveChara();
}

void GameLogic::toShootPointCatAnime(Piece* piece, const engine::Vec2& target, float duration) {
    // The piece first moves vertically to the target's height and then sideways, half the time
    // each: 0.1 and 0.1 seconds for a duration of 0.2.
    piece->runAction(engine::Sequence::create(
        engine::MoveTo::create(duration / 2, engine::Vec2(piece->getPositionX(), target.y)),
        engine::MoveTo::create(duration / 2, target)));
}

void GameLogic::onButton1() {
    if (!isPlaying || !shootPiece || !mNextShootPiece) return;
    // The swap is refused while either piece is moving, because the positions read below would
    // then be points along the way, not the two resting places.
    if (shootPiece->getNumberOfRunningActions() > 0 ||
        mNextShootPiece->getNumberOfRunningActions() > 0) {
        return;
    }
    Piece* newShooter = mNextShootPiece;
    Piece* newWaiting = shootPiece;
    // Both positions are read before any action starts, as each piece travels to where the other
    // one stood. The swap takes nothing from the shoot sequence.
    const engine::Vec2 shooterAt = newWaiting->getPosition();
    const engine::Vec2 waitingAt = newShooter->getPosition();
    shootPiece = newShooter;
    mNextShootPiece = newWaiting;

    toShootPointCatAnime(newShooter, shooterAt, 0.3f);
    newShooter->resetScale();
    newShooter->setScale(newShooter->getScaleX() * stage.pieceScale,
                         newShooter->getScaleY() * stage.pieceScale);
    newShooter->setLocalZOrder(10);

    newWaiting->runAction(engine::JumpTo::create(0.3f, waitingAt, 1.5f * Piece::height, 1));
    if (newWaiting->getContentSize().width > 0) {
        newWaiting->setScale(46.0f / newWaiting->getContentSize().width);
    }
    newWaiting->setLocalZOrder(columns * rows * 2 + 1);
}

// --- Pools
// -------------------------------------------------------------------------------------------

void GameLogic::clearRecycle(bool all) {
    recyclePool.clear();
    // Without the flag, just the spare pieces are dropped and the game in progress is left
    // untouched.
    if (!all) return;
    for (Piece* piece : usePieceList) {
        // Actions are stopped before removal so that callbacks waiting in them, such as a landing,
        // do not run on a cleared board.
        piece->stopAllActions();
        piece->removeFromParent();
    }
    usePieceList.clear();
    unsettledPieces.clear();
    // The cells and the three piece pointers are cleared together with the list, so none of them
    // goes on naming a removed piece.
    for (auto& line : board) std::fill(std::begin(line), std::end(line), nullptr);
    shootPiece = flyingPiece = mNextShootPiece = nullptr;
    if (!playScene) return;
    playScene->freeResources();
    if (engine::Node* layer = playScene->getPlayLayer()) {
        if (engine::Node* parent = layer->getParent()) {
            const long index = parent->getChildren().getIndex(layer);
            // The sibling just before the play layer is removed as well. At index 0 there is no
            // such sibling, and index - 1 would be out of range.
            if (index > 0) {
                parent->getChildren().at(static_cast<size_t>(index - 1))->removeFromParent();
            }
        }
    }
    MyHelpers::removeUnusedSpriteFrame();
}

}  // namespace DropPiece
