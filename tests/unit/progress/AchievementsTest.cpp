// Board numbers, OS leaderboard ids, achievement progress and the reading of a ranking reply.
#include <gtest/gtest.h>

#include "Classes/play/GameHelpers.h"
#include "Classes/shell/Constant.h"
#include "engine/io/Json.h"
#include "tests/unit/progress/ProgressFixture.h"

namespace progresstest {
namespace {

// Checks how a mode and stage turn into board numbers and service ids, how progress turns into
// achievement unlocks, and how a ranking reply is read. The RankingIds, PercentOfThreshold and
// RankingReply tests are tables without a fixture. AchievementsTest runs on the progress fixture,
// where a report updates counters in the store and its calls to the host are collected, to be
// compared as text through takeCalls(). Ids come from GameSettings when set there, so tests of the
// default ids clear the settings first.
TEST(RankingIds, LeaderBoardNumbers) {
    struct Case {
        int gameId, gameIndex, stageIndex, board;
    };
    // The number is 311 + 5 * gameIndex + stageIndex, so mode 1, stage 4 gives 311 + 5 + 4 = 320.
    // Without the range check, stage 5 of mode 0 would give 316, the first board of mode 1.
    const Case cases[] = {
        {8, 0, 0, 311},
        {8, 0, 4, 315},
        {8, 1, 0, 316},
        {8, 1, 4, 320},
        {8, 2, 0, 321},
        {8, 2, 4, 325},
        {8, -1, 0, -1},
        {8, 3, 0, -1},
        {7, 0, 0, -1},
        // Past the five stages of a mode: no board rather than another mode's.
        {8, 0, 5, -1},
        {8, 1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Constant::RANKING::getLeaderBoardId(c.gameId, c.gameIndex, c.stageIndex), c.board)
            << c.gameId << "/" << c.gameIndex << "/" << c.stageIndex;
    }
}

TEST(RankingIds, OSLeaderboardsAndGate) {
    // Settings can replace these ids and are shared by the whole process, and no fixture clears
    // them for this test.
    GameSettings::clear();
    EXPECT_EQ(Constant::getStageOSLeaderboardId(0), Constant::OS_LEADERBOARD_ID_TIMEATTACK());
    EXPECT_EQ(Constant::getStageOSLeaderboardId(1), Constant::OS_LEADERBOARD_ID_LEVEL());
    EXPECT_EQ(Constant::getStageOSLeaderboardId(2), Constant::OS_LEADERBOARD_ID_RELAX());
    EXPECT_EQ(Constant::getStageOSLeaderboardId(3), "");
    EXPECT_EQ(Constant::getStageOSLeaderboardId(-1), "");
    // The identifiers are distinct, in the service's 18-character form.
    const std::vector<std::string> ids = {
        Constant::OS_LEADERBOARD_ID_TIMEATTACK(), Constant::OS_LEADERBOARD_ID_LEVEL(),
        Constant::OS_LEADERBOARD_ID_RELAX(), Constant::OS_LEADERBOARD_ID_STARS()};
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i].size(), 18u) << ids[i];
        // Comparing with the earlier entries alone covers each pair once.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_TRUE(Constant::isEnableOSRanking(8));
    EXPECT_FALSE(Constant::isEnableOSRanking(7));
    EXPECT_FALSE(Constant::isEnableOSRanking(0));
    EXPECT_STREQ(Constant::OS_RANKING_BUTTON_FILE, "icon_top_googlegameservice");
}

