// The player's progress written when a game ends: the mode's total score, the stars, the open
// stages, the first clears and the OS leaderboards and achievements; and what the result screen
// is filled with. Every value lives in MyUserDefault, whose every set is already on disk, so a
// game's records survive the process being killed right after it ended.
#pragma once

#include <optional>
#include <string>

#include "Classes/puzzle/PlayHost.h"

class GameRecords {
  public:
    static constexpr const char* CLEARED_KEY_FORMAT = "dropPiece.cleared.%d.%d.%d";
    static constexpr const char* MAX_STAGE_INDEX_KEY_FORMAT = "dropPiece.maxStageIndex.%d";
    static constexpr const char* TOTAL_STARS_KEY = "DropPiece.TotalStars";
    static constexpr const char* CLEAR_COUNT_KEY = "dropPiece.clearCount";
    // Suffix of the lines of the game that set the best score, after the high-score key.
    static constexpr const char* BEST_LINES_SUFFIX = ".l";

    // "dropPiece.cleared.8.<mode>.<stage>": the stage was cleared at least once.
    static std::string clearedKey(int gameIndex, int stageIndex);
    // "dropPiece.maxStageIndex.<mode>": the highest open stage index of the mode.
    static std::string maxStageIndexKey(int gameIndex);
    // "DropPiece.totalScore.<mode>": the sum of the best scores of the mode's stages.
    static std::string totalScoreKey(int gameIndex);
    // Stage `stageIndex` of the mode is open: at most the stored highest open index.
    static bool isStageOpen(int gameIndex, int stageIndex);

    // What the recording step hands to the result step.
    struct Recording {
        // False for a game without a leader board (the tutorial): nothing was written and the
        // game leads back to the top screen instead of a result.
        bool recorded = false;
        int gameIndex = -1;
        int stageIndex = 0;
        bool cleared = false;
        // The stage had been cleared before this game.
        bool wasCleared = false;
    };

    // The recording step, once per finished game after its banner: totals, stars, the opening
    // of the next stage and the OS reports. The high score is not entered here (the result
    // screen does it), so the total is computed against the best from before this game.
    static Recording recordGame(const GameResult& result);

    // The fields of the result screen.
    struct ResultFields {
        int score = 0;
        int lines = 0;
        bool cleared = false;
        int gameId = 0;
        int gameIndex = -1;
        int stageIndex = -1;
        std::string highScoreKey;
        // 0 when the score is 0.
        int stars = 0;
        bool isLastStage = false;
        // This result opened the next stage for the first time.
        bool nextStageOpened = false;
        // Lives given back: 0 unless cleared with at least one star.
        int lifeReward = 0;
    };

    // The result step's records, two seconds after the recording step: on the first clear of
    // the stage it marks the stage cleared and counts it. Returns what the result screen shows.
    static ResultFields resultStep(const GameResult& result, bool wasCleared);
    // The same with the wasCleared of this game's recording step (read from the store when the
    // game was not recorded in this run).
    static ResultFields resultStep(const GameResult& result);

    // The result screen's entry of the score into the stage's table: its place (0 the best) or
    // -1; on a new best the game's lines are kept with it. A score of 0 is never entered.
    static int enterHighScore(const ResultFields& fields);

    // The recording waiting for its result step, if any (tests).
    static const std::optional<Recording>& pendingRecording() { return sPending; }
    static void clearPendingRecording() { sPending.reset(); }

  private:
    static thread_local std::optional<Recording> sPending;
};
