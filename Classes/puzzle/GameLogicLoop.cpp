// A game in time: the start sequence, the repeat timer and its frame, pause and resume, score,
// stars and gauges, the clear condition and the end of a game; own items, the tutorial's messages,
// the debug check and the saved game.
#include <algorithm>
#include <cstdlib>

#include "Classes/account/AccountPopups.h"
#include "Classes/account/GameUser.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/ClearCondition.h"
#include "Classes/puzzle/rules/RowSchedule.h"
#include "Classes/puzzle/rules/ScoreRules.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "bridge/AnalyzeService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Label.h"
#include "engine/ui/ParticleSystemQuad.h"

namespace DropPiece {

namespace {

// How long the end-of-game statistics stay up.
constexpr float STATS_TOAST_SECONDS = 4.0f;

// A short swell of a score digit or a star; not made when nothing is drawn.
void pop(engine::Node* node) {
    // The swell ends at an absolute scale of 1, so it suits nodes whose normal scale is 1.
    if (!GameLogicBase::isDrawing()) return;
    node->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.4f),
                                             engine::ScaleTo::create(0.05f, 1.0f)));
}

// Leaves music that is already running alone, so that it does not jump back to its beginning.
void playNormalMusicUnlessPlaying() {
    Sound* sound = Sound::getInstance();
    if (!sound->isBGMPlaying()) sound->playBGM(Constant::BGM::PLAY_NORMAL);
}

}  // namespace

// --- Start
// -------------------------------------------------------------------------------------------

void GameLogic::start() {
    GameLogicBase::start();
    // Must follow the base call, which switches play on. The timer now runs, but its ticks do
    // nothing until startPlay, so no time or rows pass during the opening.
    isPlaying = false;
    // A restored game skips the banner and the rise and is playable at once. It does not go
    // through startPlay, so this path sets neither startTime nor the tutorial.
    if (isRestoredGame()) {
        playNormalMusicUnlessPlaying();
        isPlaying = true;
        closeUp();
    } else {
        // Kept as a lambda because it runs either right away or after the start delay. The banner
        // gets an empty callback: the next step is timed by the 1.5 seconds below, which outlast
        // the 0.85 seconds of a default banner.
        auto sequence = [this] {
            telop(std::string("telop_start_") + MyHelpers::getLangJaEn(), [] {});
            Sound::getInstance()->stopAllSE();
            Sound::getInstance()->playSE(Constant::SE::PLAY_START);
            playScene->runActionDelayed(
                engine::Sequence::create(
                    engine::CallFunc::create([this] {
                        playNormalMusicUnlessPlaying();
                        // The move is relative, so each piece ends exactly one window height above
                        // where it stood and the step must run only once. The current and the next
                        // shooter piece are left where they are.
                        const float rise = engine::Director::getInstance()->getWinSize().height;
                        for (Piece* piece : usePieceList) {
                            if (piece == shootPiece || piece == mNextShootPiece) continue;
                            piece->runAction(engine::MoveBy::create(0.4f, engine::Vec2(0, rise)));
                        }
                    }),
                    engine::DelayTime::create(0.45f),
                    engine::CallFunc::create([this] { startPlay(); })),
                1.5f);
        };
        // The delay is used once: the flag is cleared before scheduling, so the next start on this
        // screen begins immediately.
        if (playScene->isStartDelay()) {
            playScene->setStartDelay(false);
            playScene->runActionDelayed(engine::CallFunc::create(sequence),
                                        PlayHost::START_DELAY_SECONDS);
        } else {
            sequence();
        }
    }
    // Stages are counted from 0 here but reported from 1, so stageIndex 0 is sent as stage 1.
    AnalyzeService::addEventPlayGame(Constant::GAME_ID_DROPPIECE, stageIndex + 1, 0);
}

// Reached 0.45 seconds after the pieces begin their 0.4 second rise, so they have arrived before
// touches and ticks count. Taking startTime here keeps the banner and the rise out of the time
// limit.
void GameLogic::startPlay() {
    isPlaying = true;
    startTime = MyHelpers::getCurrentTime();
    updateTutorial();
}

