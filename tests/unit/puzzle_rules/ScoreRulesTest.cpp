// Score formulas, stars, time and gauges, the awards of an erase and the clear condition.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/puzzle/rules/ClearCondition.h"
#include "Classes/puzzle/rules/EraseAwards.h"
#include "Classes/puzzle/rules/ScoreRules.h"
#include "Classes/puzzle/rules/TextTemplate.h"

using namespace DropPiece::Rules;
using DropPiece::GameConst::GameStage;

namespace {

// Pins the arithmetic of scores, gauges, awards and goals with values worked out by hand. The
// formulas take a stage and counts and return a number; awardErase also changes the AwardCounters
// passed in, so its tests check both the awards and the counters left behind. Stages built by
// number supply the catalog's limits, while default records have fields overwritten to single out
// one rule. A goal of 0 means that the stage has no such goal.
TEST(BaseFormulas, ScoreAndFallTime) {
    // The units fit the piece count plus the square of what a group has beyond three: 5 + 4 = 9, 3
    // + 0 = 3, 4 + 1 = 5.
    EXPECT_EQ(calcScorePoint(5, 100), 900);
    EXPECT_EQ(calcScorePoint(3, 100), 300);
    EXPECT_EQ(calcScorePoint(4, 50), 250);
    // Seven pieces in a group of 5 and a group of 2: only the 5 earns the square.
    EXPECT_EQ(calcScorePoint(7, {5, 2}, 100), 1100);
    EXPECT_EQ(calcScorePoint(8, {4, 4}, 10), 100);
    EXPECT_FLOAT_EQ(calcPieceDownSec(0.05f, 1), 0.05f);
    // Zero rows take as long as one. From two rows to four the time grows by the square root of
    // two, as in free fall, not twofold.
    EXPECT_FLOAT_EQ(calcPieceDownSec(0.05f, 0), 0.05f);
    EXPECT_NEAR(calcPieceDownSec(0.05f, 2), 0.245f, 0.001f);
    EXPECT_NEAR(calcPieceDownSec(0.05f, 4), 0.346f, 0.001f);
}

TEST(EraseScore, ShotAndChainUnits) {
    GameStage s;
    s.scoreUnit = 100;
    s.chainScoreUnit = 100;
    struct Case {
        int n;
        bool chain;
        int points;
    };
    // A shot earns its size less two in units, a chain its size less one: 5 gives 3 and 8 gives 7.
    // One unit is the least, so even 0 pieces score 100.
    for (const Case& c :
         {Case{3, false, 100}, Case{5, false, 300}, Case{3, true, 200}, Case{8, true, 700},
          Case{2, false, 100}, Case{1, false, 100}, Case{1, true, 100}, Case{0, false, 100}}) {
        EXPECT_EQ(calcEraseScore(s, c.n, c.chain), c.points) << c.n << (c.chain ? " chain" : "");
    }
    s.chainScoreUnit = 30;  // each kind falls back to its own unit
    EXPECT_EQ(calcEraseScore(s, 1, true), 30);
    EXPECT_EQ(calcEraseScore(s, 3, true), 60);
}

TEST(EraseScore, AllClearBonus) {
    const GameStage s(101);
    EXPECT_EQ(calcAllClearBonus(s, 5, 0), 1000);
    EXPECT_EQ(calcAllClearBonus(s, 1, 0), 0);  // a single piece is no clearance
    EXPECT_EQ(calcAllClearBonus(s, 5, 2), 0);
}

TEST(Stars, ThresholdsOfStage101) {
    const GameStage s(101);
    struct Case {
        int score, current, stars;
    };
    // A threshold counts from its exact value: 9999 gives one star, 10000 two.
    for (const Case& c : {Case{0, 0, 1}, Case{9999, 1, 1}, Case{10000, 1, 2}, Case{14999, 2, 2},
                          Case{15000, 2, 3}, Case{200000, 0, 3}}) {
        EXPECT_EQ(calcStars(s, c.score, c.current), c.stars) << c.score;
    }
    GameStage high;  // 300, 5000, 10000: below the first threshold the stars stay as they were
    EXPECT_EQ(calcStars(high, 100, 0), 0);
    EXPECT_EQ(calcStars(high, 100, 2), 2);
}

TEST(RemainingTime, SixtySecondsShowSixtyAndEndAfterAbout59_9) {
    // The values fit the seconds left plus 0.9, cut toward zero: 59.05 + 0.9 = 59.95 gives 59, and
    // 0.05 + 0.9 = 0.95 gives 0. Past the limit the result turns negative, so the end cannot be
    // tested by equality with 0 alone.
    const double start = 1000.0;
    EXPECT_EQ(calcRemainSec(60, start, start), 60);
    EXPECT_EQ(calcRemainSec(60, start + 0.95, start), 59);
    EXPECT_EQ(calcRemainSec(60, start + 59.85, start), 1);
    EXPECT_EQ(calcRemainSec(60, start + 59.95, start), 0);
    EXPECT_EQ(calcRemainSec(60, start + 70.0, start), -9);
}

TEST(Gauges, ProgressByMode) {
    const GameStage ta(101), el(201), el2(202), rx(301);
    EXPECT_FLOAT_EQ(calcProgressGauge(ta, 0, 60, 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(calcProgressGauge(ta, 0, 30, 0, 0, 0), 0.5f);
    // Starting rows come off both sides: stage 201 gives (1 - 1) / (26 - 1) = 0, and stage 301
    // below gives (53 - 3) / (28 - 3) = 2.
    EXPECT_FLOAT_EQ(calcProgressGauge(el, 1, 0, 1, 9999, 0), 0.0f);     // rows win over score
    EXPECT_FLOAT_EQ(calcProgressGauge(el, 1, 0, 26, 0, 0), 1.0f);       // 25 rows added
    EXPECT_FLOAT_EQ(calcProgressGauge(el2, 1, 0, 50, 11500, 0), 0.5f);  // score goal
    EXPECT_FLOAT_EQ(calcProgressGauge(rx, 2, 0, 53, 0, 0), 2.0f);       // not capped
    GameStage erase;
    erase.goalScore = 0;
    erase.goalErase = 40;
    EXPECT_FLOAT_EQ(calcProgressGauge(erase, 2, 0, 0, 0, 10), 0.25f);
    erase.goalErase = 0;
    EXPECT_FLOAT_EQ(calcProgressGauge(erase, 2, 0, 0, 0, 10), 0.0f);
    EXPECT_FLOAT_EQ(calcProgressGauge(ta, -1, 60, 0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(calcBombGauge(ta, 9), 0.2f);
    EXPECT_FLOAT_EQ(calcBombGauge(GameStage(0), 9), 0.0f);
}

TEST(Awards, FullBombGaugeTurnsTheShooterIntoABombAndRestarts) {
    const GameStage s(101);  // gauge 45, bomb -6
    AwardCounters counters;
    counters.feverEraseCount = 40;
    EXPECT_EQ(awardErase(s, counters, 4, false, 100).gaugeBombType, PIECE_TYPE_NONE);
    EXPECT_EQ(counters.feverEraseCount, 44);
    // 44 + 6 = 50 passes the gauge of 45.
    EXPECT_EQ(awardErase(s, counters, 6, false, 400).gaugeBombType, -6);
    EXPECT_EQ(counters.feverEraseCount, 0);  // the surplus of 5 is lost
}

// The first entry whose size is reached wins, so a list must run from large to small: 120 meets
// 99, 98 and 97 but gets only the -10. Chain erases, the true flag, earn nothing here.
TEST(Awards, EraseSizeTakesTheFirstMatchingEntry) {
    GameStage s;  // (99, -10), (98, -4), (97, -6)
    EXPECT_TRUE(getEraseSizeBombs(s, 96, false).empty());
    EXPECT_EQ(getEraseSizeBombs(s, 97, false), std::vector<int>{-6});
    EXPECT_EQ(getEraseSizeBombs(s, 120, false), std::vector<int>{-10});
    EXPECT_TRUE(getEraseSizeBombs(s, 120, true).empty());
    s.eraseSizeBombs = {{5, -3, -5}, {4, -6}};
    EXPECT_EQ(getEraseSizeBombs(s, 4, false), std::vector<int>{-6});
    EXPECT_EQ(getEraseSizeBombs(s, 6, false), (std::vector<int>{-3, -5}));
}

TEST(Awards, PointAndChainAwardsQueueInOrder) {
    GameStage s;
    s.eraseSizeBombs = {{3, -10}};
    s.pointBombScore = 1000;
    s.pointBombTypes = {-4};
    s.continueEraseBombCount = 3;
    s.continueEraseBombTypes = {-3};
    AwardCounters counters;
    counters.pointBomb = 900;
    counters.continueEraseCount = 3;
    // The queue order is erase size, points, chain. 900 + 150 = 1050 reaches 1000, and the counter
    // drops to 0 instead of keeping the 50.
    const EraseAwards awards = awardErase(s, counters, 3, false, 150);
    EXPECT_EQ(awards.nextShootTypes, (std::vector<int>{-10, -4, -3}));
    EXPECT_EQ(counters.pointBomb, 0);
    EXPECT_EQ(counters.continueEraseCount, 0);

    counters.pointBomb = 100;
    counters.continueEraseCount = 2;
    EXPECT_TRUE(awardErase(s, counters, 2, false, 150).nextShootTypes.empty());
    EXPECT_EQ(counters.pointBomb, 250);
}

TEST(Awards, StagesWithoutAwardTypesQueueNothing) {
    const GameStage s(203);  // point and chain awards have no types, no erase-size entries
    AwardCounters counters{0, 500, 500000};
    const EraseAwards awards = awardErase(s, counters, 99, false, 10000);
    EXPECT_TRUE(awards.nextShootTypes.empty());
    // Without award types a full counter stays as it is and is not reset.
    EXPECT_EQ(counters.continueEraseCount, 500);
}

TEST(ClearCondition, GoalsOfTheStages) {
    GameStage none;
    // The default goal is 10000 points, so it must be cleared to get a stage without goals, which
    // counts as cleared from the start.
    none.goalScore = 0;
    struct Case {
        const char* name;
        GameStage stage;
        int score, rows, erased;
        bool cleared;
    };
    GameStage erase;
    erase.goalScore = 0;
    erase.goalErase = 30;
    // For 201 either the rows or the score is enough. Stage 305 has no score goal, so 99999 points
    // do not help at 52 rows.
    const std::vector<Case> cases{
        {"no goals", none, 0, 0, 0, true},
        {"time attack below the score", GameStage(101), 9999, 40, 0, false},
        {"time attack at the score", GameStage(101), 10000, 0, 0, true},
        {"201 by rows", GameStage(201), 0, 26, 0, true},
        {"201 by score", GameStage(201), 10000, 3, 0, true},
        {"201 neither", GameStage(201), 9999, 25, 0, false},
        {"305 at 53 rows", GameStage(305), 0, 53, 0, true},
        {"305 at 52 rows", GameStage(305), 99999, 52, 0, false},
        {"erase goal met", erase, 0, 0, 30, true},
        {"erase goal short", erase, 0, 0, 29, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCleared(c.stage, c.score, c.rows, c.erased), c.cleared) << c.name;
    }
    EXPECT_TRUE(isEraseGoalEnd(erase, 30));
    EXPECT_FALSE(isEraseGoalEnd(GameStage(101), 1000));
}

// Reaching the goal ends a stage only if continueAfterGoal is false. A goalRows of 0 is no goal,
// not one already met.
TEST(ClearCondition, RowGoalEndsOnlyStagesThatStopThere) {
    EXPECT_FALSE(isRowGoalEnd(GameStage(201), 25));
    EXPECT_TRUE(isRowGoalEnd(GameStage(201), 26));
    EXPECT_TRUE(isRowGoalEnd(GameStage(0), 6));
    EXPECT_FALSE(isRowGoalEnd(GameStage(305), 53));    // plays on
    EXPECT_FALSE(isRowGoalEnd(GameStage(205), 1000));  // no row goal
}

// There must be exactly as many numbers as %d, so a surplus number gives no result, just like a
// missing one. The error argument may be left out.
TEST(TextTemplate, FillsOnlyIntegerPlaceholders) {
    EXPECT_EQ(fillIntTemplate("%d秒 %d種類 100%%", {60, 3}), "60秒 3種類 100%");
    std::string error;
    EXPECT_FALSE(fillIntTemplate("%s", {1}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fillIntTemplate("%d %d", {1}));
    EXPECT_FALSE(fillIntTemplate("none", {1}));
    EXPECT_FALSE(fillIntTemplate("trailing %", {}));
}

}  // namespace
