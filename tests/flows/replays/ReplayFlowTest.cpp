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

#include <nlohmann/json.hpp>

#include "Classes/play/Replay.h"
#include "tools/sim/SimGame.h"

namespace fs = std::filesystem;

namespace {

// Runs whole bot games and recorded replays and compares how they end. A test hands its
// environment to SimGame::play, which makes a game from a Setup, or to SimGame::playBack, which
// repeats a recorded one; both lead to an outcome that is compared field by field or through
// Replay::compareOutcomes. One environment often carries several games in a row, so the checks
// also depend on a game leaving nothing behind that changes the next.
class ReplayFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { env = std::make_unique<HeadlessGame>(SimGame::environmentConfig()); }
    void TearDown() override { env.reset(); }

    // Ends every line with a newline, the last one too, so a board prints one row per line in a
    // failure message; an empty list gives an empty text.
    static std::string join(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

    std::unique_ptr<HeadlessGame> env;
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
    // Two games that ended before a move would compare equal, so the equality checks below mean
    // something only after this one.
    ASSERT_GT(first.shots, 10) << "the bot played";
    EXPECT_EQ(first.outcome, second.outcome) << join(first.outcome.board) << "\n"
                                             << join(second.outcome.board);
    EXPECT_EQ(first.shots, second.shots);
    EXPECT_EQ(first.swaps, second.swaps);

    // Only the seed changes, so a different board can come from nothing else. Without this part a
    // game that ignored its seed would pass the checks above.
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
    // For example, 30 shots and 4 swaps must leave 2 * 34 = 68 touches.
    EXPECT_EQ(game.replay->touches.size(), 2u * (game.shots + game.swaps))
        << "every tap is a touch down and a touch up";

    // Through the file format, as the desktop game and the simulator read it back.
    std::optional<Replay> read = Replay::fromJson(game.replay->toJson(), "recorded");
    ASSERT_TRUE(read.has_value());
    std::optional<Replay::Outcome> replayed = SimGame::playBack(*env, *read);
    ASSERT_TRUE(replayed.has_value());
    const std::vector<std::string> diffs = Replay::compareOutcomes(game.outcome, *replayed);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(diffs.empty()) << diffs.front();
}

TEST_F(ReplayFlowTest, KeptReplaysReproduceTheirFinalBoardAndScore) {
    const char* root = std::getenv("DP_SOURCE_DIR");
    // Building a path from a null pointer is undefined, so the test has to stop here when the
    // variable is not set.
    ASSERT_NE(root, nullptr) << "DP_SOURCE_DIR names the repository";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "tests/flows/replays")) {
        // The directory also holds test sources, so files are picked by extension, which includes
        // the dot.
        if (entry.path().extension() == ".replay") files.push_back(entry.path());
    }
    // A directory iterator gives no fixed order; sorting makes the games follow one another in the
    // same order on every machine.
    std::sort(files.begin(), files.end());
    // With no files found the loop below would pass without playing anything.
    ASSERT_GE(files.size(), 3u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<Replay> replay = Replay::load(file.string());
        ASSERT_TRUE(replay.has_value());
        // An ASSERT leaves the whole test, not just this round of the loop, so the files after a
        // broken one are not played.
        ASSERT_TRUE(replay->outcome.has_value()) << "a kept replay carries its outcome";
        std::optional<Replay::Outcome> outcome = SimGame::playBack(*env, *replay);
        ASSERT_TRUE(outcome.has_value());
        // Each difference becomes a failure of its own and the loop goes on, so one run reports
        // them all, for the later files as well.
        for (const std::string& diff : Replay::compareOutcomes(*replay->outcome, *outcome)) {
            ADD_FAILURE() << diff;
        }
    }
}