// The scheduled function holds the host, not this object, and the tick comes back through the
// host's onRepeatTimer. The key is what lets stopRepeatTimer find it again on a pause.
void GameLogic::startRepeatTimer() {
    if (!playScene || !playScene->getPlayLayer()) return;
    PlayHost* host = playScene;
    playScene->getPlayLayer()->schedule([host](float dt) { host->onRepeatTimer(dt); },
                                        REPEAT_TIMER_INTERVAL, REPEAT_TIMER_KEY);
}

void GameLogic::stopRepeatTimer() {
    if (playScene && playScene->getPlayLayer())
        playScene->getPlayLayer()->unschedule(REPEAT_TIMER_KEY);
}

// The elapsed time passed in is ignored. The frame compares clock times instead, so late or uneven
// ticks do not add up to an error.
void GameLogic::onRepeatTimer(float) {
    if (isPlaying) updateGame(MyHelpers::getCurrentTime());
}

// --- The frame
// ---------------------------------------------------------------------------------------

void GameLogic::updateGame(double now) {
    if (!isPlaying) return;
    // A limit of 0 means the stage is not timed, and a startTime of 0 means that the clock has not
    // been set. In both cases the countdown is skipped.
    if (stage.timeLimitSec != 0 && startTime != 0) {
        remainSec = updateTimeAttackTime();
        // Comes after remainSec is updated, since the gauge is calculated from it.
        updateGameGauge();
        // When time runs out, the clear condition decides between success and failure. The return
        // matters: without it a finished game could still receive a row in the same tick.
        if (remainSec < 1) {
            gameOver(isCleared(), "complete");
            return;
        }
        if (remainSec <= stage.warningSec) {
            isTimeWarning = true;
            engine::Node* alert = playScene->getMember("bgAlert");
            // This runs on every tick of the warning period. The opacity test starts the alert
            // only while it is invisible, so a visible one is not restarted.
            if (alert && alert->getOpacity() == 0) toWarning(true);
        }
    }

    // Gathers the state that the row rule needs, so the decision itself is left to Rules and this
    // method only carries it out.
    Rules::RowTiming timing;
    timing.now = now;
    timing.lastAddTime = lastAddTime;
    timing.addTimeMinusSec = addTimeMinusSec;
    timing.piecesInPlay = static_cast<int>(usePieceList.size());
    timing.isBusy = isBusy;
    timing.isShooting = isShooting;
    if (Rules::isRowDue(stage, timing)) {
        // Set to the present time and not moved on by one interval, so a long gap between ticks
        // brings a single row, not a burst of overdue ones.
        lastAddTime = now;
        addRow(false);
    }

    if (Rules::isSpeedUpDue(stage, now, lastSpeedUpTime)) {
        lastSpeedUpTime = now;
        // Each speed-up adds one more second to the amount handed to the row rule. The timing
        // above was already filled in, so it first counts on the next tick.
        addTimeMinusSec += 1.0f;
    }

    if (stage.mewIntervalSec > 0 && lastMewTime + stage.mewIntervalSec <= now) {
        // Set even if no piece can be chosen below; the next attempt then waits a full interval
        // instead of coming on every tick.
        lastMewTime = now;
        engine::Vector<Piece*> awake = getNoIcePieces();
        // The empty check also protects the modulo below from dividing by zero.
        if (!awake.empty() && playArea) {
            Piece* piece = awake.at(static_cast<size_t>(engine::nextRandom()) % awake.size());
            engine::RefPtr<engine::Sprite> text = MyHelpers::createSprite(
                std::string("block20_mew_text_") + MyHelpers::getLangJaEn());
            if (text) {
                // The text belongs to the play area and stays where the piece was, drawn above the
                // pieces by its high z order. The mouth below is a child of the piece, placed in
                // the piece's own coordinates, so it moves along with it.
                text->setPosition(piece->getPosition());
                text->setScale(piece->getScaleX(), piece->getScaleY());
                playArea->addChild(text.get(), columns * rows * 2);
            }
            engine::RefPtr<engine::Sprite> mouth = MyHelpers::createSprite("block20_mew_mouse");
            if (mouth) {
                const engine::Size size = piece->getContentSize();
                mouth->setPosition(size.width / 2, size.height / 2);
                piece->addChild(mouth.get());
            }
            if (stage.mewSound) Sound::getInstance()->playSE(Constant::SE::OK_L);
            // The captured references keep both sprites alive until the delay ends, even if the
            // piece is erased meanwhile. The mouth may have lost its parent by then, hence the
            // extra test.
            playScene->runActionDelayed(engine::CallFunc::create([text, mouth] {
                                            if (text) text->removeFromParent();
                                            if (mouth && mouth->getParent())
                                                mouth->removeFromParent();
                                        }),
                                        stage.mewShowSec);
        }
    }
}

