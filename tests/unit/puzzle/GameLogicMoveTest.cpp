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
    DropPiece::GameLogic* logic = nullptr;

    // A game of the mode and stage in play, over `bottomRows`, with the shooter holding `type`.
    void play(int gameIndex, int stageIndex, const std::vector<std::string>& bottomRows, int type) {
        logic = host.createLogic(gameIndex, stageIndex);
        puzzletest::startAndPlay(env, *logic);
        ASSERT_TRUE(logic->isPlaying);
        puzzletest::setBoard(*logic, bottomRows);
        logic->shootPiece->changeType(type);
    }
    void tapColumn(int col) { logic->onTouchDown(host.cellToScene(5, col)); }
    std::vector<std::string> bottom(int count) {
        std::vector<std::string> lines = puzzletest::dumpLines(*logic);
        return std::vector<std::string>(lines.end() - count, lines.end());
    }
};

TEST_F(MoveTest, AnLShapeOfThreeIsErasedAndTwoAloneStay) {
    play(2, 0, {"1.......", "001....."}, 0);
    tapColumn(5);  // no group: stays where it lands
    env.advance(1.0);
    EXPECT_EQ(bottom(2), (std::vector<std::string>{"1.......", "001..0.."}));
    EXPECT_EQ(logic->scorePoint, 0);

    logic->shootPiece->changeType(0);
    tapColumn(1);
    env.advance(0.2);
    EXPECT_TRUE(logic->isShooting);
    env.advance(1.0);
    EXPECT_EQ(bottom(2), (std::vector<std::string>{"........", "1.1..0.."}));
    EXPECT_EQ(logic->scorePoint, 100);  // 301: 100 x (3 - 2)
    EXPECT_EQ(logic->allEraseCount, 3);
    EXPECT_EQ(logic->continueEraseCount, 1);
    EXPECT_FALSE(logic->isBusy);
    EXPECT_GE(logic->recyclePool.size(), 3u);
}

TEST_F(MoveTest, ChainEraseUsesTheChainFormula) {
    play(2, 0, {"1.......", "0.......", "0.......", "11.....0"}, 0);
    tapColumn(1);
    env.advance(2.0);
    EXPECT_EQ(bottom(4),
              (std::vector<std::string>{"........", "........", "........", ".......0"}));
    EXPECT_EQ(logic->scorePoint, 100 + 200);  // shot 100 x (3 - 2), chain 100 x (3 - 1)
    EXPECT_EQ(logic->allEraseCount, 6);
}

TEST_F(MoveTest, SleepingMembersWakeAndOnlyAwakeOnesCount) {
    play(2, 0, {"0aa0...."}, 0);
    tapColumn(0);
    env.advance(1.5);
    EXPECT_EQ(bottom(2), (std::vector<std::string>{"........", ".00....."}));
    EXPECT_EQ(logic->allEraseCount, 3);
    EXPECT_EQ(logic->scorePoint, 100);
}

TEST_F(MoveTest, SpecialPiecesByLandingAndByBeingLandedOn) {
    struct Case {
        const char* what;
        std::vector<std::string> board;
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
        for (std::string& line : expected) line.resize(8, '.');
        EXPECT_EQ(bottom(static_cast<int>(expected.size())), expected);
        EXPECT_FALSE(logic->isBusy);
    }
}

TEST_F(MoveTest, AShotIntoAFullColumnEndsTheGameFailed) {
    play(2, 0, {"0", "1", "0", "1", "0", "1", "0", "1", "0", "1"}, 0);
    tapColumn(0);
    EXPECT_FALSE(logic->isPlaying);
    EXPECT_EQ(host.gameOverCalls, 1);
    env.advance(1.4);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.recorded[0].reason, "failed");
    EXPECT_FALSE(host.recorded[0].cleared);  // 301 needs 28 rows
    env.advance(2.0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_TRUE(logic->usePieceList.empty());
    EXPECT_EQ(host.getMember("telop"), nullptr);  // freed with the pools
}

