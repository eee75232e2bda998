// What a score check costs: a 60-second time-attack game, recorded by the bot, unpacked and
// played again headless with the game's rules, in this process (CPU per check, so checks per
// second per core) and through the server's verifier pool of one process (the whole path: pipe,
// unpacking, play, answer).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/play/Replay.h"
#include "Classes/play/ReplayCodec.h"
#include "server/ScoreVerifier.h"
#include "tools/sim/SimGame.h"

namespace {

// TA-2 from seed 3 lasts the whole minute; recorded on an engine of its own, gone afterwards.
const Replay& minuteGame() {
    static const Replay replay = [] {
        HeadlessGame environment(SimGame::environmentConfig());
        SimGame::Setup setup;
        setup.gameIndex = 0;
        setup.stageIndex = 1;
        setup.seed = 3;
        setup.record = true;
        return SimGame::play(environment, setup).replay.value_or(Replay{});
    }();
    return replay;
}

void BM_CheckInProcess(benchmark::State& state) {
    const std::string field = ReplayCodec::encode(minuteGame());
    int score = minuteGame().outcome ? minuteGame().outcome->score : -1;
    bool same = true;
    for (auto _ : state) {
        std::string error;
        std::optional<std::string> json = ReplayCodec::decode(field, error);
        std::optional<Replay> replay = json ? Replay::fromJson(*json, "bench") : std::nullopt;
        if (!replay) {
            state.SkipWithError("the replay did not read back");
            return;
        }
        replay->outcome.reset();
        // As the verifier does: a new engine and an empty store for every check.
        std::optional<Replay::Outcome> outcome;
        {
            HeadlessGame fresh(SimGame::environmentConfig());
            outcome = SimGame::playBack(fresh, *replay);
        }
        same = same && outcome && outcome->score == score;
    }
    if (!same) {
        std::string why = "the replay gave another score than the recorded " +
                          std::to_string(score) + " (" +
                          std::to_string(minuteGame().touches.size()) + " touches)";
        state.SkipWithError(why.c_str());
    }
    state.counters["field_bytes"] = static_cast<double>(field.size());
    state.counters["checks_per_s_per_core"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckInProcess)->Unit(benchmark::kMillisecond);

void BM_CheckThroughVerifierProcess(benchmark::State& state) {
    ScoreVerifier::Config config;
    config.program = DP_VERIFIER_BINARY;
    config.workers = 1;
    config.timeLimitMs = 60000;
    ScoreVerifier verifier(config);
    std::string error;
    if (!verifier.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string field = ReplayCodec::encode(minuteGame());
    int score = minuteGame().outcome ? minuteGame().outcome->score : -1;
    // The first check waits for the process to load the game.
    verifier.verify(field, 312, score);
    bool verified = true;
    for (auto _ : state) {
        verified = verified &&
                   verifier.verify(field, 312, score).verdict == ScoreVerifier::Verdict::VERIFIED;
    }
    if (!verified) state.SkipWithError("the genuine replay was not verified");
    state.counters["checks_per_s_one_process"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckThroughVerifierProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