// Returns the seconds left and keeps the displayed digits in step. It reads the clock itself, so
// it can be called outside a frame.
int GameLogic::updateTimeAttackTime() {
    const int remaining =
        Rules::calcRemainSec(stage.timeLimitSec, MyHelpers::getCurrentTime(), startTime);
    if (playScene) {
        if (engine::Node* parent = playScene->getMember("timeParent")) {
            const engine::Size size = parent->getContentSize();
            const engine::Vec2 centre(size.width / 2, size.height / 2);
            // Only the displayed number is held at 0 or above; the return value is passed on as
            // calculated.
            const int shown = std::max(0, remaining);
            // Called on every tick, while the number changes about once a second. The digits are
            // rebuilt only when the value, the parent or its centre differs from last time, or
            // when there are no digits yet.
            if (shown != timeDigitsValue || parent != timeDigitsParent ||
                !(centre == timeDigitsCentre) || timeDigitSprites.empty()) {
                MyHelpers::applyNumberAndInitCenter(parent, centre, 3, timeDigitSprites, shown,
                                                    "drop_num_lv_%d");
                timeDigitsValue = shown;
                timeDigitsParent = parent;
                timeDigitsCentre = centre;
            }
        }
    }
    return remaining;
}

// --- Pause
// -------------------------------------------------------------------------------------------

void GameLogic::pause() {
    GameLogicBase::pause();
    // A pausedAt of 0 means "not paused". A second pause in a row keeps the first time, so resume
    // accounts for the whole break.
    if (pausedAt == 0) {
        pausedAt = MyHelpers::getCurrentTime();
        GameOptions* options = GameOptions::getInstance();
        // Music that the options already silence is not stopped here.
        if (options->volume > 0 && options->bgmEnabled) Sound::getInstance()->stopBGM();
    }
}

void GameLogic::resume() {
    GameLogicBase::resume();
    if (pausedAt != 0) {
        // The stored times move forward by the length of the pause, as if it had not happened.
        // With startTime 100 and a pause from 130 to 150, startTime becomes 120, so the game is
        // still 30 seconds old. Clearing pausedAt keeps a repeated resume from shifting them
        // twice.
        const double paused = MyHelpers::getCurrentTime() - pausedAt;
        pausedAt = 0;
        startTime += paused;
        lastAddTime += paused;
        lastSpeedUpTime += paused;
        // A pause during the opening or after the end leaves isPlaying false, and then the music
        // is not started from here.
        if (isPlaying) Sound::getInstance()->playBGM(Constant::BGM::PLAY_NORMAL);
    }
}

// --- Score, stars and gauges
// ---------------------------------------------------------------------------

int GameLogic::calcScorePoint(int n) {
    return Rules::calcEraseScore(stage, n, isChainErase);
}

// The base call must come first: the display, the gauge and the stars below all read the new
// scorePoint. The same points also feed pointBomb, which is counted separately.
void GameLogic::addScorePoint(int points, const std::string& digitImageFormat) {
    GameLogicBase::addScorePoint(points, digitImageFormat);
    pointBomb += points;
    updateScorePoint();
    updateGameGauge();
    const int earned = Rules::calcStars(stage, scorePoint, stars);
    // Stars are redrawn only when their number changes, not on every score.
    if (earned != stars) {
        stars = earned;
        updateStar();
        for (int i = 1; i <= stars && playScene; ++i) {
            engine::Node* star = playScene->getMember(MyHelpers::formatString("star%d", i));
            // Every star earned so far swells, not just the new one. A star that is still
            // animating is passed over so that two swells do not mix.
            if (star && star->getNumberOfRunningActions() == 0) pop(star);
        }
    }
}

// Only switches stars on, up to the three that are handled here; an unearned star keeps the image
// it has.
void GameLogic::updateStar() {
    if (!playScene) return;
    for (int i = 1; i <= stars && i <= 3; ++i) {
        if (auto* star = playScene->member<engine::Sprite>(MyHelpers::formatString("star%d", i))) {
            MyHelpers::replaceTexture("star_on", star);
        }
    }
}

