// A game in time: the time limit, pause and resume, timed rows, the tutorial's messages and the
// debug check.
#include <gtest/gtest.h>

#include "Classes/puzzle/GameLogic.h"
#include "PuzzleTestSupport.h"
#include "engine/ui/Label.h"

namespace {

using puzzletest::PuzzleEnvironment;
using puzzletest::TestHost;

class LoopTest : public ::testing::Test {
  protected:
    PuzzleEnvironment env;
    TestHost host;
};

TEST_F(LoopTest, TimeAttackEndsWhenTheTimeRunsOut) {
    // Both rounds share one host and one clock, so results pile up in host.recorded and the checks
    // read the last entry.
    for (bool reachGoal : {false, true}) {
        SCOPED_TRACE(reachGoal ? "goal reached" : "goal missed");
        DropPiece::GameLogic* logic = host.createLogic(0, 0);
        puzzletest::startAndPlay(env, *logic);
        // Taken from the game and not from the clock before the start sequence, as the limit runs
        // from the moment play begins.
        const double started = logic->getStartTime();
        // The points settle the stars and the cleared flag, but not when the game ends.
        if (reachGoal) logic->addScorePoint(10000, "drop_num_score_%d");
        EXPECT_EQ(logic->getStars(), reachGoal ? 2 : 0);
        env.advance(30);
        EXPECT_EQ(logic->getRemainSec(), 30);
        EXPECT_TRUE(logic->isPlaying);
        env.advance(29.9);
        EXPECT_FALSE(logic->isPlaying);
        EXPECT_NEAR(MyHelpers::getCurrentTime() - started, 59.9, 0.11);
        // The result is looked for only after a further 1.5 s, not at the moment play stops.
        env.advance(1.5);
        ASSERT_FALSE(host.recorded.empty());
        // Running out of time counts as "complete" in both rounds; only the cleared flag tells a
        // reached goal from a missed one.
        EXPECT_EQ(host.recorded.back().reason, "complete");
        EXPECT_EQ(host.recorded.back().cleared, reachGoal);
        EXPECT_EQ(host.recorded.back().highScoreKey, "DropPiece_0_0");
    }
}

TEST_F(LoopTest, PausingChangesNeitherTheTimeLeftNorTheNextTimedRow) {
    DropPiece::GameLogic* ta = host.createLogic(0, 0);
    puzzletest::startAndPlay(env, *ta);
    env.advance(5);
    // Read before the pause. Only 0.2 s of play follows the resume, so a clock that counted the
    // pause would show about 10 s less.
    const int remain = ta->getRemainSec();
    ta->pause();
    env.advance(10);
    ta->resume();
    env.advance(0.2);
    EXPECT_EQ(ta->getRemainSec(), remain);

    DropPiece::GameLogic* endless = host.createLogic(1, 0);  // 201: every 5 s
    puzzletest::startAndPlay(env, *endless);
    const int rows = endless->getAddRows();
    // The pause falls one second before the row is due. After 10 s of pause, 0.8 s of play must
    // not bring the row, but 1.2 s must, so the pause moves the due time back by its own length.
    const double due = endless->getLastAddTime() + 5.0;
    env.advance(due - MyHelpers::getCurrentTime() - 1.0);
    endless->pause();
    env.advance(10);
    endless->resume();
    env.advance(0.8);
    EXPECT_EQ(endless->getAddRows(), rows);
    env.advance(0.4);
    EXPECT_EQ(endless->getAddRows(), rows + 1);
}

TEST_F(LoopTest, TimedRowsWaitForAShotInFlight) {
    DropPiece::GameLogic* logic = host.createLogic(1, 0);
    puzzletest::startAndPlay(env, *logic);
    const int rows = logic->getAddRows();
    // Stops 0.05 s short of the due time, so that the flag is up before the row comes due.
    env.advance(logic->getLastAddTime() + 5.0 - MyHelpers::getCurrentTime() - 0.05);
    logic->setShotFlying(true);  // as while a shot flies
    env.advance(0.5);
    EXPECT_EQ(logic->getAddRows(), rows);
    logic->setShotFlying(false);
    env.advance(0.1);
    // The row is put off, not dropped: it comes within 0.1 s of the flag going down, and only once
    // although it was 0.45 s overdue.
    EXPECT_EQ(logic->getAddRows(), rows + 1);
}

TEST_F(LoopTest, TutorialMessagesAdvanceAndThenGo) {
    // Mode -1 is the tutorial.
    DropPiece::GameLogic* logic = host.createLogic(-1, 0);
    puzzletest::startAndPlay(env, *logic);
    auto* message = host.getMember("tutorialMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    auto* label = dynamic_cast<engine::Label*>(message->getChildren().at(0));
    EXPECT_EQ(label->getString(), "３つ揃えると消えるニャ");
    ASSERT_TRUE(logic->getTutorialPointer());
    EXPECT_EQ(logic->getTutorialPointer()->getPosition(), logic->getPointPiece(9, 5));
    // The first message is up from the start, so two updates bring the third and one more takes
    // away both the message and the pointer.
    logic->updateTutorial();
    logic->updateTutorial();
    EXPECT_EQ(label->getString(),
              "この塀の高さまで積んじゃったら\nゲームオーバーニャん\nどんどん消すニャー");
    logic->updateTutorial();
    EXPECT_EQ(host.getMember("tutorialMessage"), nullptr);
    EXPECT_FALSE(logic->getTutorialPointer());
    logic->updateTutorial();  // later erases change nothing
    // The index stops at 3, so further calls do not run past the last message.
    EXPECT_EQ(logic->getTutorialStepIndex(), 3);
}

TEST_F(LoopTest, DebugCheckOnASettledBoard) {
    DropPiece::GameLogic* logic = host.createLogic(0, 0);
    puzzletest::startAndPlay(env, *logic);
    logic->onDebug();
    ASSERT_EQ(host.messageTitles.size(), 1u);
    // The well has 8 x 11 = 88 cells; the 16 pieces of the two starting rows leave 72 null.
    EXPECT_EQ(host.messageTitles[0], "touchable=16,position=0,null=72");
    logic->onDebug();
    // The first check changes what it counts: the 16 pieces it reported under touchable no longer
    // turn up in the second.
    EXPECT_EQ(host.messageTitles[1], "touchable=0,position=0,null=72");
}

TEST_F(LoopTest, RowGoalEndsTheGameCleared) {
    DropPiece::GameLogic* logic = host.createLogic(1, 0);  // 201: 26 rows, then over
    puzzletest::startAndPlay(env, *logic);
    // Sets the row count to 24 and the last addition to now, which puts the next timed row 5 s
    // away, well after this game has ended.
    logic->setRowProgress(24, MyHelpers::getCurrentTime());  // no timed row meanwhile
    puzzletest::setBoard(*logic, {"10101010"});
    logic->addRow(false);
    EXPECT_EQ(logic->getAddRows(), 25);
    // Lets the first row finish rising; a second addition made too early would wait its turn and
    // the count would still be 25.
    env.advance(0.25);
    logic->addRow(false);
    EXPECT_EQ(logic->getAddRows(), 26);
    env.advance(0.29);
    // Reaching 26 does not end the game at once: play goes on for at least 0.29 s and has stopped
    // by 0.34 s.
    EXPECT_TRUE(logic->isPlaying);
    env.advance(0.05);
    EXPECT_FALSE(logic->isPlaying);
    env.advance(1.5);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_TRUE(host.recorded[0].cleared);
    // The recorded line count is one lower than the row counter, which stands at 26.
    EXPECT_EQ(host.recorded[0].lines, 25);
}

}  // namespace
