// The stages as the menus see them, and the names of the special pieces.
#include <gtest/gtest.h>

#include "Classes/puzzle/GameCommon.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/MyUserDefault.h"
#include "PuzzleTestSupport.h"

namespace {

using DropPiece::GameLogic;

// Compares stage records, stage numbers and piece names with fixed expected values. The static
// functions of GameLogic need no game, but titles and stored progress come through the engine, so
// the stage record tests create an environment first. Progress arrives either as an argument or
// from the user defaults, and it decides which stages are open.
TEST(StageInfoTest, RecordsDescribeTheirStage) {
    puzzletest::PuzzleEnvironment env;
    // The last argument is the progress limit. With a limit of 1, stage index 0 is open and index
    // 1 is closed, yet the closed stage still gets a full record.
    GameLogicBase::StageInfo open = GameLogic::getStageInfo(0, 0, 1);
    GameLogicBase::StageInfo closed = GameLogic::getStageInfo(0, 1, 1);
    EXPECT_TRUE(open.isOpen);
    EXPECT_FALSE(closed.isOpen);
    EXPECT_FALSE(closed.isEmpty);
    EXPECT_EQ(closed.gameId, 8);
    EXPECT_EQ(closed.gameIndex, 0);
    EXPECT_EQ(closed.stageIndex, 1);
    EXPECT_TRUE(closed.isTimeAttack);
    EXPECT_EQ(closed.highScoreKey, "DropPiece_0_1");
    EXPECT_EQ(closed.totalScoreKey, "DropPiece.totalScore.0");
    EXPECT_EQ(closed.starScores, (std::vector<int>{0, 20000, 25000}));
    EXPECT_FLOAT_EQ(closed.descriptionFontSize, 13.0f);
    // Without a translation the label itself is the title; the description is filled in.
    EXPECT_EQ(closed.title, "TA2-1：3cat3drop");
    EXPECT_EQ(closed.description, "おしごと：超短期60秒\n箱にゃん：3種類");

    GameLogicBase::StageInfo endless = GameLogic::getStageInfo(1, 0, 5);
    EXPECT_FALSE(endless.isTimeAttack);
    EXPECT_EQ(endless.description, "おしごと：体験25ライン\n箱にゃん：2種類");
    GameLogicBase::StageInfo tutorial = GameLogic::getStageInfo(-1, 0, 1);
    EXPECT_EQ(tutorial.title, "チュートリアル");
    EXPECT_EQ(tutorial.highScoreKey, "DropPiece_-1_0");
}

TEST(StageInfoTest, ANegativeLimitReadsTheStoredProgress) {
    puzzletest::PuzzleEnvironment env;
    // The stored value is the highest open index, so 2 opens the three stages 0, 1 and 2. A limit
    // passed as an argument works differently: 1 leaves index 1 closed.
    MyUserDefault::getInstance()->setIntegerForKey("dropPiece.maxStageIndex.2", 2);
    std::vector<GameLogicBase::StageInfo> infos = GameLogic::getStageInfos(2);
    ASSERT_EQ(infos.size(), 5u);
    std::vector<bool> open;
    for (const auto& info : infos) open.push_back(info.isOpen);
    EXPECT_EQ(open, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(GameLogic::getStageInfos(-1).size(), 1u);
    // A game index past the last one gives an empty list, not an error.
    EXPECT_TRUE(GameLogic::getStageInfos(3).empty());
    // Removed again so that the stored progress does not reach another test.
    MyUserDefault::getInstance()->deleteValueForKey("dropPiece.maxStageIndex.2");
}

TEST(StageInfoTest, StageNumbersAndCounts) {
    // The number is (game + 1) * 100 + stage + 1, here 200 + 3.
    EXPECT_EQ(GameLogic::getStageNo(1, 2), 203);
    EXPECT_EQ(GameLogic::getStageNo(-1, 3), 0);
    // Game index 5 is past the end and counts as the last game, 2: 300 + 1. The tutorial above
    // gives 0 whatever its stage index.
    EXPECT_EQ(GameLogic::getStageNo(5, 0), 301);
    EXPECT_EQ(GameLogic::getStageCount(-1), 1);
    EXPECT_EQ(GameLogic::getStageCount(2), 5);
    EXPECT_EQ(GameLogic::getStageCount(3), 0);
    // The total matches three games of five stages, without the tutorial's single one.
    EXPECT_EQ(GameLogic::getAllStageCount(), 15);
}

TEST(PieceInfoTest, SpecialTypesHaveNamesOthersEmptyPairs) {
    // No translation table in the tests: the keys come back as they are.
    auto bomb = GameCommon::GameConst::getPieceInfo(-6);
    EXPECT_EQ(bomb.first, "ボム");
    EXPECT_EQ(bomb.second, "周りのバルーンを消せるよ！");
    EXPECT_EQ(GameCommon::GameConst::getPieceInfo(-10).first, "イロにゃん");
    // -2 and the blocks -20 and -21 have images but no name. 0 is asked before and after the
    // others and must be empty both times.
    for (int type : {0, -2, -20, -21, 0}) {
        auto info = GameCommon::GameConst::getPieceInfo(type);
        EXPECT_TRUE(info.first.empty() && info.second.empty()) << type;
    }
}

}  // namespace
