// Moves in virtual time over small boards: groups, specials, sleeping pieces, chains, awards,
// full columns, aiming by drag and the swap of the waiting piece.
#include <gtest/gtest.h>

#include "Classes/puzzle/GameLogic.h"
#include "PuzzleTestSupport.h"

namespace {

using puzzletest::PuzzleEnvironment;
using puzzletest::TestHost;

class MoveTest : public ::testing::Test {
  protected:
    PuzzleEnvironment env;
    TestHost host;
    // Null until play() sets it, so each test calls play() before it uses the logic or the helpers
    // below.
    DropPiece::GameLogic* logic = nullptr;

    // A game of the mode and stage in play, over `bottomRows`, with the shooter holding `type`.
    void play(int gameIndex, int stageIndex, const std::vector<std::string>& bottomRows, int type) {
        logic = host.createLogic(gameIndex, stageIndex);
        puzzletest::startAndPlay(env, *logic);
        ASSERT_TRUE(logic->isPlaying);
        // The board is replaced only once play has begun, so these rows take the place of the
        // starting ones. They are listed from top to bottom, the last one lying on the floor of
        // the well.
        puzzletest::setBoard(*logic, bottomRows);
        logic->getShootPiece()->changeType(type);
    }
    void tapColumn(int col) { logic->onTouchDown(host.cellToScene(5, col)); }
    // Returns the lowest `count` rows, top one first, in the same notation that play() takes.
    std::vector<std::string> bottom(int count) {
        std::vector<std::string> lines = puzzletest::dumpLines(*logic);
        return std::vector<std::string>(lines.end() - count, lines.end());
    }
};

// The second shot lands on the 0 in column 1 and forms an L with the two 0s of the bottom row.
// Once they are gone, the 1 above column 0 drops one row, which leaves "1.1..0..".
TEST_F(MoveTest, AnLShapeOfThreeIsErasedAndTwoAloneStay) {
    play(2, 0, {"1.......", "001....."}, 0);
    tapColumn(5);  // no group: stays where it lands
    env.advance(1.0);
    EXPECT_EQ(bottom(2), (std::vector<std::string>{"1.......", "001..0.."}));
    EXPECT_EQ(logic->scorePoint, 0);

    // The waiting piece has become the shooter by now, so its type has to be set again.
    logic->getShootPiece()->changeType(0);
    tapColumn(1);
    env.advance(0.2);
    EXPECT_TRUE(logic->isShotFlying());
    env.advance(1.0);
    EXPECT_EQ(bottom(2), (std::vector<std::string>{"........", "1.1..0.."}));
    EXPECT_EQ(logic->scorePoint, 100);  // 301: 100 x (3 - 2)
    EXPECT_EQ(logic->getAllEraseCount(), 3);
    EXPECT_EQ(logic->getContinueEraseCount(), 1);
    EXPECT_FALSE(logic->isBoardBusy());
    // Erased pieces go to the recycle pool. Only a lower bound is checked, as other pieces may be
    // in it.
    EXPECT_GE(logic->getRecyclePool().size(), 3u);
}

// The shot lands beside the two 0s of column 0 and erases them. The 1 above them falls two rows
// onto the 1s of the bottom row and makes the second group of three, while the lone 0 in column 7
// stays.
TEST_F(MoveTest, ChainEraseUsesTheChainFormula) {
    play(2, 0, {"1.......", "0.......", "0.......", "11.....0"}, 0);
    tapColumn(1);
    env.advance(2.0);
    EXPECT_EQ(bottom(4),
              (std::vector<std::string>{"........", "........", "........", ".......0"}));
    EXPECT_EQ(logic->scorePoint, 100 + 200);  // shot 100 x (3 - 2), chain 100 x (3 - 1)
    EXPECT_EQ(logic->getAllEraseCount(), 6);
}

// The sleeping 0s, written "a", link the group: the 0 in column 3 is reached only through them.
// Three awake pieces are erased and scored, and the two sleepers stay in place and wake up.
TEST_F(MoveTest, SleepingMembersWakeAndOnlyAwakeOnesCount) {
    play(2, 0, {"0aa0...."}, 0);
    tapColumn(0);
    env.advance(1.5);
    EXPECT_EQ(bottom(2), (std::vector<std::string>{"........", ".00....."}));
    EXPECT_EQ(logic->getAllEraseCount(), 3);
    EXPECT_EQ(logic->scorePoint, 100);
}

// A special piece works when it lands and also when another piece lands on it. In the "landed on"
// row case the 1 comes to rest above the special, is not erased with the row and drops into the
// emptied row.
TEST_F(MoveTest, SpecialPiecesByLandingAndByBeingLandedOn) {
    // The bomb dropped on column 1 clears columns 0 to 2 of the top two rows and leaves the two
    // rows below; the large one on column 0 clears columns 0 to 3. The colour change turns the 1s
    // in columns 1 and 3 into 0s and leaves six touching 0s standing, although a normal shot
    // erases three.
    struct Case {
        const char* what;
        std::vector<std::string> board;
        // Type given to the shooter; the negative ones are special pieces.
        int type;
        int col;
        std::vector<std::string> after;
    } cases[] = {
        {"row, landing", {"0.1.0.1.", "10101010"}, -3, 1, {"........", "10101010"}},
        {"row, landed on", {"0H1.0.1.", "10101010"}, 1, 1, {".1......", "10101010"}},
        {"column, landing",
         {"0.......", "1.......", "0......1"},
         -5,
         0,
         {"........", "........", ".......1"}},
        {"bottom row", {"0.......", "01010101"}, -4, 3, {"........", "0......."}},
        {"bomb", {"0101", "1010", "0101", "1010"}, -6, 1, {"...1", "...0", "0101", "1010"}},
        {"large bomb", {"01010101", "10101010"}, -7, 0, {"....0101", "....1010"}},
        {"one type, landed on", {"S0101010"}, 1, 0, {"........", ".0.0.0.0"}},
        {"colour change erases nothing", {"01010101"}, -10, 2, {"..0.....", "00000101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(2, 0, c.board, c.type);
        tapColumn(c.col);
        env.advance(2.0);
        std::vector<std::string> expected = c.after;
        // The tables leave off empty columns on the right, while the dump always has eight, so
        // short rows are filled up with dots.
        for (std::string& line : expected) line.resize(8, '.');
        EXPECT_EQ(bottom(static_cast<int>(expected.size())), expected);
        EXPECT_FALSE(logic->isBoardBusy());
    }
}

TEST_F(MoveTest, AShotIntoAFullColumnEndsTheGameFailed) {
    // Ten pieces fill rows 1 to 10 and leave only row 0 free, so the shot has nowhere to land.
    play(2, 0, {"0", "1", "0", "1", "0", "1", "0", "1", "0", "1"}, 0);
    tapColumn(0);
    EXPECT_FALSE(logic->isPlaying);
    // Checked before any time passes: the tap itself ends the game. The result is recorded later,
    // and it is shown later still.
    EXPECT_EQ(host.gameOverCalls, 1);
    env.advance(1.4);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.recorded[0].reason, "failed");
    EXPECT_FALSE(host.recorded[0].cleared);  // 301 needs 28 rows
    env.advance(2.0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_TRUE(logic->getUsePieceList().empty());
    EXPECT_EQ(host.getMember("telop"), nullptr);  // freed with the pools
}

TEST_F(MoveTest, BombGaugeTurnsTheShooterIntoABomb) {
    play(0, 0, {"1.......", "001....."}, 0);  // 101: gauge of 45, type -6
    logic->setFeverEraseCount(43);
    tapColumn(1);
    env.advance(1.0);
    EXPECT_EQ(logic->getFeverEraseCount(), 0);  // 46 reached 45; the surplus is lost
    ASSERT_NE(logic->getShootPiece(), nullptr);
    EXPECT_EQ(logic->getShootPiece()->type, -6);
}

TEST_F(MoveTest, EraseSizePointAndChainAwardsQueueInOrder) {
    play(2, 0, {"1.......", "001....."}, 0);
    // This is a copy, so the changes below take effect only when setStage() hands it back.
    DropPiece::GameConst::GameStage stage = logic->getStage();
    // A group of three matches the entry for 3 and earns -5; the -7 would need four.
    stage.eraseSizeBombs = {{4, -7}, {3, -5}};
    stage.pointBombScore = 100;
    stage.pointBombTypes = {-4};
    stage.continueEraseBombCount = 1;
    stage.continueEraseBombTypes = {-3};
    logic->setStage(stage);
    tapColumn(1);
    env.advance(1.0);
    // One shot earns all three awards, queued by size, then points, then chain. The 100 points
    // just reach the limit of 100, and the point and chain counters return to 0.
    EXPECT_EQ(logic->getNextShootTypes(), (std::vector<int>{-5, -4, -3}));
    EXPECT_EQ(logic->getPointBomb(), 0);
    EXPECT_EQ(logic->getContinueEraseCount(), 0);
    // The next shooter pieces take the queue first in, first out.
    const int waiting = logic->getNextShootPiece()->type;
    tapColumn(7);
    env.advance(1.0);
    EXPECT_EQ(logic->getShootPiece()->type, waiting);
    // An award enters at the waiting place, so the piece already waiting is shot before it.
    EXPECT_EQ(logic->getNextShootPiece()->type, -5);
}

TEST_F(MoveTest, DraggingOffTheLeftEdgeKeepsTheShooterOverColumnZero) {
    play(2, 0, {"........"}, 1);
    engine::Node* chara = host.getMember("chara");
    // Touches are given in scene coordinates, so the position of the node is converted from its
    // parent's space.
    const engine::Vec2 cat = chara->getParent()->convertToWorldSpace(chara->getPosition());
    logic->onTouchDown(cat);
    // Touching the cat takes hold of the shooter instead of shooting; the shot goes off on
    // release.
    EXPECT_TRUE(logic->isDraggingShooter());
    logic->onTouchMove(engine::Vec2(-60, cat.y));
    // An x of -60 lies left of column 0, so the column is held at 0 and does not become negative.
    EXPECT_EQ(logic->getShootPieceCol(), 0);
    EXPECT_EQ(logic->getShootPiece()->getPosition(), logic->getPointPiece(0, 0));
    logic->onTouchUp(engine::Vec2(-60, cat.y));
    env.advance(1.0);
    EXPECT_EQ(bottom(1)[0], "1.......");
}

TEST_F(MoveTest, Button1SwapsShooterAndWaitingPiece) {
    play(2, 0, {"........"}, 1);
    Piece* shooter = logic->getShootPiece();
    Piece* waiting = logic->getNextShootPiece();
    const engine::Vec2 shooterAt = shooter->getPosition();
    const engine::Vec2 waitingAt = waiting->getPosition();
    logic->onButton1();
    // If this call were accepted, it would swap the two back and the checks below would see the
    // old order.
    logic->onButton1();  // refused while the pieces move
    env.advance(0.35);
    EXPECT_EQ(logic->getShootPiece(), waiting);
    EXPECT_EQ(logic->getNextShootPiece(), shooter);
    EXPECT_TRUE(waiting->getPosition().fuzzyEquals(shooterAt, 0.01f));
    EXPECT_TRUE(shooter->getPosition().fuzzyEquals(waitingAt, 0.01f));
    // The old shooter now has the size of the waiting place, 46 points wide whatever the width of
    // its image.
    EXPECT_FLOAT_EQ(shooter->getScale(), 46.0f / shooter->getContentSize().width);
}

TEST_F(MoveTest, TwoRowAdditionsAtOnceRunOneAfterTheOther) {
    play(2, 0, {"10101010"}, 1);
    const int rows = logic->getAddRows();
    logic->addRow(false);
    logic->addRow(false);
    // The first addition counts at once; the second waits until the first row has risen, between
    // 0.2 and 0.25 s later.
    EXPECT_EQ(logic->getAddRows(), rows + 1);
    env.advance(0.2);
    EXPECT_EQ(logic->getAddRows(), rows + 1);
    env.advance(0.05);
    EXPECT_EQ(logic->getAddRows(), rows + 2);
    // Two rows pushed in from below lift the original bottom row from row 10 to row 8.
    EXPECT_EQ(puzzletest::dumpLines(*logic)[8], "10101010");
}

TEST_F(MoveTest, ARowRisingIntoRowOneEndsTheGame) {
    // Column 0 already reaches row 1, so the first timed row is enough to end the game without a
    // shot.
    play(1, 0, {"0", "1", "0", "1", "0", "1", "0", "1", "0", "1"}, 0);  // 201: a row every 5 s
    env.advance(6.0);
    EXPECT_FALSE(logic->isPlaying);
    env.advance(1.4);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.recorded[0].reason, "failed");
}

}  // namespace
