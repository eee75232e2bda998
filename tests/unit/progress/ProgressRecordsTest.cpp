// The end-of-game steps on the store: totals, best scores, clears, stars, the opening of stages,
// the selected-stage key and the host's game-service calls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Classes/shell/MyHelpersHighScore.h"
#include "tests/unit/progress/ProgressFixture.h"

namespace progresstest {
namespace {

// Plays finished games through the fixture and checks what they leave in the store, in the result
// fields and in the calls to the host. Several tests are sequences on one store, where each game
// starts from the records of the games before it, so the order of rows and plays matters. Others
// write the open limit directly to reach a late stage without playing up to it. The last test ends
// a child process right after a game and reads the records from the file. These constants are the
// expected call lines, the first two up to the value.
constexpr const char* POST_TA = "postToGoogleLeaderBoard DPLBTIMEATTACK0000|";
constexpr const char* POST_STARS = "postToGoogleLeaderBoard DPLBSTARS000000000|";
constexpr const char* UNLOCK_CLEAR_0_1 = "unlockAchievementItem DPACCLEAR0T1000000";

class ProgressRecordsTest : public ProgressTest {};

// Successive games of the first time-attack stage (life rewards 0, 1, 1 for 1 to 3 stars).
TEST_F(ProgressRecordsTest, GamesOfOneStageInSequence) {
    struct Case {
        const char* what;
        int score, stars;
        bool cleared;
        int lines;
        // expected
        int place, total;
        std::vector<int> highScores;
        int bestLines, clearCount, totalStars;
        bool nextStageOpened;
        int lifeReward;
        Calls calls;
    };
    const std::string P = POST_TA, S = POST_STARS;
    // Each row continues from the one before. The score total stays at the stage's best: after
    // 1200 and 1000 it is 1200, not 2200. The line count belongs to the best game, so the 9 lines
    // of the lower score do not replace 4, while the new best brings 7. Stars add up over replays
    // and failed games: 2, 3, 6, 7, 8. A score of 0 adds none and calls no host method.
    const Case cases[] = {
        {"first clear",
         1200,
         2,
         true,
         4,
         0,
         1200,
         {1200},
         4,
         1,
         2,
         true,
         1,
         {P + "1200", S + "2", UNLOCK_CLEAR_0_1}},
        {"lower score",
         1000,
         1,
         true,
         9,
         1,
         1200,
         {1200, 1000},
         4,
         1,
         3,
         false,
         0,
         {P + "1200", S + "3", UNLOCK_CLEAR_0_1}},
        {"new best",
         1500,
         3,
         true,
         7,
         0,
         1500,
         {1500, 1200, 1000},
         7,
         1,
         6,
         false,
         1,
         {P + "1500", S + "6", UNLOCK_CLEAR_0_1}},
        {"fourth score lower than all",
         900,
         1,
         false,
         2,
         -1,
         1500,
         {1500, 1200, 1000},
         7,
         1,
         7,
         false,
         0,
         {P + "1500", S + "7"}},
        {"fifth score lower than all",
         950,
         1,
         false,
         3,
         -1,
         1500,
         {1500, 1200, 1000},
         7,
         1,
         8,
         false,
         0,
         {P + "1500", S + "8"}},
        {"score 0 with stars", 0, 2, false, 0, -1, 1500, {1500, 1200, 1000}, 7, 1, 8, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played p = play(game(0, 0, c.score, c.stars, c.cleared, c.lines));
        ASSERT_TRUE(p.recording.recorded);
        EXPECT_EQ(p.place, c.place);
        EXPECT_EQ(intKey("DropPiece.totalScore.0"), c.total);
        EXPECT_EQ(MyHelpers::getHighScores("DropPiece_0_0"), c.highScores);
        // This key ends in a small letter L, for lines; the best score ends in the digit 1.
        EXPECT_EQ(intKey("DropPiece_0_0.l"), c.bestLines);
        EXPECT_EQ(intKey("dropPiece.clearCount"), c.clearCount);
        EXPECT_EQ(intKey("DropPiece.TotalStars"), c.totalStars);
        // Stays set after the failed games in the later rows as well.
        EXPECT_TRUE(boolKey("dropPiece.cleared.8.0.0"));
        EXPECT_EQ(p.fields.nextStageOpened, c.nextStageOpened);
        // Depends on this game's stars alone, so a replay can earn it again: 2 or 3 stars give 1,
        // and 1 star gives 0.
        EXPECT_EQ(p.fields.lifeReward, c.lifeReward);
        EXPECT_EQ(p.fields.stars, c.score > 0 ? c.stars : 0);
        EXPECT_FALSE(p.fields.isLastStage);
        EXPECT_EQ(takeCalls(), c.calls);
        // Replays never move the open limit past the stage opened by the first clear.
        EXPECT_EQ(intKey("dropPiece.maxStageIndex.0"), 1);
    }
    // The open limit of 1 includes stage 1 but not stage 2, however often stage 0 is replayed.
    EXPECT_TRUE(isOpen(0, 1));
    EXPECT_FALSE(isOpen(0, 2));
}

TEST_F(ProgressRecordsTest, FreshStoreOpensOnlyTheFirstStageOfEachMode) {
    for (int g = 0; g < 3; ++g) {
        EXPECT_TRUE(isOpen(g, 0)) << g;
        for (int s = 1; s < 5; ++s) EXPECT_FALSE(isOpen(g, s)) << g << "/" << s;
    }
    // A failed game opens nothing; a cleared one opens the next stage of its own mode only.
    play(game(1, 0, 3000, 1, false));
    EXPECT_FALSE(isOpen(1, 1));
    play(game(1, 0, 3000, 1, true));
    EXPECT_TRUE(isOpen(1, 1));
    EXPECT_FALSE(isOpen(1, 2));
    EXPECT_FALSE(isOpen(0, 1));
    EXPECT_FALSE(isOpen(2, 1));
    // There are two ways to ask whether a stage is open, and they have to agree.
    EXPECT_EQ(GameRecords::isStageOpen(1, 1), isOpen(1, 1));
}

TEST_F(ProgressRecordsTest, OpenLimitAndSelectedStage) {
    struct Case {
        const char* what;
        int maxBefore, stage;
        bool cleared;
        int maxAfter, selectedAfter;
        bool nextStageOpened, isLastStage;
    };
    // maxStageIndex is the index of the highest open stage. Clearing that stage moves both it and
    // the selection on by one; clearing a lower one, or failing, moves neither. After the last
    // stage, index 4, the limit becomes 5, one past the end, and no next stage is reported.
    const Case cases[] = {
        {"clear of the highest open stage", 2, 2, true, 3, 3, true, false},
        {"clear of a lower stage", 4, 2, true, 4, 9, true, false},
        {"failed highest open stage", 2, 2, false, 2, 9, false, false},
        {"clear of the last stage", 4, 4, true, 5, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyUserDefault* store = MyUserDefault::getInstance();
        store->setIntegerForKey("dropPiece.maxStageIndex.2", c.maxBefore);
        // 9 is not a stage index, so it shows up unchanged when a game leaves the selection alone.
        store->setIntegerForKey("selectedStageIndex", 9);
        // Three rows use stage 2. Without this reset the second would be a replay of a cleared
        // stage and would not report the next one as opened.
        store->setBoolForKey(GameRecords::clearedKey(2, c.stage), false);
        const Played p = play(game(2, c.stage, 5000, 1, c.cleared));
        EXPECT_EQ(intKey("dropPiece.maxStageIndex.2"), c.maxAfter);
        EXPECT_EQ(intKey("selectedStageIndex"), c.selectedAfter);
        // A first clear below the open limit still shows the way on (the next stage was open).
        EXPECT_EQ(p.fields.nextStageOpened, c.nextStageOpened);
        EXPECT_EQ(p.fields.isLastStage, c.isLastStage);
    }
}

TEST_F(ProgressRecordsTest, SelectedStageKeyFollowsTheLastOpenedList) {
    play(game(0, 0, 100, 1, true));
    EXPECT_EQ(intKey("selectedStageIndex"), 1);

    // From here the selection is written under a key of mode 1, while the key used before keeps
    // its value. The fixture restores the default keys for the next test.
    SelectStageScene::setKeysForMode(1);
    EXPECT_EQ(SelectStageScene::selectedStageKey, "PebbleRun.SelectedStageIndex.1");
    EXPECT_EQ(SelectStageScene::lastDisplayStageKey, "PebbleRun.LastDStageNo.1");
    play(game(1, 0, 100, 1, true));
    EXPECT_EQ(intKey("PebbleRun.SelectedStageIndex.1"), 1);
    EXPECT_EQ(intKey("selectedStageIndex"), 1);
}

TEST_F(ProgressRecordsTest, TutorialRecordsNothing) {
    // Mode -1 stands for the tutorial, and even a cleared game with score, stars and lines must
    // leave no trace.
    const GameResult tutorial = game(-1, 0, 800, 2, true, 4);
    const GameRecords::Recording r = GameRecords::recordGame(tutorial);
    EXPECT_FALSE(r.recorded);
    // Nothing may stay pending either, or a later result step could pick up the tutorial's state.
    EXPECT_FALSE(GameRecords::pendingRecording().has_value());
    // The list holds the keys that mode -1 would produce as well as the shared counters. hasKey()
    // is used because it tells a missing key from one that holds zero.
    for (const char* key : {"DropPiece.totalScore.-1", "DropPiece_-1_0.1", "DropPiece.TotalStars",
                            "dropPiece.maxStageIndex.-1", "dropPiece.cleared.8.-1.0",
                            "dropPiece.clearCount", "selectedStageIndex"}) {
        EXPECT_FALSE(MyUserDefault::getInstance()->hasKey(key)) << key;
    }
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(ProgressRecordsTest, FirstClearsCountOnceAndTheFifteenthCompletesAll) {
    const std::string allComplete = "unlockAchievementItem DPACALLCOMPLETE000";
    int n = 0;
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 5; ++s) {
            ++n;
            // Playing the stages in order makes each game the first clear of its stage, so the
            // count equals n.
            play(game(g, s, 1000, 1, true));
            EXPECT_EQ(intKey("dropPiece.clearCount"), n);
            const Calls calls = takeCalls();
            const bool completed =
                std::find(calls.begin(), calls.end(), allComplete) != calls.end();
            // The achievement must come with the fifteenth clear and not before; at 14 of 15 it is
            // still missing.
            EXPECT_EQ(completed, n == 15) << n;
        }
    }
    // A replay of a cleared stage is no new clear, but its stars count again.
    play(game(1, 3, 1000, 2, true));
    EXPECT_EQ(intKey("dropPiece.clearCount"), 15);
    // One star from each of the 15 first clears plus 2 from the replay.
    EXPECT_EQ(intKey("DropPiece.TotalStars"), 17);
    // Each mode ends at 5, one past its last stage index, and the replay of stage 3 does not lower
    // it.
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(intKey("dropPiece.maxStageIndex." + std::to_string(g)), 5);
}

TEST_F(ProgressRecordsTest, ResultStepUsesTheClearStateFromBeforeTheGame) {
    // The first clear's result step runs after the recording step; it must still see the stage as
    // never cleared, even when asked explicitly with the recording's flag.
    const GameResult first = game(0, 1, 2000, 2, true);
    // Makes stage 1 the highest open one, as if stage 0 had been cleared, so that this clear opens
    // stage 2.
    MyUserDefault::getInstance()->setIntegerForKey("dropPiece.maxStageIndex.0", 1);
    const GameRecords::Recording r = GameRecords::recordGame(first);
    EXPECT_FALSE(r.wasCleared);
    // wasCleared describes the stage before this game. Reading the stored flag at this point
    // instead could take the first clear for a replay and miss the opening.
    const GameRecords::ResultFields f = GameRecords::resultStep(first, r.wasCleared);
    EXPECT_TRUE(f.nextStageOpened);
    EXPECT_TRUE(boolKey("dropPiece.cleared.8.0.1"));
    EXPECT_EQ(f.gameId, 8);
    EXPECT_EQ(f.highScoreKey, "DropPiece_0_1");
    EXPECT_EQ(f.lifeReward, 1);

    const GameRecords::Recording again = GameRecords::recordGame(first);
    EXPECT_TRUE(again.wasCleared);
    // Without the flag, the step has to find the earlier state by itself, and here that is a
    // replay, which opens nothing.
    EXPECT_FALSE(GameRecords::resultStep(first).nextStageOpened);
    EXPECT_EQ(intKey("dropPiece.clearCount"), 1);
}

// Every set is committed at once: the records of a game survive a process that dies right after
// the game ended, before any flush.
TEST_F(ProgressRecordsTest, RecordsSurviveAProcessKilledBeforeAFlush) {
    // Closed before the fork so that parent and child do not share an open store; the child opens
    // its own.
    engine::KeyValueStore::getInstance()->close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Failed checks inside the child would not reach the parent's test result, so a failed
        // open is reported through the exit code.
        if (!engine::KeyValueStore::getInstance()->open(storePath())) _exit(2);
        play(game(0, 0, 1200, 2, true, 5));
        _exit(0);  // no flush, no close, no destructors
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The parent has not played the game, so the values below can come only from the file the
    // child wrote.
    ASSERT_TRUE(engine::KeyValueStore::getInstance()->open(storePath()));
    EXPECT_EQ(intKey("DropPiece.totalScore.0"), 1200);
    // The digit 1 marks the best score, and the letter L in the next key marks its line count.
    EXPECT_EQ(intKey("DropPiece_0_0.1"), 1200);
    EXPECT_EQ(intKey("DropPiece_0_0.l"), 5);
    EXPECT_EQ(intKey("DropPiece.TotalStars"), 2);
    EXPECT_EQ(intKey("dropPiece.maxStageIndex.0"), 1);
    EXPECT_EQ(intKey("dropPiece.clearCount"), 1);
    EXPECT_TRUE(boolKey("dropPiece.cleared.8.0.0"));
}

}  // namespace
}  // namespace progresstest