// Effects draw their own random numbers: a game drawn on a screen (particles and all) ends as
// the same game played headless, where no effect is made.
TEST_F(ReplayFlowTest, AGameDrawnEndsAsTheSameGameHeadless) {
    const char* root = std::getenv("DP_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "DP_SOURCE_DIR names the repository";
    std::optional<Replay> replay =
        Replay::load((fs::path(root) / "tests/flows/replays/TA-1-2.replay").string());
    ASSERT_TRUE(replay.has_value() && replay->outcome.has_value());
    // The headless environment is destroyed before the drawing one is built. Assigning the new one
    // directly would construct it while the old one still existed.
    env.reset();
    HeadlessGame::Config config = SimGame::environmentConfig();
    // The one setting that differs from the environment the other tests use.
    config.engine.drawing = true;
    env = std::make_unique<HeadlessGame>(config);
    std::optional<Replay::Outcome> drawn = SimGame::playBack(*env, *replay);
    ASSERT_TRUE(drawn.has_value());
    // The drawn game is held against the outcome stored in the file. That the same file also ends
    // this way headless is checked by KeptReplaysReproduceTheirFinalBoardAndScore.
    for (const std::string& diff : Replay::compareOutcomes(*replay->outcome, *drawn)) {
        ADD_FAILURE() << diff;
    }
}

// The trace of a played-back game: one line a move, the last one the outcome's, and a stop after
// move K gives the same first K lines.
TEST_F(ReplayFlowTest, TraceHasOneLineAMoveAndStopsWhereAsked) {
    const char* root = std::getenv("DP_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "DP_SOURCE_DIR names the repository";
    std::optional<Replay> replay =
        Replay::load((fs::path(root) / "tests/flows/replays/TA-1-2.replay").string());
    ASSERT_TRUE(replay.has_value() && replay->outcome.has_value());
    std::vector<SimGame::MoveState> moves;
    SimGame::Trace trace;
    // The states are copied into a vector captured by reference, which therefore has to outlive
    // the playback.
    trace.onMove = [&moves](const SimGame::MoveState& state) { moves.push_back(state); };
    std::optional<Replay::Outcome> outcome = SimGame::playBack(*env, *replay, &trace);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(Replay::compareOutcomes(*replay->outcome, *outcome).empty())
        << "tracing does not change the game";
    // Also guards the fixed indexes used further down: moves[3] and the first five moves.
    ASSERT_GT(moves.size(), 20u);
    for (size_t i = 0; i < moves.size(); ++i) {
        // Moves count from 1, so the state at index 0 is move 1.
        EXPECT_EQ(moves[i].move, static_cast<int>(i) + 1);
        if (i > 0) {
            EXPECT_GT(moves[i].frame, moves[i - 1].frame);
        }
        EXPECT_EQ(moves[i].board.size(), 11u);
    }
    // The last state is taken when the game is already over: it carries the final score and board
    // and no longer counts as playing.
    EXPECT_EQ(moves.back().score, outcome->score);
    EXPECT_EQ(moves.back().board, outcome->board);
    EXPECT_FALSE(moves.back().playing);
    // Index 3 holds the fourth move, hence the 4 expected below.
    const nlohmann::json line = nlohmann::json::parse(moves[3].toJsonLine());
    EXPECT_EQ(line.at("move"), 4);
    EXPECT_EQ(line.at("score"), moves[3].score);
    EXPECT_EQ(line.at("rows"), moves[3].rows);
    EXPECT_EQ(line.at("board").size(), 11u);

    std::vector<SimGame::MoveState> firstFive;
    SimGame::Trace five;
    five.stopAfterMove = 5;
    five.onMove = [&firstFive](const SimGame::MoveState& state) { firstFive.push_back(state); };
    std::optional<Replay::Outcome> stopped = SimGame::playBack(*env, *replay, &five);
    // Stopping early is not a failed playback: an outcome still comes back.
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->reason, "") << "stopped before its end";
    ASSERT_EQ(firstFive.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Comparing the JSON lines checks all the fields they carry at once.
        EXPECT_EQ(firstFive[i].toJsonLine(), moves[i].toJsonLine());
    }
}

}  // namespace
