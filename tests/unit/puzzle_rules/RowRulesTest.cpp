// Rising rows and their schedules, the type bag, the danger rule, landing and settling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "BoardFixtures.h"
#include "Classes/puzzle/rules/Landing.h"
#include "Classes/puzzle/rules/RisingRows.h"
#include "Classes/puzzle/rules/RowSchedule.h"
#include "Classes/puzzle/rules/ScoreRules.h"
#include "Classes/puzzle/rules/Settling.h"
#include "Classes/puzzle/rules/TypeBag.h"
#include "engine/base/Random.h"
#include "tests/unit/LogRecorder.h"

using namespace DropPiece::Rules;
using DropPiece::GameConst::GameStage;
using fixtures::board;
using Lines = std::vector<std::string>;

namespace {

// Checks the rules that carry a game from one row to the next, up to settling the board after an
// erase. Row tests pass a GameStage and a RowProgress to addRowsPP, which advances the counters,
// queues specials and can rewrite the stage's interval; the take functions then consume what has
// come due. startOf copies the type count because a run keeps its own, which the schedule raises.
// Board tests draw lines that end at bottom row 10, apply a rule and compare the cells.
RowProgress startOf(const GameStage& stage) {
    RowProgress p;
    p.numType = stage.numType;
    return p;
}

TEST(RowCount, StartingRowsCountAndTypesFollowTheSchedule) {
    GameStage stage(101);  // 2 types, 3 from row 12; specials from row 17
    RowProgress p = startOf(stage);
    for (int i = 0; i < stage.initRows; ++i) EXPECT_FALSE(addRowsPP(stage, p));
    EXPECT_EQ(p.addRows, 2);
    EXPECT_EQ(p.boardRowIndex, 2);
    while (p.addRows < 11) EXPECT_FALSE(addRowsPP(stage, p));
    // The count goes from 11 to 12 and meets the entry {12, 3}. Only the call that changes the
    // type count returns true, so a caller has to act on it at once.
    EXPECT_TRUE(addRowsPP(stage, p));  // row 12: the bag must be emptied
    EXPECT_EQ(p.numType, 3);
    EXPECT_FALSE(addRowsPP(stage, p));
    EXPECT_EQ(p.numType, 3);
}

TEST(RowCount, SpecialsOfNewRowsOneEntryPerRow) {
    GameStage stage(302);  // (8, -3), (18, -10)
    RowProgress p = startOf(stage);
    p.addRows = 16;  // far past the first entry: still only one entry per counted row
    addRowsPP(stage, p);
    EXPECT_EQ(p.nextPlayAreaBombs, std::vector<int>{-3});
    // The count is now 18 and reaches the second entry; the call before stood at 17 and took only
    // the one for row 8.
    addRowsPP(stage, p);
    EXPECT_EQ(p.nextPlayAreaBombs, (std::vector<int>{-3, -10}));
    addRowsPP(stage, p);
    EXPECT_EQ(p.nextPlayAreaBombsIndex, 2);
    EXPECT_EQ(takeRowSpecial(p), -3);
    EXPECT_EQ(takeRowSpecial(p), -10);
    EXPECT_EQ(takeRowSpecial(p), PIECE_TYPE_NONE);
}

TEST(RowCount, RowIntervalTakesTheLastEntryReached) {
    GameStage stage(201);  // 5.0; 6: 4.5, 11: 3.5, 16: 2.5, 21: 1.5
    RowProgress p = startOf(stage);
    std::map<int, float> seen;
    while (p.addRows < 25) {
        addRowsPP(stage, p);
        // addRowsPP writes the interval into the stage itself, so the stage cannot be const and a
        // second run needs a fresh one. Row 15 lies between the entries 11 and 16 and keeps 3.5.
        seen[p.addRows] = stage.addRowSec;
    }
    EXPECT_FLOAT_EQ(seen[5], 5.0f);
    EXPECT_FLOAT_EQ(seen[6], 4.5f);
    EXPECT_FLOAT_EQ(seen[15], 3.5f);
    EXPECT_FLOAT_EQ(seen[21], 1.5f);
    EXPECT_FLOAT_EQ(seen[25], 1.5f);
}

// An entry is handed out once: at 11 rows the first gives 4 and moves nextIcesIndex on, so asking
// again gives 0. The caller must use the returned number, as it cannot be fetched twice.
TEST(SleepingPieces, CountsByRowsThenByScore) {
    GameStage stage(202);  // 11: 4, 31: 8, ...
    RowProgress p = startOf(stage);
    p.addRows = 10;
    EXPECT_EQ(takeSleepingCount(stage, p, 0), 0);
    p.addRows = 11;
    EXPECT_EQ(takeSleepingCount(stage, p, 0), 4);
    EXPECT_EQ(takeSleepingCount(stage, p, 0), 0);  // next entry waits for row 31
    p.addRows = 31;
    EXPECT_EQ(takeSleepingCount(stage, p, 0), 8);
    EXPECT_EQ(p.nextIcesIndex, 2);

    GameStage byScore;
    byScore.icesByRows = {{5, 2}};
    // One index serves both lists. The rows entry moves it from 0 to 1, so the score list is read
    // at {1000, 6} and {0, 1} is passed over.
    byScore.icesByScore = {{0, 1}, {1000, 6}};
    RowProgress q;
    q.addRows = 5;
    // The rows entry is taken, then the score entry at the advanced index overrides it.
    EXPECT_EQ(takeSleepingCount(byScore, q, 1000), 6);
    EXPECT_EQ(q.nextIcesIndex, 2);
}

// The third argument is the start column. From 6 the walk takes 6 and 7 and wraps to 0; from 1 it
// skips the special in column 2. It stops after one lap, so asking for 8 repeats nothing.
TEST(SleepingPieces, WalkWrapsAndPassesSpecials) {
    const std::vector<int> row{0, 1, -6, 2, 0, 1, 2, 0};
    EXPECT_EQ(getSleepingColumns(row, 3, 6), (std::vector<int>{6, 7, 0}));
    EXPECT_EQ(getSleepingColumns(row, 3, 1), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(getSleepingColumns(row, 8, 2).size(), 7u);  // at most the non-special pieces
    EXPECT_TRUE(getSleepingColumns(row, 0, 2).empty());
}

TEST(RowTimers, TimedAndRefillRowsWaitForShotsAndErases) {
    GameStage timed;
    timed.addRowSec = 5.0f;
    timed.refillPieces = 0;
    GameStage refill(0);  // refill below 16 pieces, at least 1 second apart
    struct Case {
        const char* name;
        const GameStage* stage;
        RowTiming timing;
        bool due;
    };
    // A speed-up of 2 cuts the 5 seconds to 3, so 103 is due. For the refill stage 15 pieces are
    // below 16 but 16 are not, however long the wait.
    const std::vector<Case> cases{
        {"before the interval", &timed, {104.9, 100, 0, 40, false, false}, false},
        {"at the interval", &timed, {105.0, 100, 0, 40, false, false}, true},
        {"shot in flight", &timed, {106.0, 100, 0, 40, false, true}, false},
        {"erase running", &timed, {106.0, 100, 0, 40, true, false}, false},
        {"speed-up shortens", &timed, {103.0, 100, 2.0f, 40, false, false}, true},
        {"few pieces, too soon", &refill, {100.5, 100, 0, 10, false, false}, false},
        {"few pieces, after the delay", &refill, {101.0, 100, 0, 15, false, false}, true},
        {"enough pieces", &refill, {130.0, 100, 0, 16, false, false}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRowDue(*c.stage, c.timing), c.due) << c.name;
}

TEST(RowTimers, SpeedUpAndShotRows) {
    EXPECT_FALSE(isSpeedUpDue(GameStage(201), 1000, 0));  // endless: speedUpSec 0
    EXPECT_FALSE(isSpeedUpDue(GameStage(101), 1000, 0));  // time limit
    // Exactly 30 seconds after the start at 100 is enough.
    EXPECT_TRUE(isSpeedUpDue(GameStage(301), 130, 100));
    EXPECT_FALSE(isSpeedUpDue(GameStage(301), 129.9, 100));
    EXPECT_FALSE(isShotRowDue(GameStage(304), 3));
    EXPECT_TRUE(isShotRowDue(GameStage(304), 4));
    // A dropsPerRow of 0 turns shot rows off.
    EXPECT_FALSE(isShotRowDue(GameStage(201), 100));
}

TEST(TypeBag, TenOfEachTypeAndRefillAfterChange) {
    engine::seedRandom(7);
    TypeBag bag;
    std::map<int, int> drawn;
    for (int i = 0; i < 20; ++i) ++drawn[bag.draw(2)];
    EXPECT_EQ(drawn, (std::map<int, int>{{0, 10}, {1, 10}}));
    EXPECT_EQ(bag.draw(2) >= 0, true);
    EXPECT_EQ(bag.size(), 19);  // refilled to 20, one drawn
    bag.clear();
    bag.draw(3);
    EXPECT_EQ(bag.size(), 29);
}

// The generator is shared, so an order repeats only if it is seeded again and nothing else draws
// in between. With no types both calls return 0, and one error is logged for the two.
TEST(TypeBag, SameSeedSameOrderAndNoTypesDrawsZero) {
    auto sequence = [](long seed) {
        engine::seedRandom(seed);
        TypeBag bag;
        std::vector<int> out;
        for (int i = 0; i < 12; ++i) out.push_back(bag.draw(4));
        return out;
    };
    EXPECT_EQ(sequence(3), sequence(3));
    EXPECT_NE(sequence(3), sequence(4));
    LogRecorder log;
    TypeBag bag;
    EXPECT_EQ(bag.draw(0), 0);
    EXPECT_EQ(randomBoardType(0), 0);
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST(Rising, PieceInRowOneEndsTheGameEvenWithRowZeroEmpty) {
    Board b = board(Lines(10, "1......."));  // rows 1-10
    // The copy shows that a refused rise leaves the whole board as it was.
    const Board before = b;
    EXPECT_TRUE(isRiseFatal(b));
    EXPECT_FALSE(riseRows(b));
    EXPECT_EQ(b, before);
}

TEST(Rising, EveryPieceMovesUpOneRow) {
    Board b = board({"1.......", "2b.....C"});
    ASSERT_TRUE(riseRows(b));
    EXPECT_EQ(fixtures::bottomLines(b, 3), (Lines{"1.......", "2b.....C", "........"}));
}

TEST(Danger, FreeTopLinesAndWarning) {
    Board b = board({"1.......", "........", "........", "........", "........", "........",
                     "1......."});  // highest piece in row 4
    // Row 4 is the highest in use, so rows 1 to 3 are free; row 0 is not counted. The warning
    // includes its limit: 3 free lines at a limit of 3.
    EXPECT_EQ(getFreeTopLines(b), 3);
    EXPECT_TRUE(isLinesWarning(getFreeTopLines(b), 3));
    EXPECT_EQ(getFreeTopLines(b, 2), 1);  // a piece flying to row 2 counts
    EXPECT_EQ(getFreeTopLines(Board()), 11);
    EXPECT_FALSE(isLinesWarning(getFreeTopLines(Board()), 3));
}

TEST(Landing, LandingRowAndFullColumns) {
    const Board b = board({".1......", ".1......", "21......"});
    EXPECT_EQ(getLandingRow(b, 0), 9);
    EXPECT_EQ(getLandingRow(b, 1), 7);
    EXPECT_EQ(getLandingRow(b, 2), 10);
    const Board tall = board(Lines(10, "1......."));
    EXPECT_EQ(getLandingRow(tall, 0), 0);  // filled to row 1: the shot ends the game
}

TEST(Landing, RisenRowPushesTheLandingUp) {
    Board b = board({"1.......", "1......."});
    EXPECT_EQ(getLandingCellRow(b, 8, 0), 8);
    EXPECT_EQ(getLandingCellRow(b, 9, 0), 8);        // a row rose during the flight
    const Board tall = board(Lines(9, "1......."));  // rows 2-10
    // Row 3 is taken and so is row 2 above it. The answer is nullopt although row 1 is free, so
    // callers must cope with having no cell.
    EXPECT_EQ(getLandingCellRow(tall, 3, 0), std::nullopt);
}

TEST(Landing, TouchColumnIsClampedToTheWell) {
    EXPECT_EQ(getColumnAt(-35.0f, 40.0f, 8), 0);  // a drag off the left edge
    EXPECT_EQ(getColumnAt(0.0f, 40.0f, 8), 0);
    EXPECT_EQ(getColumnAt(79.9f, 40.0f, 8), 1);
    EXPECT_EQ(getColumnAt(319.0f, 40.0f, 8), 7);
    // 1e30 / 40 does not fit an int, so the quotient has to be clamped before it is converted. A
    // cell width of 0 gives column 0.
    EXPECT_EQ(getColumnAt(1e30f, 40.0f, 8), 7);
    EXPECT_EQ(getColumnAt(100.0f, 0.0f, 8), 0);
}

TEST(Settling, PiecesFallIntoTheGapsBelowThem) {
    Board b = board({
        "1.2.....",
        "..3.....",
        "3.......",
        "........",
        "5..6....",
    });
    EXPECT_TRUE(isExistFloatingPieces(b));
    // In column 2 the 3 drops from row 7 to 10, which makes row 9 the target of the 2 above it.
    // Lower pieces have to be placed first for such targets to come out right.
    const std::vector<Fall> falls = settleBoard(b);
    EXPECT_EQ(fixtures::bottomLines(b, 5), (Lines{
                                               "........",
                                               "........",
                                               "1.......",
                                               "3.2.....",
                                               "5.36....",
                                           }));
    // Bottom row first, columns from the left; each piece once, timed by the rows it fell.
    const float three = calcPieceDownSec(FALL_UNIT_SEC, 3);
    EXPECT_EQ(falls, (std::vector<Fall>{{{7, 2}, {10, 2}, three},
                                        {{8, 0}, {9, 0}, 0.05f},
                                        {{6, 2}, {9, 2}, three},
                                        {{6, 0}, {8, 0}, calcPieceDownSec(FALL_UNIT_SEC, 2)}}));
    EXPECT_FALSE(isExistFloatingPieces(b));
    EXPECT_FALSE(isNeedCloseUp(b));
    EXPECT_TRUE(settleBoard(b).empty());
}

// The 2 is marked as moving, so it keeps row 9 and yields no Fall, while the 1 drops past it from
// row 8 to 10.
TEST(Settling, MovingPiecesStayAndOthersPassThem) {
    Board b = board({"1.......", "2.......", "........"});
    CellMask moving;
    moving.set(9, 0);
    const std::vector<Fall> falls = settleBoard(b, moving);
    EXPECT_EQ(fixtures::bottomLines(b, 3), (Lines{"........", "2.......", "1......."}));
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_EQ(falls[0].from, (Cell{8, 0}));
}

}  // namespace
