// Games on threads: every thread plays in its own headless game, and the results, game by game
// and as a report, are those of one thread for the same seeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/sim/SimReport.h"
#include "tools/sim/SimRunner.h"
#include "tools/sim/StageStats.h"

namespace {

// The report without its speed column (CPU time differs from run to run).
std::string reportWithoutSpeed(const SimOptions& options, const SimRunner::Run& run) {
    SimReport report(SimReport::Run{Bot::strengthName(options.strength), options.games,
                                    options.seed, options.thinkSec});
    size_t index = 0;
    for (const auto& [gameIndex, stageIndex] : options.stages) {
        StageStats stats(gameIndex, stageIndex, SimOptions::stageLabel(gameIndex, stageIndex));
        for (int g = 0; g < options.games; ++g) stats.add(run.results[index++]);
        report.add(stats, SimReport::goalsOf(gameIndex, stageIndex));
    }
    std::string kept;
    std::string csv = report.csv();
    size_t speedColumn = std::string::npos;
    for (size_t start = 0; start < csv.size();) {
        size_t end = csv.find('\n', start);
        if (end == std::string::npos) end = csv.size();
        const std::string line = csv.substr(start, end - start);
        std::vector<std::string> cells;
        for (size_t a = 0, b; a <= line.size(); a = b + 1) {
            b = line.find(',', a);
            if (b == std::string::npos) b = line.size();
            cells.push_back(line.substr(a, b - a));
        }
        for (size_t c = 0; c < cells.size(); ++c) {
            if (speedColumn == std::string::npos && cells[c] == "speedUp") speedColumn = c;
            if (c != speedColumn) kept += cells[c] + ",";
        }
        kept += "\n";
        start = end + 1;
    }
    return kept;
}

TEST(SimJobsTest, ThreadsGiveTheResultsOfOneThread) {
    SimOptions options;
    // EL-2's timed rows showed games that depended on the games played before them.
    options.stages = {{0, 0}, {1, 1}, {-1, 0}};
    options.games = 3;
    options.seed = 4;
    options.strength = Bot::Strength::GREEDY;
    options.maxPlaySec = 40;
    const std::vector<SimGame::Setup> setups = SimRunner::plan(options);
    ASSERT_EQ(setups.size(), 9u);
    const HeadlessGame::Config config = SimGame::environmentConfig();

    const SimRunner::Run one = SimRunner::run(setups, 1, config);
    const SimRunner::Run three = SimRunner::run(setups, 3, config);
    ASSERT_EQ(one.results.size(), setups.size());
    ASSERT_EQ(three.results.size(), setups.size());
    for (size_t i = 0; i < setups.size(); ++i) {
        SCOPED_TRACE("game " + std::to_string(i));
        const SimGame::Result& a = one.results[i];
        const SimGame::Result& b = three.results[i];
        EXPECT_NE(a.outcome.reason, "error");
        EXPECT_EQ(a.outcome, b.outcome);
        EXPECT_EQ(a.shots, b.shots);
        EXPECT_EQ(a.swaps, b.swaps);
        EXPECT_EQ(a.rowsAdded, b.rowsAdded);
        EXPECT_DOUBLE_EQ(a.playSeconds, b.playSeconds);
    }
    EXPECT_EQ(reportWithoutSpeed(options, one), reportWithoutSpeed(options, three));
}

}  // namespace