TEST_F(MoveTest, BombGaugeTurnsTheShooterIntoABomb) {
    play(0, 0, {"1.......", "001....."}, 0);  // 101: gauge of 45, type -6
    logic->feverEraseCount = 43;
    tapColumn(1);
    env.advance(1.0);
    EXPECT_EQ(logic->feverEraseCount, 0);  // 46 reached 45; the surplus is lost
    ASSERT_NE(logic->shootPiece, nullptr);
    EXPECT_EQ(logic->shootPiece->type, -6);
}

TEST_F(MoveTest, EraseSizePointAndChainAwardsQueueInOrder) {
    play(2, 0, {"1.......", "001....."}, 0);
    logic->stage.eraseSizeBombs = {{4, -7}, {3, -5}};
    logic->stage.pointBombScore = 100;
    logic->stage.pointBombTypes = {-4};
    logic->stage.continueEraseBombCount = 1;
    logic->stage.continueEraseBombTypes = {-3};
    tapColumn(1);
    env.advance(1.0);
    EXPECT_EQ(logic->nextShootTypes, (std::vector<int>{-5, -4, -3}));
    EXPECT_EQ(logic->pointBomb, 0);
    EXPECT_EQ(logic->continueEraseCount, 0);
    // The next shooter pieces take the queue first in, first out.
    const int waiting = logic->mNextShootPiece->type;
    tapColumn(7);
    env.advance(1.0);
    EXPECT_EQ(logic->shootPiece->type, waiting);
    EXPECT_EQ(logic->mNextShootPiece->type, -5);
}

TEST_F(MoveTest, DraggingOffTheLeftEdgeKeepsTheShooterOverColumnZero) {
    play(2, 0, {"........"}, 1);
    engine::Node* chara = host.getMember("chara");
    const engine::Vec2 cat = chara->getParent()->convertToWorldSpace(chara->getPosition());
    logic->onTouchDown(cat);
    EXPECT_TRUE(logic->isDragging);
    logic->onTouchMove(engine::Vec2(-60, cat.y));
    EXPECT_EQ(logic->mShootPieceCol, 0);
    EXPECT_EQ(logic->shootPiece->getPosition(), logic->getPointPiece(0, 0));
    logic->onTouchUp(engine::Vec2(-60, cat.y));
    env.advance(1.0);
    EXPECT_EQ(bottom(1)[0], "1.......");
}

TEST_F(MoveTest, Button1SwapsShooterAndWaitingPiece) {
    play(2, 0, {"........"}, 1);
    Piece* shooter = logic->shootPiece;
    Piece* waiting = logic->mNextShootPiece;
    const engine::Vec2 shooterAt = shooter->getPosition();
    const engine::Vec2 waitingAt = waiting->getPosition();
    logic->onButton1();
    logic->onButton1();  // refused while the pieces move
    env.advance(0.35);
    EXPECT_EQ(logic->shootPiece, waiting);
    EXPECT_EQ(logic->mNextShootPiece, shooter);
    EXPECT_TRUE(waiting->getPosition().fuzzyEquals(shooterAt, 0.01f));
    EXPECT_TRUE(shooter->getPosition().fuzzyEquals(waitingAt, 0.01f));
    EXPECT_FLOAT_EQ(shooter->getScale(), 46.0f / shooter->getContentSize().width);
}

TEST_F(MoveTest, TwoRowAdditionsAtOnceRunOneAfterTheOther) {
    play(2, 0, {"10101010"}, 1);
    const int rows = logic->addRows;
    logic->addRow(false);
    logic->addRow(false);
    EXPECT_EQ(logic->addRows, rows + 1);
    env.advance(0.2);
    EXPECT_EQ(logic->addRows, rows + 1);
    env.advance(0.05);
    EXPECT_EQ(logic->addRows, rows + 2);
    EXPECT_EQ(puzzletest::dumpLines(*logic)[8], "10101010");
}

TEST_F(MoveTest, ARowRisingIntoRowOneEndsTheGame) {
    play(1, 0, {"0", "1", "0", "1", "0", "1", "0", "1", "0", "1"}, 0);  // 201: a row every 5 s
    env.advance(6.0);
    EXPECT_FALSE(logic->isPlaying);
    env.advance(1.4);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.recorded[0].reason, "failed");
}

}  // namespace