// Draws the score as digit sprites inside scoreParent and replaces the base version, which writes
// a text label.
void GameLogic::updateScorePoint() {
    if (!playScene) return;
    engine::Node* parent = playScene->getMember("scoreParent");
    if (!parent) return;
    const engine::Size size = parent->getContentSize();
    MyHelpers::applyNumberAndInitCenter(parent, engine::Vec2(size.width / 2, size.height / 2),
                                        stage.scoreDigits, scoreDigitSprites, scorePoint,
                                        "drop_num_score_%d");
    // The first digit stands for the whole row, because they swell together. While it is still
    // moving, a quick run of scores changes the number without starting another swell on top.
    if (scoreDigitSprites.empty() || scoreDigitSprites.at(0)->getNumberOfRunningActions() > 0)
        return;
    for (engine::Sprite* digit : scoreDigitSprites) pop(digit);
}

void GameLogic::updateGameGauge() {
    if (!playScene) return;
    engine::Node* gauge = playScene->getMember("gauge");
    engine::Node* back = playScene->getMember("gaugeBack");
    if (!gauge || !back) return;
    const float f =
        Rules::calcProgressGauge(stage, gameIndex, remainSec, addRows, scorePoint, allEraseCount);
    // The fraction is applied to the width of the background, not to the gauge's current width, so
    // repeated calls do not shrink it further. A background 200 wide at 0.25 gives 50; the height
    // is kept.
    gauge->setContentSize(
        engine::Size(back->getContentSize().width * f, gauge->getContentSize().height));
}

void GameLogic::updateBombPointGauge() {
    if (!playScene) return;
    auto* gauge = playScene->member<engine::Sprite>("bombGauge");
    if (!gauge) return;
    // A stage without a bomb gauge shows none, rather than the layout's full bar.
    if (stage.bombGaugeCount <= 0) {
        gauge->setVisible(false);
        return;
    }
    // Cuts the visible part of the texture instead of scaling the sprite, so the picture is not
    // squeezed.
    engine::Rect rect = gauge->getTextureRect();
    // The full width is remembered on the first call, before any cut. At half full, 120 becomes
    // 60; if the width were read again next time, the same half would give 30.
    if (bombGaugeWidth == 0) bombGaugeWidth = rect.size.width;
    rect.size.width = bombGaugeWidth * Rules::calcBombGauge(stage, feverEraseCount);
    gauge->setTextureRect(rect);
}

bool GameLogic::isCleared() const {
    return Rules::isCleared(stage, scorePoint, addRows, allEraseCount);
}

void GameLogic::addPieceParticle(Piece* piece) {
    // The sparkle of a special piece only shows; a run that draws nothing goes without.
    if (!piece || !Piece::isSpecial(piece->type) || !isDrawing()) return;
    engine::ParticleSystemQuad* particle = engine::ParticleSystemQuad::create("sp_normal.plist");
    if (!particle) return;
    const engine::Size size = piece->getContentSize();
    particle->setPosition(size.width / 2, size.height / 2);
    // A child inherits the scale of its piece, so the sparkle is scaled against it and appears at
    // 0.5 whatever the piece's size: at 0.8 it gets 0.625, and 0.8 * 0.625 = 0.5. A piece at scale
    // 0 is left out to avoid the division.
    if (piece->getScale() != 0) particle->setScale(0.5f / piece->getScale());
    piece->addChild(particle);
}

// --- The end of a game
// -----------------------------------------------------------------------------------

std::string GameLogic::getHighScoreKey() {
    return GameConst::getHighScoreKey(gameIndex, stageIndex);
}

// May return null, without a screen or without the sprite. telop then still runs its callback,
// after the same time.
engine::Sprite* GameLogic::getTelopSprite() {
    return playScene ? playScene->member<engine::Sprite>("telop") : nullptr;
}

GameResult GameLogic::makeGameResult(bool cleared, const std::string& reason) const {
    GameResult result;
    result.gameIndex = gameIndex;
    result.stageIndex = stageIndex;
    result.scorePoint = scorePoint;
    result.stars = stars;
    result.cleared = cleared;
    // addRows is reduced by the rows that the stage began with: 12 added and 5 initial rows count
    // as 7 lines. The lower bound keeps the result from going negative.
    result.lines = std::max(0, addRows - stage.initRows);
    result.starLifeRewards = stage.starLifeRewards;
    result.highScoreKey = GameConst::getHighScoreKey(gameIndex, stageIndex);
    result.reason = reason;
    return result;
}

