// The simulator's command line, its statistics and its three output formats.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "tools/sim/ProgressBar.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimReport.h"
#include "tools/sim/StageStats.h"

namespace {

using Stages = std::vector<std::pair<int, int>>;

// Feeds literal argument lists, hand-made game results and small counts to the simulator's parser,
// statistics, report and progress bar, and compares the answers with values worked out by hand. No
// test here plays a game: game() builds one result and sampleStats() adds four of them to a
// StageStats. The statistics test and the report test both read that sample, so changing it moves
// the expected numbers in both.
TEST(SimOptionsTest, ReadsEveryOptionAndDefaultsToAllStages) {
    SimOptions o;
    std::string error;
    ASSERT_EQ(SimOptions::parse({}, o, error), SimOptions::ParseResult::RUN);
    // 16 is the tutorial, which comes first as (-1, 0), plus five stages in each of the modes 0, 1
    // and 2.
    EXPECT_EQ(o.stages.size(), 16u);
    EXPECT_EQ(o.stages.front(), std::make_pair(-1, 0));
    EXPECT_EQ(o.games, 20);

    SimOptions p;
    // Lower case is accepted, and the list keeps the order given, so the tutorial ends up last. In
    // a number the first digit is the mode and the rest the stage, both from 1: 203 is {1, 2}.
    ASSERT_EQ(SimOptions::parse({"--stages", "ta-3,EL,203,tut", "--games", "5", "--seed", "-7",
                                 "--strength", "greedy", "--csv", "--think", "0.25",
                                 "--max-seconds", "30", "--no-progress", "--design", "480"},
                                p, error),
              SimOptions::ParseResult::RUN)
        << error;
    // EL brings 201..205; 203 is already in and is not repeated.
    EXPECT_EQ(p.stages, (Stages{{0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {-1, 0}}));
    EXPECT_EQ(p.games, 5);
    EXPECT_EQ(p.seed, -7);
    EXPECT_EQ(p.strength, Bot::Strength::GREEDY);
    EXPECT_EQ(p.format, SimOptions::Format::CSV);
    EXPECT_FLOAT_EQ(p.thinkSec, 0.25f);
    EXPECT_FLOAT_EQ(p.maxPlaySec, 30.0f);
    EXPECT_EQ(p.progress, 0);
    EXPECT_FLOAT_EQ(p.designHeight, 480.0f);
    // Not among the arguments above, so this is the default.
    EXPECT_EQ(p.jobs, 1);

    SimOptions q;
    // --trace and --stop-after-move go together with --replay; the next test has each of them
    // refused without it.
    ASSERT_EQ(SimOptions::parse({"--jobs", "8", "--replay", "a.replay", "--trace", "t.jsonl",
                                 "--stop-after-move", "12"},
                                q, error),
              SimOptions::ParseResult::RUN)
        << error;
    EXPECT_EQ(q.jobs, 8);
    EXPECT_EQ(q.tracePath, "t.jsonl");
    EXPECT_EQ(q.stopAfterMove, 12);
}

TEST(SimOptionsTest, RefusesBadInputWithAMessage) {
    // TA-6 and 106 both name a sixth stage in a mode of five. Each row needs at least one
    // argument, because args[0] labels a failure.
    const std::vector<std::vector<std::string>> bad = {
        {"--games", "0"},
        {"--games", "many"},
        {"--games"},
        {"--stages", "TA-6"},
        {"--stages", "106"},
        {"--stages", "TA,,EL"},
        {"--strength", "smart"},
        {"--think", "-1"},
        {"--max-seconds", "0"},
        {"--format", "xml"},
        {"--design", "600"},
        {"--seed", "1.5"},
        {"--frobnicate"},
        {"--jobs", "0"},
        {"--jobs", "two"},
        {"--trace", "t.jsonl"},
        {"--stop-after-move", "3"},
        {"--replay", "a.replay", "--stop-after-move", "0"},
    };
    for (const auto& args : bad) {
        // Fresh for each row, so a message left by the row before cannot pass for this one's.
        SimOptions o;
        std::string error;
        EXPECT_EQ(SimOptions::parse(args, o, error), SimOptions::ParseResult::ERROR) << args[0];
        EXPECT_FALSE(error.empty());
    }
    SimOptions o;
    std::string error;
    EXPECT_EQ(SimOptions::parse({"--help"}, o, error), SimOptions::ParseResult::HELP);
}

TEST(StageStatsTest, PercentilesByNearestRank) {
    // Out of order on purpose: percentile() has to rank the scores itself.
    const std::vector<int> scores = {50, 10, 40, 20, 30};
    // The rank is p percent of 5, rounded up: 20 gives rank 1, 21 gives 1.05 and so rank 2, 90
    // gives 4.5 and so rank 5. At 0 the smallest score is taken.
    const std::pair<double, int> cases[] = {{0, 10},  {10, 10}, {20, 10}, {21, 20},
                                            {50, 30}, {90, 50}, {100, 50}};
    for (const auto& [p, expected] : cases) {
        EXPECT_EQ(StageStats::percentile(scores, p), expected) << p;
    }
    EXPECT_EQ(StageStats::percentile({}, 50), 0);
}

SimGame::Result game(const char* reason, bool cleared, int score, int stars, int rows,
                     double seconds) {
    SimGame::Result r;
    r.outcome.reason = reason;
    r.outcome.cleared = cleared;
    r.outcome.score = score;
    r.outcome.stars = stars;
    r.rowsAdded = rows;
    r.playSeconds = seconds;
    // Virtual time is play time plus 2 and the CPU time is fixed, which keeps the speed-up below
    // easy to work out.
    r.virtualSeconds = seconds + 2;
    r.cpuSeconds = 0.01;
    return r;
}

StageStats sampleStats() {
    StageStats stats(0, 2, "TA-3");
    stats.add(game("complete", true, 30000, 2, 20, 60));
    // Failed and cleared at once: the clear rate and the failure count both include this game.
    stats.add(game("failed", true, 28000, 2, 18, 50));
    stats.add(game("failed", false, 10000, 1, 10, 40));
    stats.add(game("timeout", false, 9000, 1, 12, 30));
    return stats;
}

TEST(StageStatsTest, AddsUpClearsStarsFailuresRowsAndSpeed) {
    const StageStats s = sampleStats();
    EXPECT_EQ(s.games(), 4);
    EXPECT_DOUBLE_EQ(s.clearRate(), 0.5) << "a failed game past its goal still counts as cleared";
    EXPECT_DOUBLE_EQ(s.meanStars(), 1.5);
    EXPECT_EQ(s.starCount(1), 2);
    EXPECT_EQ(s.starCount(2), 2);
    EXPECT_EQ(s.failures(), 2);
    // A timeout is counted apart from the two failures.
    EXPECT_EQ(s.timeouts(), 1);
    EXPECT_DOUBLE_EQ(s.meanScore(), 19250);
    EXPECT_DOUBLE_EQ(s.meanRows(), 15);
    EXPECT_DOUBLE_EQ(s.meanPlaySeconds(), 45);
    // Virtual time is 180 + 4 * 2 = 188 and CPU time 4 * 0.01. The sum of 0.01s is not exact in
    // binary, hence the tolerance.
    EXPECT_NEAR(s.speedUp(), (188.0) / 0.04, 1e-6);
}

TEST(SimReportTest, CsvAndJsonCarryOneRecordPerStage) {
    SimReport report(SimReport::Run{"lookahead", 4, 1, 0.1f});
    report.add(sampleStats(), SimReport::goalsOf(0, 2));
    // A stage without a single game must still get its record.
    report.add(StageStats(2, 0, "RX-1"), SimReport::goalsOf(2, 0));

    std::istringstream csv(report.csv());
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);) lines.push_back(line);
    // The header and one line for each of the two stages.
    ASSERT_EQ(lines.size(), 3u);
    const auto columns = [](const std::string& line) {
        return std::count(line.begin(), line.end(), ',');
    };
    EXPECT_EQ(columns(lines[1]), columns(lines[0]));
    // rfind() from position 0 matches only at the start of the line. 103 is stage TA-3 as a
    // number, 4 the games, 0.5000 the clear rate.
    EXPECT_EQ(lines[1].rfind("TA-3,103,4,0.5000,", 0), 0u) << lines[1];