TEST(RankingIds, AchievementTables) {
    GameSettings::clear();
    const auto clears = Constant::CLEAR_STAGE_ACHIVEMENTS();
    ASSERT_EQ(clears.size(), 3u);
    for (const auto& list : clears) {
        ASSERT_EQ(list.size(), 2u);
        // In each pair the first value is the threshold in cleared stages and the second the
        // achievement id. Each mode has one for its first stage and one for its fifth.
        EXPECT_EQ(list[0].first, 1);
        EXPECT_EQ(list[1].first, 5);
    }
    const auto stars = Constant::TOTAL_STARS_ACHIVEMENTS();
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_EQ(stars[0].first, 100);
    EXPECT_EQ(stars[1].first, 500);
    EXPECT_EQ(stars[2].first, 1000);
    std::vector<std::string> ids = {Constant::ALL_COMPLETE_ACHIVEMENT_ID()};
    for (const auto& list : clears) {
        for (const auto& a : list) ids.push_back(a.second);
    }
    for (const auto& a : stars) ids.push_back(a.second);
    // unique() finds equal neighbours only, so the list has to be sorted first. It returns the end
    // when nothing was dropped, here for 1 + 6 + 3 = 10 ids.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "achievement ids must differ";
}

TEST(Achievements, PercentOfThreshold) {
    struct Case {
        int value, threshold;
        double percent;
    };
    // Progress is value * 100 / threshold, stopped at 100: 3 of 1 gives 100, not 300. A threshold
    // of 0 gives 0 instead of a division by zero.
    const Case cases[] = {
        {3, 1, 100.0},   {3, 5, 60.0},      {5, 5, 100.0}, {14, 15, 1400.0 / 15}, {15, 15, 100.0},
        {99, 100, 99.0}, {100, 100, 100.0}, {0, 100, 0.0}, {7, 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(GameHelpers::achievementPercent(c.value, c.threshold), c.percent)
            << c.value << "/" << c.threshold;
    }
}

// The tests below need the store and the recorded host calls, which the table tests above do
// without.
class AchievementsTest : public ProgressTest {};

TEST_F(AchievementsTest, StageClearAchievements) {
    const std::string u = "unlockAchievementItem ";
    struct Case {
        int gameIndex, stageIndex;
        Calls calls;
    };
    // The stage index plus one is taken as the number of stages cleared in that mode, so index 4
    // counts as 5 and reaches both thresholds. Modes or stages outside the tables send nothing.
    const Case cases[] = {
        {0, 0, {u + "DPACCLEAR0T1000000"}},
        // 300 % capped, 60 % not sent.
        {1, 2, {u + "DPACCLEAR1T1000000"}},
        // The last stage earns both, whatever was cleared before.
        {2, 4, {u + "DPACCLEAR2T1000000", u + "DPACCLEAR2T5000000"}},
        {3, 4, {}},
        {-1, 0, {}},
        {0, -1, {}},
    };
    for (const Case& c : cases) {
        GameHelpers::reportAchivementItemWithGameIndexClearedStageIndex(c.gameIndex, c.stageIndex);
        // takeCalls() also empties the record, so each row sees just its own calls.
        EXPECT_EQ(takeCalls(), c.calls) << c.gameIndex << "/" << c.stageIndex;
    }
    // The variant without a mode reports for mode 0.
    GameHelpers::reportAchivementItemWithClearedStageIndex(4);
    EXPECT_EQ(takeCalls(), (Calls{u + "DPACCLEAR0T1000000", u + "DPACCLEAR0T5000000"}));
}

TEST_F(AchievementsTest, AllStagesAchievementCountsEveryCall) {
    // The report raises the stored count itself, by one per call, so it must run once for each
    // newly cleared stage. Starting from 13, the first call makes 14 of 15 and the second
    // completes the set.
    MyUserDefault::getInstance()->setIntegerForKey("dropPiece.clearCount", 13);
    GameHelpers::reportAchivementItemAllGamesClear("dropPiece.clearCount", 15);
    EXPECT_EQ(intKey("dropPiece.clearCount"), 14);
    EXPECT_TRUE(takeCalls().empty());  // 93.3 %: the host unlocks nothing
    GameHelpers::reportAchivementItemAllGamesClear("dropPiece.clearCount", 15);
    EXPECT_EQ(intKey("dropPiece.clearCount"), 15);
    EXPECT_EQ(takeCalls(), (Calls{"unlockAchievementItem DPACALLCOMPLETE000"}));
}

TEST_F(AchievementsTest, StarAchievementsFollowTheRunningTotal) {
    const std::string u = "unlockAchievementItem ";
    struct Case {
        int add, total;
        Calls calls;
    };
    // The rows share one store and add up: 99, 100, 499, 501, 1000. Reordering them changes the
    // totals. A threshold need not be hit exactly, as 501 unlocks the one for 500, and thresholds
    // passed earlier are sent again with each report.
    const Case cases[] = {
        {99, 99, {}},
        {1, 100, {u + "DPACSTARS100000000"}},
        {399, 499, {u + "DPACSTARS100000000"}},
        {2, 501, {u + "DPACSTARS100000000", u + "DPACSTARS500000000"}},
        {499, 1000, {u + "DPACSTARS100000000", u + "DPACSTARS500000000", u + "DPACSTARS100000001"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameHelpers::reportAchivementItemTotalStars("DropPiece.TotalStars", c.add),
                  c.total);
        EXPECT_EQ(intKey("DropPiece.TotalStars"), c.total);
        EXPECT_EQ(takeCalls(), c.calls) << c.total;
    }
}

TEST_F(AchievementsTest, IdentifiersComeFromTheSettings) {
    // Set after the fixture's own clear, and removed again by its TearDown.
    GameSettings::set("os.leaderboard.timeattack", "CgkIabcdefghijklmA");
    GameSettings::set("os.leaderboard.stars", "CgkIabcdefghijklmS");
    GameSettings::set("os.achievement.clear.0.1", "CgkIabcdefghijklmC");
    play(game(0, 0, 500, 1, true));
    // The order is part of the check: the score first, then the star total, then the clear. One
    // cleared stage is too few for the other achievements, so they send nothing.
    EXPECT_EQ(takeCalls(), (Calls{"postToGoogleLeaderBoard CgkIabcdefghijklmA|500",
                                  "postToGoogleLeaderBoard CgkIabcdefghijklmS|1",
                                  "unlockAchievementItem CgkIabcdefghijklmC"}));
}

TEST(RankingReply, PlayersEntry) {
    struct Case {
        const char* json;
        int rank, score;
    };
    // Rank and score are read separately, and a missing or unreadable one falls back alone to -1
    // or 0: with the rank "first" the score 10 is still returned. Numbers written as strings
    // count. A ranks object outside myBest is not used.
    const Case cases[] = {
        {R"({"ret":0,"myBest":{"ranks":{"ranking":12,"score":3400}}})", 12, 3400},
        {R"({"myBest":{"ranks":{"ranking":"7","score":"1200"}}})", 7, 1200},
        {R"({"myBest":{"ranks":{"score":1200}}})", -1, 1200},
        {R"({"myBest":{"ranks":{}}})", -1, 0},
        {R"({"myBest":{}})", -1, 0},
        {R"({"ranks":{"ranking":1,"score":10}})", -1, 0},
        {R"({"myBest":{"ranks":{"ranking":"first","score":10}}})", -1, 10},
    };
    for (const Case& c : cases) {
        // The pointer owns the tree and must outlive the call below, which borrows it through
        // get().
        const std::unique_ptr<engine::Json> root = engine::Json::parse(c.json, "reply");
        ASSERT_NE(root, nullptr) << c.json;
        EXPECT_EQ(GameHelpers::parseRegistRankingMyRank(root.get()),
                  std::make_pair(c.rank, c.score))
            << c.json;
    }
    // A null root, which is what Json::parse() gives for an unreadable reply, yields the same pair
    // as an empty one.
    EXPECT_EQ(GameHelpers::parseRegistRankingMyRank(nullptr), std::make_pair(-1, 0));
}

}  // namespace
}  // namespace progresstest
