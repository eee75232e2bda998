// The replay file: what is written reads back the same, and bad files are refused with a message
// naming the file and the fault.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/play/Replay.h"
#include "engine/base/Log.h"

namespace {

// Sends a replay through toJson and fromJson and compares the fields, first with everyday values
// and then with the extremes of their types. Refusals are tested on hand-written JSON: fromJson
// must return no value and log one error, caught by swapping the log sink around the call. The
// last test compares two outcomes directly, without a file. A new replay is built on each call
// here, so tests change theirs freely, but the last test's expected texts depend on this score and
// board.
Replay sample() {
    Replay r;
    r.seed = 123456789;
    r.gameIndex = 1;
    r.stageIndex = 4;
    r.design = engine::Size(320, 480);
    // The first two touches share frame 12: frames may repeat but not go back. 10.1f and 40.7f
    // have no exact decimal-to-binary match, so they read back equal only if enough digits are
    // written.
    r.touches = {{12, Replay::Phase::DOWN, 0, {160.25f, 200.5f}},
                 {12, Replay::Phase::UP, 0, {160.25f, 200.5f}},
                 {90, Replay::Phase::DOWN, 1, {10.1f, 300}},
                 {95, Replay::Phase::MOVE, 1, {40.7f, 301}},
                 {99, Replay::Phase::CANCEL, 1, {40.7f, 301}}};
    Replay::Outcome out;
    // A failed reason beside a true cleared flag still reads back; the reader doesn't tie the two
    // together.
    out.reason = "failed";
    out.cleared = true;
    out.score = 23450;
    out.stars = 2;
    out.addRows = 30;
    out.allEraseCount = 77;
    out.frames = 4321;
    out.board = {"........", "0a1B...."};
    r.outcome = out;
    return r;
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSame) {
    for (bool withOutcome : {true, false}) {
        Replay written = sample();
        // The second pass covers a missing outcome and an empty touch list; two empty optionals
        // compare equal below.
        if (!withOutcome) {
            written.outcome.reset();
            written.touches.clear();
        }
        std::optional<Replay> read = Replay::fromJson(written.toJson(), "test");
        ASSERT_TRUE(read.has_value()) << written.toJson();
        EXPECT_EQ(read->seed, written.seed);
        EXPECT_EQ(read->gameIndex, written.gameIndex);
        EXPECT_EQ(read->stageIndex, written.stageIndex);
        EXPECT_EQ(read->design.height, written.design.height);
        EXPECT_EQ(read->touches, written.touches) << "points survive exactly";
        EXPECT_EQ(read->outcome, written.outcome);
    }
}

TEST(ReplayFileTest, TheLargestValuesTheWriterWritesReadBack) {
    Replay r = sample();
    r.seed = LONG_MAX;
    // Frames keep rising even at the top of the range, since a step back is refused. FLT_TRUE_MIN,
    // the smallest positive float, must not come back as zero.
    r.touches = {{INT64_MAX - 1, Replay::Phase::DOWN, INT_MIN, {FLT_MAX, -FLT_MAX}},
                 {INT64_MAX, Replay::Phase::UP, INT_MAX, {FLT_TRUE_MIN, 0}}};
    r.outcome->score = INT_MAX;
    r.outcome->allEraseCount = INT_MIN;
    const std::string text = r.toJson();
    std::optional<Replay> read = Replay::fromJson(text, "largest");
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(read->touches, r.touches);
    EXPECT_EQ(read->seed, r.seed);
    EXPECT_EQ(read->outcome, r.outcome);
    EXPECT_EQ(read->toJson(), text);
}

TEST(ReplayFileTest, BadFilesAreRefusedWithTheirPlace) {
    // Left open after stageIndex, so that a case adds its own fields and the closing brace.
    const std::string head =
        R"({"format": "droppiece-replay", "version": 1, "seed": 5, "gameIndex": 0, )"
        R"("stageIndex": 0, )";
    // Each text is paired with words its error must contain. Among the large numbers, 4294967296
    // is 2 to the 32nd and would be cut to 0 in a 32-bit int, 2147483648 is INT_MAX plus 1, and
    // 1e39 is above FLT_MAX, about 3.4e38.
    const std::pair<std::string, std::string> cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{", "not a JSON object"},
        {R"({"format": "other", "version": 1})", "\"format\""},
        {R"({"format": "droppiece-replay", "version": 2, "seed": 1, "gameIndex": 0, )"
         R"("stageIndex": 0, "touches": []})",
         "version 2"},
        {head + R"("touches": {}})", "\"touches\" must be a list"},
        {head + R"("touches": [[3, "down", 0, 1, 2], [2, "up", 0, 1, 2]]})", "back in time"},
        {head + R"("touches": [[3, "press", 0, 1, 2]]})", "touch 0"},
        {head + R"("touches": [[3, "down", 0, 1]]})", "touch 0"},
        {R"({"format": "droppiece-replay", "version": 1, "seed": 5, "gameIndex": 3, )"
         R"("stageIndex": 0, "touches": []})",
         "\"gameIndex\" 3"},
        {R"({"format": "droppiece-replay", "version": 1, "gameIndex": 0, "stageIndex": 0, )"
         R"("touches": []})",
         "\"seed\" is missing"},
        {head + R"("design": [320], "touches": []})", "\"design\""},
        {head + R"("touches": [], "outcome": {"reason": "failed", "cleared": false}})",
         "\"board\""},
        {head + R"("touches": [], "outcome": {"reason": "failed", "cleared": false, )"
                R"("board": [], "score": "many"}})",
         "\"score\" must be an integer"},
        // Numbers past what the writer writes: once read, they were written back as null (a
        // float out of range) or cut (an int), and the game refused its own file.
        {head + R"("touches": [[3, "down", 0, 1e39, 2]]})", "finite coordinates"},
        {head + R"("touches": [[3, "down", 0, 1, -1e300]]})", "finite coordinates"},
        {head + R"("touches": [[3, "down", 4294967296, 1, 2]]})", "integer frame and id"},
        {head + R"("touches": [[18446744073709551615, "down", 0, 1, 2]]})", "integer frame and id"},
        {head + R"("touches": [[3.5, "down", 0, 1, 2]]})", "integer frame and id"},
        {head + R"("design": [1e39, 480], "touches": []})", "\"design\""},
        {head + R"("touches": [], "outcome": {"reason": "failed", "cleared": false, )"
                R"("board": [], "score": 2147483648, "stars": 0, "addRows": 0, )"
                R"("allEraseCount": 0, "frames": 1}})",
         "\"score\" must be an integer from"},
        {head + R"("touches": [], "outcome": {"reason": "failed", "cleared": false, )"
                R"("board": [], "score": 1, "stars": 0, "addRows": 0, )"
                R"("allEraseCount": 0, "frames": -1}})",
         "\"frames\" must be an integer from 0"},
        {R"({"format": "droppiece-replay", "version": 1, "seed": 9223372036854775808, )"
         R"("gameIndex": 0, "stageIndex": 0, "touches": []})",
         "\"seed\" must be an integer"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<std::string> errors;
        // The sink refers to errors, which lives for one case only, so it has to be put back
        // before the loop body ends.
        engine::LogSink previous =
            engine::setLogSink([&](engine::LogLevel level, const std::string& line) {
                if (level == engine::LogLevel::ERROR) errors.push_back(line);
            });
        // The result is kept and checked after the sink is restored, because a failing ASSERT
        // returns at once and would leave the sink in place.
        const bool parsed = Replay::fromJson(text, "\"bad.replay\"").has_value();
        engine::setLogSink(previous);
        EXPECT_FALSE(parsed) << text;
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_NE(errors[0].find("\"bad.replay\""), std::string::npos) << errors[0];
        // Ties the refusal to the intended fault, so a text turned down for another reason fails.
        EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0] << " for " << text;
    }
}

TEST(ReplayFileTest, OutcomeDifferencesAreListedOnePerLine) {
    const Replay::Outcome expected = *sample().outcome;
    EXPECT_TRUE(Replay::compareOutcomes(expected, expected).empty());
    Replay::Outcome actual = expected;
    actual.score += 100;
    actual.board[1] = "0a1.....";
    // The extra row has no partner in expected, which shows as (none). Rows count from 0, and the
    // equal row 0 gives no line.
    actual.board.push_back("........");
    const std::vector<std::string> diffs = Replay::compareOutcomes(expected, actual);
    ASSERT_EQ(diffs.size(), 3u);
    EXPECT_EQ(diffs[0], "score: expected 23450, got 23550");
    EXPECT_EQ(diffs[1], "board row 1: expected 0a1B...., got 0a1.....");
    EXPECT_EQ(diffs[2], "board row 2: expected (none), got ........");
}

}  // namespace
