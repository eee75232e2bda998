// The end-of-game recording and result steps over MyUserDefault and the host's game service.
#include "Classes/play/GameRecords.h"

#include <cstddef>

#include "Classes/play/GameHelpers.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyUserDefault.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"

// Writes a finished game's progress in steps whose order matters. recordGame updates totals, stars
// and the open stage, and leaves a Recording in sPending; resultStep uses its wasCleared to tell a
// first clear from a repeat, marks the stage and empties sPending. enterHighScore comes after
// recordGame, which needs the old best score to correct the total. sPending is per thread, so both
// steps must run on the same one.
thread_local std::optional<GameRecords::Recording> GameRecords::sPending;

namespace {
constexpr int GAME_ID = Constant::GAME_ID_DROPPIECE;
}

std::string GameRecords::clearedKey(int gameIndex, int stageIndex) {
    return engine::formatString(CLEARED_KEY_FORMAT, GAME_ID, gameIndex, stageIndex);
}

std::string GameRecords::maxStageIndexKey(int gameIndex) {
    return engine::formatString(MAX_STAGE_INDEX_KEY_FORMAT, gameIndex);
}

std::string GameRecords::totalScoreKey(int gameIndex) {
    return DropPiece::GameConst::getTotalScoreKey(gameIndex);
}

bool GameRecords::isStageOpen(int gameIndex, int stageIndex) {
    return stageIndex <=
           MyUserDefault::getInstance()->getIntegerForKey(maxStageIndexKey(gameIndex));
}

GameRecords::Recording GameRecords::recordGame(const GameResult& result) {
    const int g = result.gameIndex;
    const int s = result.stageIndex;
    Recording recording;
    recording.gameIndex = g;
    recording.stageIndex = s;
    recording.cleared = result.cleared;
    // Dropped before the early return, so a game without a leader board cannot leave an older
    // game's recording for the result step.
    sPending.reset();
    if (Constant::RANKING::getLeaderBoardId(GAME_ID, g, s) <= 1) return recording;

    MyUserDefault* store = MyUserDefault::getInstance();
    const bool osRanking = Constant::isEnableOSRanking(GAME_ID);
    recording.recorded = true;
    // Only read here. resultStep sets this key later, so the value still describes the time before
    // this game.
    recording.wasCleared = store->getBoolForKey(clearedKey(g, s));

    const int score = result.scorePoint;
    if (score > 0) {
        int total = store->getIntegerForKey(totalScoreKey(g));
        const int best = MyHelpers::getHighScore(result.highScoreKey);
        // -1 means the stage has no score yet, so the whole score is added. Otherwise only the
        // improvement counts: total 5000, old best 1200 and score 1500 give 5300, and a score of
        // 1200 or less leaves 5000.
        if (best == -1) {
            total += score;
        } else if (best < score) {
            total = total - best + score;
        }
        store->setIntegerForKey(totalScoreKey(g), total);
        if (osRanking)
            MyOSService::postScoreToOSRanking(Constant::getStageOSLeaderboardId(g), total);

        // Stars are added for every scoring game, not just for a new best, so playing a stage
        // again adds to the total again.
        if (result.stars > 0) {
            const int stars =
                GameHelpers::reportAchivementItemTotalStars(TOTAL_STARS_KEY, result.stars);
            if (osRanking)
                MyOSService::postScoreToOSRanking(Constant::OS_LEADERBOARD_ID_STARS(), stars);
        }
    }

    if (result.cleared) {
        const int max = store->getIntegerForKey(maxStageIndexKey(g));
        // Only a clear at or beyond the highest open stage moves the limit: with max 4, clearing
        // stage 4 stores 5, while clearing stage 2 changes neither the limit nor the selected
        // stage.
        if (s >= max) {
            store->setIntegerForKey(maxStageIndexKey(g), s + 1);
            // The stage list opens on the stage just opened.
            store->setIntegerForKey(SelectStageScene::selectedStageKey, s + 1);
        }
        if (osRanking) GameHelpers::reportAchivementItemWithGameIndexClearedStageIndex(g, s);
    }
    sPending = recording;
    return recording;
}

GameRecords::ResultFields GameRecords::resultStep(const GameResult& result, bool wasCleared) {
    const int g = result.gameIndex;
    const int s = result.stageIndex;
    const int stageCount = DropPiece::GameConst::getStageCount(g);
    ResultFields fields;
    fields.score = result.scorePoint;
    fields.lines = result.lines;
    fields.cleared = result.cleared;
    fields.gameId = GAME_ID;
    fields.gameIndex = g;
    fields.stageIndex = s;
    fields.highScoreKey = result.highScoreKey;
    fields.stars = result.scorePoint > 0 ? result.stars : 0;
    fields.isLastStage = s + 1 == stageCount;
    // False on a repeated clear and on the last stage, which has no stage after it.
    fields.nextStageOpened = result.cleared && !wasCleared && s < stageCount - 1;
    if (result.stars > 0 && result.cleared) {
        // Rewards are indexed from one star, so 3 stars read entry 2. A list that is too short
        // leaves the reward at 0 and is logged.
        const size_t i = static_cast<size_t>(result.stars - 1);
        if (i < result.starLifeRewards.size()) {
            fields.lifeReward = result.starLifeRewards[i];
        } else {
            engine::logError("mode %d stage %d: no life reward for %d stars (%zu rewards)", g, s,
                             result.stars, result.starLifeRewards.size());
        }
    }

    if (result.cleared && !wasCleared && Constant::isEnableOSRanking(GAME_ID)) {
        // The flag and the count change together under the wasCleared check, so a later game on
        // this stage that finds the flag set does not count it twice.
        MyUserDefault::getInstance()->setBoolForKey(clearedKey(g, s), true);
        GameHelpers::reportAchivementItemAllGamesClear(CLEAR_COUNT_KEY,
                                                       DropPiece::GameConst::getAllStageCount());
    }
    // The recording serves one result; a later call without a new one reads the store instead.
    sPending.reset();
    return fields;
}

GameRecords::ResultFields GameRecords::resultStep(const GameResult& result) {
    bool wasCleared = false;
    // Mode and stage must match, since a pending recording from another stage would give the wrong
    // answer about a first clear.
    if (sPending && sPending->gameIndex == result.gameIndex &&
        sPending->stageIndex == result.stageIndex) {
        wasCleared = sPending->wasCleared;
    } else {
        wasCleared = MyUserDefault::getInstance()->getBoolForKey(
            clearedKey(result.gameIndex, result.stageIndex));
    }
    return resultStep(result, wasCleared);
}

int GameRecords::enterHighScore(const ResultFields& fields) {
    if (fields.score <= 0) return -1;
    const int place = MyHelpers::addHighScore(fields.highScoreKey, fields.score);
    // Lines are replaced only when the score takes first place, so they stay paired with the best
    // score; lower places keep the stored value.
    if (place == 0) {
        MyUserDefault::getInstance()->setIntegerForKey(fields.highScoreKey + BEST_LINES_SUFFIX,
                                                       fields.lines);
    }
    return place;
}