    const nlohmann::json json = nlohmann::json::parse(report.json());
    ASSERT_EQ(json["stages"].size(), 2u);
    const auto& ta = json["stages"][0];
    EXPECT_EQ(ta["stage"], "TA-3");
    // Sorted, the scores are 9000, 10000, 28000, 30000; half of 4 is rank 2, with no averaging of
    // the middle pair.
    EXPECT_EQ(ta["score"]["p50"], 10000);
    // Indexed by star count: no game with 0 stars, two with 1, two with 2, none with 3.
    EXPECT_EQ(ta["stars"], nlohmann::json::array({0, 2, 2, 0}));
    EXPECT_EQ(ta["starScores"], nlohmann::json::array({0, 27000, 34000}));
    EXPECT_EQ(json["stages"][1]["goalRows"], 25) << "the goal counts rows beyond the start";

    const std::string table = report.table();
    EXPECT_NE(table.find("TA-3"), std::string::npos);
    EXPECT_NE(table.find("25 rows"), std::string::npos);
}

TEST(ProgressBarTest, RendersDoneOverTotalAndClampsOverflow) {
    EXPECT_EQ(ProgressBar::render(0, 4, "TA-1", 4), "[....] 0/4  TA-1");
    EXPECT_EQ(ProgressBar::render(2, 4, "", 4), "[##..] 2/4");
    EXPECT_EQ(ProgressBar::render(9, 4, "x", 4), "[####] 4/4  x");
    // 3 * 4 / 12 fills one cell, and the 3 is padded to the width of 12. An empty label adds no
    // trailing spaces.
    EXPECT_EQ(ProgressBar::render(3, 12, "", 4), "[#...]  3/12");
}

}  // namespace
