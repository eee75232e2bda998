// What a simulated game costs: a whole 60-second time-attack game played by the bot through the
// real play screen (goal: under 20 ms of CPU on one core), the same minute with nobody touching
// the screen (the engine's share), and one decision of the bot.
#include <benchmark/benchmark.h>

#include <memory>

#include "Classes/play/Replay.h"
#include "Classes/puzzle/rules/BoardText.h"
#include "Classes/puzzle/rules/GameStage.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimGame.h"

namespace {

HeadlessGame& environment() {
    static std::unique_ptr<HeadlessGame> env =
        std::make_unique<HeadlessGame>(SimGame::environmentConfig());
    return *env;
}

// TA-2 from seed 3 lasts the whole minute with either bot (checked below).
void BM_TimeAttackMinute(benchmark::State& state) {
    SimGame::Setup setup;
    setup.gameIndex = 0;
    setup.stageIndex = 1;
    setup.seed = 3;
    setup.strength = static_cast<Bot::Strength>(state.range(0));
    double played = 0;
    int shots = 0;
    for (auto _ : state) {
        SimGame::Result game = SimGame::play(environment(), setup);
        played = game.playSeconds;
        shots = game.shots;
        benchmark::DoNotOptimize(game.outcome.score);
    }
    if (played < 59.0) state.SkipWithError("the game ended before its minute was up");
    state.counters["playSeconds"] = played;
    state.counters["shots"] = shots;
    state.SetLabel(Bot::strengthName(setup.strength));
}
BENCHMARK(BM_TimeAttackMinute)
    ->Arg(static_cast<int>(Bot::Strength::GREEDY))
    ->Arg(static_cast<int>(Bot::Strength::LOOKAHEAD))
    ->Unit(benchmark::kMillisecond);

// A time-attack game nobody touches runs until its time is up: the frame loop alone.
void BM_UntouchedTimeAttackMinute(benchmark::State& state) {
    Replay replay;
    replay.gameIndex = 0;
    replay.stageIndex = 1;
    replay.seed = 3;
    int64_t frames = 0;
    for (auto _ : state) {
        std::optional<Replay::Outcome> outcome = SimGame::playBack(environment(), replay);
        frames = outcome ? outcome->frames : 0;
    }
    state.counters["virtualSeconds"] = frames / 60.0;
}
BENCHMARK(BM_UntouchedTimeAttackMinute)->Unit(benchmark::kMillisecond);

void BM_BotDecision(benchmark::State& state) {
    const DropPiece::GameConst::GameStage stage(102);
    Bot bot(static_cast<Bot::Strength>(state.range(0)), stage, 1);
    Bot::View view;
    view.board = *DropPiece::Rules::parseBoard(
        {"...1....", "..02.1..", ".1202100", "20110212", "12022101", "01210120"});
    view.shootType = 2;
    view.nextType = 0;
    view.numType = 3;
    for (auto _ : state) benchmark::DoNotOptimize(bot.decide(view));
    state.SetLabel(Bot::strengthName(static_cast<Bot::Strength>(state.range(0))));
}
BENCHMARK(BM_BotDecision)
    ->Arg(static_cast<int>(Bot::Strength::GREEDY))
    ->Arg(static_cast<int>(Bot::Strength::LOOKAHEAD))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