void GameLogic::gameOver(bool cleared, const std::string& reason) {
    // Lets the end happen once per game. Clearing the flag below also stops the ticks from
    // reaching updateGame, so no rows or countdown continue behind the banner.
    if (!isPlaying) return;
    isPlaying = false;
    Sound::getInstance()->playSE(Constant::SE::GAMEOVER);
    clearRecycle(false);
    if (engine::Node* black = playScene->getMember("backBlack")) {
        // Derived from the board size, so the dark layer's order grows with the number of cells:
        // 10 rows by 8 columns give 240, against 160 for the mew text.
        black->setLocalZOrder(rows * columns * 3);
        black->setVisible(true);
    }
    // The play time leaves pauses out, because resume has moved startTime forward by their length.
    if (stage.showStats) {
        MyHelpers::toast(playScene->getMember("backBlack"),
                         MyHelpers::formatString(
                             "消したピース:%d\n増えた行:%d\nプレー時間:%d", allEraseCount, addRows,
                             static_cast<int>(MyHelpers::getCurrentTime() - startTime)),
                         STATS_TOAST_SECONDS);
    }
    playScene->onGameOver();
    // The reason also picks the banner image, so each reason passed to gameOver needs a picture of
    // that name for the language. The result is recorded only when the banner is over, and the
    // result screen follows two seconds later.
    gameOverTelop("telop_" + reason + "_" + MyHelpers::getLangJaEn(), [this, cleared, reason] {
        const GameResult result = makeGameResult(cleared, reason);
        playScene->onRecordGameResult(result);
        // The tutorial's recording step leads back to the top screen; it has no result step.
        if (gameIndex == GameConst::GAME_INDEX_TUTORIAL) return;
        // The result is captured by value because the action runs long after this callback has
        // returned.
        playScene->runActionDelayed(engine::CallFunc::create([this, result] {
                                        clearRecycle(true);
                                        playScene->onShowGameResult(result);
                                    }),
                                    2.0f);
    });
}

// Holds the end banner for a full second, 1.35 seconds in all. telop copies the delay when called,
// so it can be put back right away. The value restored is the default 0.5, not whatever was set
// before.
void GameLogic::gameOverTelop(const std::string& image, const std::function<void()>& onDone) {
    telopDelay = 1.0f;
    telop(image, onDone);
    telopDelay = 0.5f;
}

// --- Own items
// -------------------------------------------------------------------------------------------

void GameLogic::setupOwnItems() {
    // ownItems, ownItemButtons and ownItemLabels are matched by index: entry i of each belongs to
    // the same item. They are therefore cleared together and filled in the same order.
    ownItems.clear();
    ownItemButtons.clear();
    ownItemLabels.clear();
    GameUser* user = GameUser::getInstance();
    // While the user's items are not loaded or are busy, the list stays empty and no buttons are
    // made.
    if (!user->itemsNotLoaded && !user->itemsBusy) {
        for (const auto& [type, item] : user->ownItems) {
            (void)type;
            const auto& allowed = stage.ownItemTypes;
            // An item is offered only if the user has at least one and the stage allows its type.
            if (item.count > 0 &&
                std::find(allowed.begin(), allowed.end(), item.type) != allowed.end()) {
                ownItems.push_back(item);
            }
        }
    }
    engine::Node* parent = playScene->getMember("ownItemsParent");
    if (!parent) return;
    const float w = Piece::width;
    const engine::Size box = parent->getBoundingBox().size;
    // Slots run from the right edge of the panel to the left, 1.8 piece widths apart. With a width
    // of 40 and a panel of 300, they fall at x = 272, 200 and 128.
    engine::Vec2 slot(box.width - 0.7f * w, box.height - 0.45f * w);
    for (const GameUser::GameItem& item : ownItems) {
        Piece* piece = getRecyclePiece(false);
        if (!piece) break;
        // Holds the piece while it changes parents; removeFromParent could otherwise drop the last
        // reference to it before addChild takes a new one.
        engine::RefPtr<Piece> keep(piece);
        piece->changeType(item.type);
        piece->setPosition(slot);
        engine::Sprite* background = MyHelpers::createSprite("drop_bg_item");
        if (background) {
            background->setPosition(slot);
            parent->addChild(background);
        }
        const float contentWidth = piece->getContentSize().width;
        // Brings every button to a width of 46 whatever its image: a picture 92 wide gets a scale
        // of 0.5.
        if (contentWidth > 0) piece->setScale(46.0f / contentWidth);
        piece->removeFromParent();
        parent->addChild(piece);
        ownItemButtons.pushBack(piece);
        // A button is not part of the board. Left in usePieceList, it would be counted among the
        // pieces in play by the row timing and would slide up with the others at the start.
        usePieceList.eraseObject(piece);
        engine::Sprite* badge = MyHelpers::createSprite("drop_icon_item_number");
        const float backWidth = background ? background->getContentSize().width : w;
        engine::Vec2 badgeAt(slot.x + 0.4f * backWidth, slot.y);
        if (badge) {
            badgeAt.y -= badge->getContentSize().height * 0.5f;
            badge->setPosition(badgeAt);
            parent->addChild(badge);
        }
        // Shows at most 9, while the real count in ownItems stays as it is.
        engine::Label* label = engine::Label::createWithSystemFont(
            MyHelpers::formatString("%d", std::min(item.count, 9)), Constant::defaultFontName, 14);
        if (label) {
            label->setTextColor(engine::Color4B(0, 0, 0, 255));
            label->setPosition(badgeAt);
            parent->addChild(label);
            ownItemLabels.pushBack(label);
        }
        slot.x -= 1.8f * w;
    }
}

