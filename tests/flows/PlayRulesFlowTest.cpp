// Whole games on the real play screen in virtual time: the tutorial, the ends of a game, chains,
// the special pieces, sleeping pieces, the awards, the waiting piece, dragging, pausing and a
// restored game.
#include <string>
#include <vector>

#include "Classes/play/PlayResultScene.h"
#include "Classes/puzzle/rules/BoardText.h"
#include "Classes/shell/AppliTopScene.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "tests/flows/PlayFlowFixture.h"

namespace {

using flowtest::events;
using flowtest::PlayFlowTest;

// Three full rows without any two neighbours alike (rows 8 to 10, the bottom of the well).
const std::vector<std::string> CHECKER_ROWS = {"........", "........", "........", "........",
                                               "........", "........", "........", "........",
                                               "10101010", "01010101", "10101010"};

// A well of 11 rows whose bottom rows are `bottom` (the last is row 10).
std::vector<std::string> well(std::vector<std::string> bottom) {
    std::vector<std::string> rows(11 - bottom.size(), "........");
    rows.insert(rows.end(), bottom.begin(), bottom.end());
    return rows;
}

std::string tutorialText() {
    engine::Sprite* message = PlayScene::getCurrentScene()->getTutorialMessage();
    if (!message || !message->isVisible() || message->getChildrenCount() == 0) return "";
    auto* label = dynamic_cast<engine::Label*>(message->getChildren().at(0));
    return label ? label->getString() : "";
}

TEST_F(PlayFlowTest, TheTutorialIsPlayedToCompleteWithItsThreeMessages) {
    openPlay(-1, 0);
    ASSERT_TRUE(waitUntilPlaying());
    std::vector<std::string> shown;
    auto note = [&] {
        std::string text = tutorialText();
        if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    };
    advance(0.6f);
    note();
    ASSERT_EQ(shown.size(), 1u) << "the first message appears when play begins";

    PlayScene* tutorial = play();
    for (int shot = 0; shot < 80 && logic()->isPlaying; ++shot) {
        int erasesBefore = logic()->getAllEraseCount();
        shootColumn(bestColumn());
        advance(0.6f);
        note();
        if (shown.size() < 3 && logic()->getAllEraseCount() == erasesBefore) {
            EXPECT_FALSE(tutorialText().empty()) << "a shot without erase keeps the message";
        }
    }
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(play()->getTutorialMessage(), nullptr) << "the third erase takes the message away";
    ASSERT_FALSE(logic()->isPlaying);
    EXPECT_TRUE(telopShows("telop_complete_en") || telopShows("telop_complete_ja"));
    EXPECT_TRUE(logic()->isCleared());

    // The tutorial records nothing and ends on the title screen.
    EXPECT_TRUE(advanceUntil([&] { return play() != tutorial; }, 6.0f));
    EXPECT_EQ(play(), nullptr);
    EXPECT_NE(dynamic_cast<AppliTopScene*>(director()->getRunningScene()->getChildren().back()),
              nullptr);
    EXPECT_EQ(PlayScene::gameIndex, -1);
}

TEST_F(PlayFlowTest, ATimeAttackGameEndsByTimeNotCleared) {
    PlayScene* first = openPlay(0, 0);
    ASSERT_TRUE(waitUntilPlaying());
    advance(58.0f);
    EXPECT_TRUE(logic()->isPlaying);
    ASSERT_TRUE(advanceUntil([] { return !logic()->isPlaying; }, 3.0f));
    EXPECT_TRUE(telopShows("telop_complete_en") || telopShows("telop_complete_ja"));
    EXPECT_FALSE(logic()->isCleared());
    EXPECT_TRUE(play()->getBackBlack()->isVisible());

    // The result screen of the same stage once the banner and the pause are over.
    auto result = [] {
        engine::Scene* running = director()->getRunningScene();
        return running && !running->getChildren().empty()
                   ? dynamic_cast<PlayResultScene*>(running->getChildren().back())
                   : nullptr;
    };
    ASSERT_TRUE(advanceUntil([&] { return result() != nullptr; }, 6.0f));
    EXPECT_NE(play(), first);
    EXPECT_FALSE(result()->cleared);
    EXPECT_EQ(result()->gameIndex, 0);
    EXPECT_EQ(result()->stageIndex, 0);
}

TEST_F(PlayFlowTest, ATimeAttackGameEndsByTimeClearedAboveItsGoal) {
    openRestored(
        savedGame(0, 0, well({"00.1...."}), 0, 1, 2, {{"common.scorePoint", engine::Value(9950)}}));
    ASSERT_TRUE(waitUntilPlaying());
    shootColumn(2);
    ASSERT_TRUE(advanceUntil([] { return !logic()->isPlaying; }, 65.0f));
    EXPECT_GE(logic()->scorePoint, 10000);
    EXPECT_TRUE(logic()->isCleared());
    EXPECT_TRUE(telopShows("telop_complete_en") || telopShows("telop_complete_ja"));
}

TEST_F(PlayFlowTest, AnEndlessGameFailsWhenRowsRiseIntoRowOne) {
    std::vector<std::string> rows;
    for (int row = 0; row < 11; ++row) {
        std::string line;
        for (int col = 0; col < 8; ++col) line += (row >= 2) ? char('0' + (row + col) % 2) : '.';
        rows.push_back(line);
    }
    openRestored(savedGame(1, 0, rows, 0, 1, 2));
    ASSERT_TRUE(waitUntilPlaying());
    ASSERT_TRUE(advanceUntil([] { return !logic()->isPlaying; }, 12.0f)) << board();
    EXPECT_TRUE(telopShows("telop_failed_en") || telopShows("telop_failed_ja"));
}

TEST_F(PlayFlowTest, AShotIntoAFullColumnFails) {
    std::vector<std::string> rows(11, "........");
    for (int row = 1; row < 11; ++row) rows[row][0] = char('0' + row % 2);
    openRestored(savedGame(0, 0, rows, 0, 1, 2));
    ASSERT_TRUE(waitUntilPlaying());
    tapColumn(0);
    advance(0.1f);
    EXPECT_FALSE(logic()->isPlaying);
    EXPECT_TRUE(telopShows("telop_failed_en") || telopShows("telop_failed_ja"));
}

TEST_F(PlayFlowTest, AChainEraseIsScoredWithTheChainUnit) {
    // The shot completes row 8 (columns 1 to 3); the 1 above column 1 falls into a chain of 1s.
    openRestored(savedGame(0, 0, well({".1......", "100.....", "2132...."}), 0, 3, 4));
    ASSERT_TRUE(waitUntilPlaying());
    shootColumn(3);
    advance(1.0f);
    // Stage 101: a shot erase of 3 is 100 x (3 - 2); a chain of 3 is 100 x (3 - 1).
    EXPECT_EQ(logic()->scorePoint, 100 + 200) << board();
    EXPECT_EQ(logic()->getAllEraseCount(), 6);
}

struct SpecialCase {
    int type;
    int byLanding;  // pieces erased when the special is the shot
    int landedOn;   // pieces erased when an ordinary 0 lands on it
};

TEST_F(PlayFlowTest, EverySpecialFiresByLandingAndByBeingLandedOn) {
    // The checker rows fill rows 8 to 10; the special stands at (7, 3) or is shot there.
    const SpecialCase cases[] = {
        {-6, 7, 8},    // rows r-1..r+2, columns c-1..c+1
        {-7, 22, 23},  // the 7 x 7 block
        {-4, 9, 9},    // itself and the bottom row
        {-3, 1, 1},    // its row
        {-5, 4, 5},    // its column
        {-8, 13, 14},  // every 0 (12 on the board; the shot's 0 too) and itself
        {-10, 0, 0},   // recolours, erases nothing
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE("special " + std::to_string(c.type));
        openRestored(savedGame(0, 0, CHECKER_ROWS, c.type, 1, 2));
        ASSERT_TRUE(waitUntilPlaying());
        tapColumn(3);
        ASSERT_TRUE(advanceUntil([] { return !logic()->isShotFlying(); }, 2.0f));
        EXPECT_EQ(logic()->getAllEraseCount(), c.byLanding) << board();

        std::vector<std::string> rows = CHECKER_ROWS;
        rows[7][3] = DropPiece::Rules::boardCharOf({c.type, 0});
        openRestored(savedGame(0, 0, rows, 0, 1, 2));
        ASSERT_TRUE(waitUntilPlaying());
        tapColumn(3);
        ASSERT_TRUE(advanceUntil([] { return !logic()->isShotFlying(); }, 2.0f));
        EXPECT_EQ(logic()->getAllEraseCount(), c.landedOn) << board();
        if (c.type == -10) {
            advance(1.0f);
            EXPECT_NE(board().substr(9 * 8, 9 * 3), std::string("10101010\n01010101\n10101010\n"))
                << "the block around the colour change is retyped";
        }
    }
}

TEST_F(PlayFlowTest, SleepingMembersOfAGroupWakeInsteadOfVanishing) {
    // Row 10: 0 (asleep), 0, 0 (asleep), 0; the shot's 0 lands on column 1: a group of five.
    openRestored(savedGame(0, 0, well({"a0a01..."}), 0, 1, 2));
    ASSERT_TRUE(waitUntilPlaying());
    shootColumn(1);
    advance(1.0f);
    EXPECT_EQ(logic()->getAllEraseCount(), 3);
    EXPECT_EQ(logic()->scorePoint, 100) << "the score counts the three erased";
    Piece* left = logic()->getBoardPiece(10, 0);
    Piece* right = logic()->getBoardPiece(10, 2);
    ASSERT_NE(left, nullptr) << board();
    ASSERT_NE(right, nullptr) << board();
    EXPECT_FALSE(left->isAsleep());
    EXPECT_FALSE(right->isAsleep());
}

TEST_F(PlayFlowTest, TheBombGaugeTurnsTheShooterIntoABomb) {
    // Stage 101 fills its gauge at 45 erased pieces.
    openRestored(
        savedGame(0, 0, well({"00.1...."}), 0, 1, 2, {{"feverEraseCount", engine::Value(43)}}));
    ASSERT_TRUE(waitUntilPlaying());
    shootColumn(2);
    EXPECT_EQ(logic()->getFeverEraseCount(), 0) << "the surplus is lost";
    ASSERT_NE(logic()->getShootPiece(), nullptr);
    EXPECT_EQ(logic()->getShootPiece()->type, -6);
}

TEST_F(PlayFlowTest, ChainAndPointAwardsQueueTheirSpecials) {
    struct Case {
        const char* what;
        const char* key;
        int value;
        int special;
    };
    // The tutorial keeps the default awards: -3 after 99 erasing shots in a row, -4 every
    // 99 999 points.
    const Case cases[] = {{"chain award", "continueEraseCount", 98, -3},
                          {"point award", "pointBomb", 99990, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openRestored(
            savedGame(-1, 0, well({"00.1...."}), 0, 1, 3, {{c.key, engine::Value(c.value)}}));
        ASSERT_TRUE(waitUntilPlaying());
        shootColumn(2);
        // The special waits in the queue or has already been drawn as the next piece.
        bool queued = !logic()->getNextShootTypes().empty() &&
                      logic()->getNextShootTypes().front() == c.special;
        bool drawn = logic()->getNextShootPiece()->type == c.special ||
                     logic()->getShootPiece()->type == c.special;
        EXPECT_TRUE(queued || drawn);
    }
}

TEST_F(PlayFlowTest, Button1SwapsTheShooterAndTheWaitingPiece) {
    openRestored(savedGame(0, 0, CHECKER_ROWS, 0, 1, 2));
    ASSERT_TRUE(waitUntilPlaying());
    engine::Node* button = play()->getButton1();
    ASSERT_NE(button, nullptr);
    tapAt(button->getParent()->convertToWorldSpace(button->getPosition()));
    advance(0.5f);
    EXPECT_EQ(logic()->getShootPiece()->type, 1);
    EXPECT_EQ(logic()->getNextShootPiece()->type, 0);
    EXPECT_EQ(logic()->getFlyingPiece(), nullptr) << "tapping the button shoots nothing";
}

TEST_F(PlayFlowTest, ADragOffTheWellsLeftEdgeShootsIntoColumnZero) {
    openRestored(savedGame(0, 0, CHECKER_ROWS, 0, 1, 2));
    ASSERT_TRUE(waitUntilPlaying());
    engine::Node* cat = play()->getChara();
    engine::Vec2 start = cat->getParent()->convertToWorldSpace(cat->getPosition());
    events()->touchDown(0, start);
    events()->touchMove(0, start + engine::Vec2(-60, 0));
    events()->touchMove(0, {-40, start.y});
    EXPECT_EQ(logic()->getShootPieceCol(), 0);
    events()->touchUp(0, {-40, start.y});
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_NE(logic()->getBoardPiece(7, 0), nullptr) << board();
    EXPECT_EQ(logic()->getBoardPiece(7, 0)->type, 0);
}

TEST_F(PlayFlowTest, TenSecondsOfPauseCostNeitherTimeNorARow) {
    openPlay(0, 0);
    ASSERT_TRUE(waitUntilPlaying());
    advance(2.0f);
    int remain = logic()->getRemainSec();
    pressBack();
    advance(10.0f);
    pressBack();
    advance(0.2f);
    EXPECT_EQ(logic()->getRemainSec(), remain);

    openPlay(1, 0);  // endless 201: a row every 5 seconds
    ASSERT_TRUE(waitUntilPlaying());
    int rows = logic()->getAddRows();
    ASSERT_TRUE(advanceUntil([&] { return logic()->getAddRows() > rows; }, 6.0f));
    rows = logic()->getAddRows();  // the next row is due 5 seconds from now
    advance(2.0f);
    pressBack();
    advance(10.0f);
    pressBack();
    advance(2.5f);
    EXPECT_EQ(logic()->getAddRows(), rows) << "no row was due yet";
    advance(1.0f);
    EXPECT_EQ(logic()->getAddRows(), rows + 1);
}

TEST_F(PlayFlowTest, ARestoredGameComesBackWithItsBoardCountersShooterAndTimedRow) {
    const std::vector<std::string> rows = well({"b0......", "01......", "10101010"});
    openRestored(savedGame(1, 0, rows, 1, 0, 2,
                           {{"addTime", engine::Value(3.0)},
                            {"allEraseCount", engine::Value(17)},
                            {"feverEraseCount", engine::Value(9)},
                            {"addRows", engine::Value(4)},
                            {"common.scorePoint", engine::Value(700)}}));
    ASSERT_NE(logic(), nullptr);
    advance(0.1f);
    ASSERT_TRUE(logic()->isPlaying);
    std::string expected;
    for (const std::string& row : rows) expected += row + "\n";
    EXPECT_EQ(board(), expected);
    EXPECT_EQ(logic()->getAllEraseCount(), 17);
    EXPECT_EQ(logic()->getFeverEraseCount(), 9);
    EXPECT_EQ(logic()->scorePoint, 700);
    EXPECT_EQ(logic()->getShootPiece()->type, 1);
    EXPECT_EQ(logic()->getNextShootPiece()->type, 0);

    // 3 of the 5 seconds had passed: the next row comes about 2 seconds after play resumes.
    advance(1.7f);
    EXPECT_EQ(logic()->getAddRows(), 4);
    advance(0.5f);
    EXPECT_EQ(logic()->getAddRows(), 5);
}

}  // namespace
