// Score and gauge formulas.
#include "Classes/puzzle/rules/ScoreRules.h"

#include <cmath>

namespace DropPiece::Rules {

// Turns piece counts, scores and clock readings into points, stars, seconds and gauge fills. Each
// function works from its arguments alone and changes nothing, so the caller keeps the running
// totals.
float calcPieceDownSec(float unit, int rows) {
    if (rows <= 1) return unit;
    return std::sqrt(unit * static_cast<float>(rows) * 0.6f);
}

int calcScorePoint(int count, int unit) {
    int points = count * unit;
    // Five pieces at unit 150 give 750 + 4 x 150 = 1350.
    if (count > 3) points += (count - 3) * (count - 3) * unit;
    return points;
}

int calcScorePoint(int count, const std::vector<int>& groupSizes, int unit) {
    int points = count * unit;
    // The bonus is worked out per group: sizes 5 and 4 at unit 100 give 900 + 400 + 100 = 1400,
    // far less than one group of 9 would.
    for (int size : groupSizes) {
        if (size > 3) points += (size - 3) * (size - 3) * unit;
    }
    return points;
}

int calcEraseScore(const GameConst::GameStage& stage, int n, bool isChainErase) {
    const int unit = isChainErase ? stage.chainScoreUnit : stage.scoreUnit;
    // At unit 150, five pieces score 450 for a shot and 600 for a chain. Two pieces from a shot
    // would give 0, so the unit is returned instead.
    const int points = unit * (isChainErase ? n - 1 : n - 2);
    return points > 0 ? points : unit;
}

int calcAllClearBonus(const GameConst::GameStage& stage, int occupiedBefore, int occupiedAfter) {
    return occupiedBefore > 1 && occupiedAfter == 0 ? stage.allClearBonus : 0;
}

int calcStars(const GameConst::GameStage& stage, int scorePoint, int current) {
    const int count = static_cast<int>(stage.starScores.size());
    // Going down from 3 makes the first match the highest. With thresholds 300, 5000 and 10000, a
    // score of 6000 gives 2; the `count` test guards shorter lists.
    for (int i = 3; i >= 1; --i) {
        if (i <= count && scorePoint >= stage.starScores[i - 1]) return i;
    }
    return current;
}

int calcRemainSec(int timeLimitSec, double now, double startTime) {
    // The start allowance is a single-precision 0.9 widened to double.
    const double remaining = timeLimitSec - (now - startTime - static_cast<double>(0.9f));
    // With a limit of 60 and 10 seconds gone, about 50.9 remains and 50 is returned.
    return static_cast<int>(remaining);
}

float calcProgressGauge(const GameConst::GameStage& stage, int gameIndex, int remainSec,
                        int addRows, int scorePoint, int allEraseCount) {
    switch (gameIndex) {
        case 0:
            return stage.timeLimitSec != 0
                       ? static_cast<float>(remainSec) / static_cast<float>(stage.timeLimitSec)
                       : 0.0f;
        case 1:
        case 2:
            // Goals are tried in the order rows, score, erased pieces, so goalErase counts only
            // when the other two are unset.
            if (stage.goalRows > 0) {
                // Starting rows are taken off both sides: goal 23, start 3 and 13 rows added give
                // 10 / 20 = 0.5. A zero span counts as full, avoiding a division by zero.
                const int span = stage.goalRows - stage.initRows;
                return span != 0
                           ? static_cast<float>(addRows - stage.initRows) / static_cast<float>(span)
                           : 1.0f;
            }
            if (stage.goalScore >= 1) {
                return static_cast<float>(scorePoint) / static_cast<float>(stage.goalScore);
            }
            if (stage.goalErase >= 1) {
                return static_cast<float>(allEraseCount) / static_cast<float>(stage.goalErase);
            }
            return 0.0f;
        default:
            return 0.0f;
    }
}

float calcBombGauge(const GameConst::GameStage& stage, int feverEraseCount) {
    if (stage.bombGaugeCount <= 0) return 0.0f;
    return static_cast<float>(feverEraseCount) / static_cast<float>(stage.bombGaugeCount);
}

}  // namespace DropPiece::Rules