void GameLogic::spinShooter(bool spinning) {
    if (!shootPiece) return;
    // The old spin is stopped first, so repeated calls do not stack. Stopping leaves the piece at
    // whatever angle it had reached, which is why the callers set the rotation to 0 afterwards. A
    // full turn takes 2.4 seconds.
    shootPiece->stopActionByTag(ITEM_SPIN_TAG);
    if (!spinning) return;
    engine::Action* spin = engine::RepeatForever::create(engine::RotateBy::create(0.3f, 45.0f));
    spin->setTag(ITEM_SPIN_TAG);
    shootPiece->runAction(spin);
}

void GameLogic::setItemBadge(size_t index, int shown) {
    // There are no labels when the layout has no item panel, so an index without one is ignored.
    if (index < ownItemLabels.size()) {
        ownItemLabels.at(index)->setString(MyHelpers::formatString("%d", shown));
    }
}

// Handles a tap on the item buttons: the first tap loads the item into the shooter, and a tap on
// any button while one is loaded gives it back. Both directions wait for an answer from the user's
// account, and itemRequestRunning refuses new taps until it arrives.
void GameLogic::onClickOwnPieceCheck(const engine::Vec2& point) {
    engine::Node* parent = playScene->getMember("ownItemsParent");
    if (!parent || itemRequestRunning) return;
    // The buttons' bounding boxes are in the panel's space, so the touch has to be converted
    // before it is compared.
    const engine::Vec2 local = parent->convertToNodeSpace(point);
    for (size_t i = 0; i < ownItemButtons.size() && i < ownItems.size(); ++i) {
        Piece* button = ownItemButtons.at(i);
        if (!button->getBoundingBox().containsPoint(local)) continue;
        if (selectedItem >= 0) {
            cancelOwnItem();
            return;
        }
        if (ownItems[i].count < 1) continue;
        if (!shootPiece || isShooting) return;
        Sound::getInstance()->playSE(Constant::SE_BUBBLE::BPOP_2);
        spinShooter(true);
        engine::RefPtr<LoadingScene> loading(LoadingScene::createLayer());
        engine::Node* screen =
            playScene->getPlayLayer() ? playScene->getPlayLayer()->getParent() : nullptr;
        if (loading) {
            if (engine::Node* back = loading->getBackBlack()) back->setVisible(false);
            loading->startAnimation(screen ? screen : playScene->getPlayLayer());
        }
        // Set before the request is sent, so the flag is already right even if the answer comes
        // immediately.
        itemRequestRunning = true;
        const GameUser::GameItem item = ownItems[i];
        engine::RefPtr<Piece> buttonKeep(button);
        GameUser::getInstance()->useOwnItem(
            item, [this, i, loading, buttonKeep, alive = mAlive](bool ok) {
                // The answer may arrive after this object is gone. The shared flag is captured by
                // value and has to be tested before any member is touched.
                if (!*alive) return;
                itemRequestRunning = false;
                spinShooter(false);
                if (loading) loading->stopAnimation();
                if (!ok) {
                    Sound::getInstance()->playSE(Constant::SE_BUBBLE::BEEP);
                    AccountPopups::showErrorPopup();
                    return;
                }
                // The shooter or the item list may have changed during the wait, so both are
                // checked again.
                if (!shootPiece || i >= ownItems.size()) return;
                shootPiece->setRotation(0);
                // Remembered before the type is overwritten, because cancelOwnItem needs it to
                // restore the original piece.
                previousShootType = shootPiece->type;
                shootPiece->changeType(ownItems[i].type);
                // The count falls only after a successful answer, so a failed request leaves the
                // list and the badge untouched.
                ownItems[i].count -= 1;
                setItemBadge(i, std::min(ownItems[i].count, 9));
                selectedItem = static_cast<int>(i);
                // The piece leaves the button and jumps back into the shooter.
                const engine::Vec2 home = shootPiece->getPosition();
                engine::Node* from = buttonKeep->getParent();
                if (from && shootPiece->getParent()) {
                    // Button and shooter have different parents, so the position goes through
                    // world coordinates from one to the other.
                    const engine::Vec2 world = from->convertToWorldSpace(buttonKeep->getPosition());
                    shootPiece->setPosition(shootPiece->getParent()->convertToNodeSpace(world));
                }
                engine::RefPtr<Piece> piece(shootPiece);
                shootPiece->runAction(engine::Sequence::create(
                    engine::JumpTo::create(0.3f, home, 1.5f * Piece::height, 1),
                    engine::CallFunc::create([this, piece, alive = mAlive] {
                        // The jump lasts 0.3 seconds, in which the shooter can receive another
                        // piece. The sparkle is added only if this one is still there.
                        if (*alive && piece.get() == shootPiece) addPieceParticle(piece.get());
                    })));
            });
        return;
    }
}

