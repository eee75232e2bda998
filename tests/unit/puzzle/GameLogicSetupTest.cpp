// Building the well: a fresh board, the tutorial's board, the start sequence and a restored game.
#include <gtest/gtest.h>

#include "Classes/puzzle/GameLogic.h"
#include "PuzzleTestSupport.h"
#include "engine/scene/LayerColor.h"

namespace {

using puzzletest::PuzzleEnvironment;
using puzzletest::TestHost;

class SetupTest : public ::testing::Test {
  protected:
    PuzzleEnvironment env;
    TestHost host;
};

TEST_F(SetupTest, FreshTimeAttackBoardFillsTheTwoBottomRows) {
    DropPiece::GameLogic* logic = host.createLogic(0, 0);
    EXPECT_EQ(logic->getColumns(), 8);
    EXPECT_EQ(logic->getRows(), 11);
    EXPECT_FLOAT_EQ(Piece::width, 40.0f);
    EXPECT_EQ(Piece::pieceGroupNo, 20);
    // The two starting rows count as added rows.
    EXPECT_EQ(logic->getAddRows(), 2);
    EXPECT_EQ(logic->getRemainSec(), 60);
    std::vector<std::string> lines = puzzletest::dumpLines(*logic);
    ASSERT_EQ(lines.size(), 11u);
    for (int r = 0; r < 9; ++r) EXPECT_EQ(lines[r], "........") << r;
    for (int r = 9; r < 11; ++r) {
        // Two types are in play in this stage, and which one a cell gets is left open.
        for (char c : lines[r]) EXPECT_TRUE(c == '0' || c == '1') << lines[r];
    }
    // The board waits a window's height below the well until the start sequence slides it up.
    EXPECT_FLOAT_EQ(logic->getBoardPiece(9, 0)->getPositionY(), logic->getPointPiece(9, 0).y - 480);
    ASSERT_NE(logic->getShootPiece(), nullptr);
    ASSERT_NE(logic->getNextShootPiece(), nullptr);
    EXPECT_EQ(logic->getShootPieceCol(), 4);
    EXPECT_EQ(logic->getShootPiece()->getPosition(), logic->getShootPiecePoint());
    // Row -1 marks a piece that is not on the board.
    EXPECT_EQ(logic->getShootPiece()->row, -1);
    // 16 board pieces, the shooter and the waiting piece.
    EXPECT_EQ(logic->getUsePieceList().size(), 18u);
    EXPECT_EQ(host.getMember("button1")->getParent(), logic->getPlayArea());
    EXPECT_EQ(host.getMember("bgAlert")->getOpacity(), 0);
    EXPECT_FALSE(host.getMember("gaugeBack")->isVisible());
    // A full gauge at the start of a time attack.
    EXPECT_FLOAT_EQ(host.getMember("gauge")->getContentSize().width, 200.0f);
}

TEST_F(SetupTest, TutorialBoardKeepsEqualCharactersEqual) {
    // The tutorial ignores the stage index, so 3 gives the same board as 0.
    DropPiece::GameLogic* logic = host.createLogic(-1, 3);  // any index plays stage 0
    std::vector<std::string> lines = puzzletest::dumpLines(*logic);
    // "２２２２１１２２" over "２２２２２２２２": two colours, one per character.
    const char two = lines[10][0];
    // Which colour stands for which character is not fixed, so both are read from the board and
    // the rows are then compared with them.
    const char one = lines[9][4];
    EXPECT_NE(two, one);
    EXPECT_EQ(lines[9], std::string(4, two) + std::string(2, one) + std::string(2, two));
    EXPECT_EQ(lines[10], std::string(8, two));
    EXPECT_EQ(logic->getAddRows(), 2);
    EXPECT_FALSE(host.getMember("gauge")->isVisible());
}

TEST_F(SetupTest, StartSequenceBeginsPlayAfterItsBanner) {
    DropPiece::GameLogic* logic = host.createLogic(0, 0);
    const double started = MyHelpers::getCurrentTime();
    logic->start();
    EXPECT_FALSE(logic->isPlaying);
    env.advance(1.9);
    EXPECT_FALSE(logic->isPlaying);
    // Play begins 1.95 s after start(), between the two checks at 1.9 and 2.0 s.
    env.advance(0.1);
    EXPECT_TRUE(logic->isPlaying);
    // The start time is the moment play begins, so the banner does not use up any of the time
    // limit.
    EXPECT_NEAR(logic->getStartTime() - started, 1.95, 0.02);
    // The board has slid into the well.
    EXPECT_NEAR(logic->getBoardPiece(10, 3)->getPositionY(), logic->getPointPiece(10, 3).y, 0.01);
}

TEST_F(SetupTest, StartDelayAddsHalfASecond) {
    host.startDelay = true;
    DropPiece::GameLogic* logic = host.createLogic(0, 0);
    logic->start();
    // start() clears the request as it uses it, so the delay applies to one start only.
    EXPECT_FALSE(host.startDelay);
    // 1.95 + 0.5 = 2.45 s, so play begins between the checks at 2.4 and 2.5 s.
    env.advance(2.4);
    EXPECT_FALSE(logic->isPlaying);
    env.advance(0.1);
    EXPECT_TRUE(logic->isPlaying);
}

// Builds one piece as a saved game stores it. A type2 of 1 restores it asleep, and -1 for row and
// column means it is not on the board.
engine::ValueMap pieceMap(int type, int row, int col, int type2 = 0) {
    return engine::ValueMap{{"type", engine::Value(type)},
                            {"row", engine::Value(row)},
                            {"col", engine::Value(col)},
                            {"type2", engine::Value(type2)}};
}

TEST_F(SetupTest, RestoredGameRebuildsBoardCountersAndShooter) {
    engine::ValueVector pieces{engine::Value(pieceMap(0, 10, 0)),
                               engine::Value(pieceMap(1, 10, 1, 1)),
                               engine::Value(pieceMap(1, 9, 0)), engine::Value(pieceMap(0, -1, -1)),
                               engine::Value(pieceMap(1, -1, -1))};
    // Set before createLogic(), as the logic restores the game while it is being built.
    host.restoreGame = {{"common.gameId", engine::Value(8)},
                        {"common.curStageIndex", engine::Value(0)},
                        {"common.scorePoint", engine::Value(12000)},
                        {"usePieceList", engine::Value(pieces)},
                        {"addRows", engine::Value(7)},
                        {"numType", engine::Value(2)},
                        {"allEraseCount", engine::Value(30)},
                        {"feverEraseCount", engine::Value(11)},
                        {"shootCountAddRow", engine::Value(2)},
                        {"addTime", engine::Value(3.0)},
                        {"mShootPieceCol", engine::Value(6)},
                        {"shootPieceType", engine::Value(-7)},
                        {"nextShootPieceType", engine::Value(1)}};
    DropPiece::GameLogic* logic = host.createLogic(1, 0);  // 201: a row every 5 s
    std::vector<std::string> lines = puzzletest::dumpLines(*logic);
    EXPECT_EQ(lines[9], "1.......");
    // The "b" is a type 1 piece that is asleep, from the entry with type2 of 1.
    EXPECT_EQ(lines[10], "0b......");
    EXPECT_TRUE(logic->getBoardPiece(10, 0)->touchable);
    EXPECT_EQ(logic->getBoardPiece(10, 1)->getChildrenCount(), 1u);  // its sleeping mark
    EXPECT_EQ(logic->getAddRows(), 7);
    EXPECT_EQ(logic->getAllEraseCount(), 30);
    EXPECT_EQ(logic->getFeverEraseCount(), 11);
    EXPECT_EQ(logic->scorePoint, 12000);
    // 12000 points lie between the second limit and the third.
    EXPECT_EQ(logic->getStars(), 2);  // 201: 0, 10000, 15000
    EXPECT_EQ(logic->getShootPieceCol(), 6);
    ASSERT_NE(logic->getShootPiece(), nullptr);
    // The shooter and the waiting piece come from their own saved types, not from the two entries
    // at -1, which is why the piece list holds five and not seven.
    EXPECT_EQ(logic->getShootPiece()->type, -7);
    EXPECT_EQ(logic->getNextShootPiece()->type, 1);
    EXPECT_EQ(logic->getUsePieceList().size(), 5u);  // three board pieces, new shooter and waiting

    // Play resumes at once; the next timed row comes about 2 s later (5 s interval, 3 s gone).
    logic->start();
    EXPECT_TRUE(logic->isPlaying);
    // 5 - 3 = 2 s remain, so the row is still missing after 1.85 s and present after 2.15 s.
    env.advance(1.85);
    EXPECT_EQ(logic->getAddRows(), 7);
    env.advance(0.3);
    EXPECT_EQ(logic->getAddRows(), 8);
}

TEST_F(SetupTest, RestoredPiecesOutsideTheWellAreLeftOutWithAMessage) {
    // Created before the logic, so that it hears what is logged during the restore.
    puzzletest::LogRecorder log;
    // Only the first entry is usable: the second names the same cell again, row 30 is below the
    // last row, 10, and column 9 is past the last column, 7.
    engine::ValueVector pieces{engine::Value(pieceMap(0, 10, 0)), engine::Value(pieceMap(0, 10, 0)),
                               engine::Value(pieceMap(1, 30, 2)), engine::Value(pieceMap(1, 5, 9))};
    host.restoreGame = {{"usePieceList", engine::Value(pieces)},
                        {"mShootPieceCol", engine::Value(99)}};
    DropPiece::GameLogic* logic = host.createLogic(2, 0);
    EXPECT_EQ(puzzletest::dumpLines(*logic)[10], "0.......");
    EXPECT_GE(logic->getNumType(), 1);  // a missing numType must not leave zero types
    // The saved column of 99 is brought back to the last column instead of being used as it is.
    EXPECT_EQ(logic->getShootPieceCol(), 7);
    EXPECT_TRUE(log.contains("savegame.pfile"));
}

}  // namespace
