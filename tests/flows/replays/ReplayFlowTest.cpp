// Whole games played by the bot on the real play screen: the same seed gives the same game, a
// recorded game plays back to the same end, and the replays kept here reproduce their final board
// and score exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/play/Replay.h"
#include "tools/sim/SimEnvironment.h"
#include "tools/sim/SimGame.h"

namespace fs = std::filesystem;

namespace {

class ReplayFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { env = std::make_unique<SimEnvironment>(SimEnvironment::Config{}); }
    void TearDown() override { env.reset(); }

    static std::string join(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

    std::unique_ptr<SimEnvironment> env;
};

TEST_F(ReplayFlowTest, TheSameSeedGivesTheSameGame) {
    SimGame::Setup setup;
    setup.gameIndex = 0;
    setup.stageIndex = 1;
    setup.seed = 5;
    setup.strength = Bot::Strength::GREEDY;
    setup.maxPlaySec = 25;
    const SimGame::Result first = SimGame::play(*env, setup);
    const SimGame::Result second = SimGame::play(*env, setup);
    ASSERT_GT(first.shots, 10) << "the bot played";
    EXPECT_EQ(first.outcome, second.outcome) << join(first.outcome.board) << "\n"
                                             << join(second.outcome.board);
    EXPECT_EQ(first.shots, second.shots);
    EXPECT_EQ(first.swaps, second.swaps);

    setup.seed = 6;
    const SimGame::Result other = SimGame::play(*env, setup);
    EXPECT_NE(other.outcome.board, first.outcome.board) << "another seed, another game";
}

TEST_F(ReplayFlowTest, ARecordedGamePlaysBackToTheSameEnd) {
    SimGame::Setup setup;
    setup.gameIndex = 0;
    setup.stageIndex = 2;
    setup.seed = 11;
    setup.strength = Bot::Strength::RANDOM;
    setup.record = true;
    const SimGame::Result game = SimGame::play(*env, setup);
    ASSERT_TRUE(game.replay.has_value());
    ASSERT_EQ(game.outcome.reason, "failed") << "random shots fill the well";
    EXPECT_EQ(game.replay->touches.size(), 2u * (game.shots + game.swaps))
        << "every tap is a touch down and a touch up";

    // Through the file format, as the desktop game and the simulator read it back.
    std::optional<Replay> read = Replay::fromJson(game.replay->toJson(), "recorded");
    ASSERT_TRUE(read.has_value());
    std::optional<Replay::Outcome> replayed = SimGame::playBack(*env, *read);
    ASSERT_TRUE(replayed.has_value());
    const std::vector<std::string> diffs = Replay::compareOutcomes(game.outcome, *replayed);
    EXPECT_TRUE(diffs.empty()) << diffs.front();
}

TEST_F(ReplayFlowTest, KeptReplaysReproduceTheirFinalBoardAndScore) {
    const char* root = std::getenv("DP_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "DP_SOURCE_DIR names the repository";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "tests/flows/replays")) {
        if (entry.path().extension() == ".replay") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 3u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<Replay> replay = Replay::load(file.string());
        ASSERT_TRUE(replay.has_value());
        ASSERT_TRUE(replay->outcome.has_value()) << "a kept replay carries its outcome";
        std::optional<Replay::Outcome> outcome = SimGame::playBack(*env, *replay);
        ASSERT_TRUE(outcome.has_value());
        for (const std::string& diff : Replay::compareOutcomes(*replay->outcome, *outcome)) {
            ADD_FAILURE() << diff;
        }
    }
}

}  // namespace