void GameLogic::cancelOwnItem() {
    const int i = selectedItem;
    if (i < 0 || !shootPiece || itemRequestRunning) return;
    // Cleared before the request and put back if it fails, so a failed return leaves the item
    // selected and it can be tried again.
    selectedItem = -1;
    spinShooter(true);
    itemRequestRunning = true;
    // The type is taken from the shooter, which still carries the item; it is changed back only
    // after the answer, so this must be read first.
    const GameUser::GameItem back{Constant::GAME_ID_DROPPIECE, shootPiece->type, 0, 1};
    GameUser::getInstance()->addOwnItems({back}, [this, i, alive = mAlive](bool ok) {
        if (!*alive) return;
        itemRequestRunning = false;
        spinShooter(false);
        if (shootPiece) shootPiece->setRotation(0);
        if (!ok) {
            AccountPopups::showErrorPopup();
            selectedItem = i;
            return;
        }
        const size_t index = static_cast<size_t>(i);
        if (index < ownItems.size()) {
            ownItems[index].count += 1;
            setItemBadge(index, ownItems[index].count);
        }
        if (shootPiece) {
            // The sparkle was added as a child of the piece, so the children are removed along
            // with the special type.
            shootPiece->changeType(previousShootType);
            shootPiece->removeAllChildren();
        }
    });
}

// --- Tutorial and debug check
// ----------------------------------------------------------------------------

void GameLogic::updateTutorial() {
    // Each call shows one step and moves the index on; the first call after the last step clears
    // everything away. With three steps, calls one to three show them and the fourth removes the
    // message and the pointer. A stage without steps keeps the index at 0 and never enters the
    // second branch.
    const auto& steps = stage.tutorialSteps;
    engine::Node* message = playScene ? playScene->getMember("tutorialMessage") : nullptr;
    if (tutorialStepIndex < static_cast<int>(steps.size())) {
        const auto& step = steps[static_cast<size_t>(tutorialStepIndex)];
        if (message) {
            message->setVisible(true);
            message->setOpacity(0);
            message->runAction(engine::FadeIn::create(0.5f));
            if (!message->getChildren().empty()) {
                engine::Node* first = message->getChildren().at(0);
                if (auto* label = dynamic_cast<engine::Label*>(first)) label->setString(step.text);
                // The text node is faded separately from the message that contains it, starting
                // from invisible like its parent.
                first->setOpacity(0);
                first->runAction(engine::FadeIn::create(0.5f));
            }
        }
        // The pointer is made once and then only moved from step to step.
        if (!tutorialPointer) {
            tutorialPointer = MyHelpers::createSprite("tutorial_point");
            if (tutorialPointer) tutorialPointer->setAnchorPoint(engine::Vec2(0, 1));
        }
        if (tutorialPointer) {
            tutorialPointer->setPosition(getPointPiece(step.row, step.col));
            // Has to follow setPosition, because it works from the pointer's new place.
            keepPointerOnScreen();
            // True only until the pointer has been added, so the fade and the endless pulse are
            // started once and not again at every step.
            if (!tutorialPointer->getParent() && playArea) {
                tutorialPointer->setOpacity(0);
                playArea->addChild(tutorialPointer.get());
                tutorialPointer->runAction(engine::FadeIn::create(0.5f));
                tutorialPointer->setLocalZOrder(columns * rows);
                tutorialPointer->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::ScaleTo::create(0.5f, 1.2f), engine::ScaleTo::create(0.5f, 1.0f))));
            }
        }
        tutorialStepIndex += 1;
    } else if (tutorialStepIndex > 0 && !tutorialFinished) {
        // Keyed on the steps shown, not on the pointer, so a missing pointer image still lets
        // the message go.
        tutorialFinished = true;
        if (tutorialPointer) {
            tutorialPointer->removeFromParentAndCleanup(true);
            tutorialPointer = nullptr;
        }
        if (message) {
            message->removeFromParentAndCleanup(true);
            // The screen must also forget the node, or later lookups could return a message that
            // has been removed.
            playScene->clearMember("tutorialMessage");
        }
    }
}

void GameLogic::keepPointerOnScreen() {
    // The fingertip is the picture's top-left corner; near the right edge the hand is mirrored
    // so that it reaches in from the left, pulse included.
    constexpr float PULSE_SCALE = 1.2f;
    // The previous step may have left the pointer mirrored, so the normal form is restored before
    // it is measured.
    tutorialPointer->setFlippedX(false);
    tutorialPointer->setAnchorPoint(engine::Vec2(0, 1));
    // On the first step the pointer has no parent yet, so the play area it is about to join is
    // used for the conversion.
    engine::Node* parent = playArea ? playArea.get() : tutorialPointer->getParent();
    if (!parent) return;
    const engine::Vec2 tip = parent->convertToWorldSpace(tutorialPointer->getPosition());
    const float width = tutorialPointer->getContentSize().width * PULSE_SCALE;
    // Measured at the largest pulse size. A tip at x = 300 with a picture 50 wide reaches 360; in
    // a window 320 wide that is too far, and the pointer is mirrored.
    if (tip.x + width > engine::Director::getInstance()->getWinSize().width) {
        tutorialPointer->setFlippedX(true);
        // Mirroring puts the fingertip in the top-right corner, so the anchor moves there to keep
        // the tip on the same spot.
        tutorialPointer->setAnchorPoint(engine::Vec2(1, 1));
    }
}

// Repairs while it counts: an untouchable piece is made touchable and a displaced one is put back,
// so the message reports what was found before the repair. Calling it twice in a row on a resting
// board shows 0 for both the second time. Empty cells are only counted.
void GameLogic::onDebug() {
    int touchables = 0;
    int positions = 0;
    int nulls = 0;
    for (int r = rows - 1; r >= 0; --r) {
        for (int c = 0; c < columns; ++c) {
            Piece* piece = board[r][c];
            if (!piece) {
                ++nulls;
                continue;
            }
            if (!piece->touchable) {
                piece->touchable = true;
                ++touchables;
            }
            // The expected place comes from the row and column stored in the piece, not from the
            // cell it was found in.
            const engine::Vec2 at = getPointPiece(piece->row, piece->col);
            if (!(piece->getPosition() == at)) {
                piece->setPosition(at);
                ++positions;
            }
        }
    }
    playScene->showMessageBox(
        MyHelpers::formatString("touchable=%d,position=%d,null=%d", touchables, positions, nulls),
        "");
}

void GameLogic::save(engine::ValueMap&) {
    // This puzzle keeps no game in progress: the play screen finds the map empty and writes no
    // file.
}

}  // namespace DropPiece
