// The rules engine in virtual time: one complete move with a chain, and a whole 60-second
// time-attack game played by scripted taps, over the headless play screen of the tests.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Classes/puzzle/GameLogic.h"
#include "PuzzleTestSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace {

// The art and particle files are absent here; their messages would only measure the log.
struct QuietLog {
    QuietLog() {
        previous = engine::setLogSink([](engine::LogLevel, const std::string&) {});
    }
    ~QuietLog() { engine::setLogSink(previous); }
    engine::LogSink previous;
};

// Tap, flight, landing, erase of three, settling and one chain erase of three.
void BM_MoveWithOneChain(benchmark::State& state) {
    QuietLog quiet;
    puzzletest::PuzzleEnvironment env;
    // Headless: time, actions and rules run, nothing is drawn.
    engine::Director::getInstance()->setDrawingEnabled(false);
    puzzletest::TestHost host;
    DropPiece::GameLogic* logic = host.createLogic(2, 0);
    puzzletest::startAndPlay(env, *logic);
    logic->stage.dropsPerRow = 0;  // the same board every round: no row after five shots
    const engine::Vec2 tap = host.cellToScene(5, 1);
    for (auto _ : state) {
        puzzletest::setBoard(*logic, {"1.......", "0.......", "0.......", "11.....0"});
        logic->shootPiece->changeType(0);
        logic->onTouchDown(tap);
        env.advance(0.9);  // flight 0.27, erase 0.31, fall 0.25, chain erase
        if (logic->allEraseCount % 6 != 0) state.SkipWithError("the move did not erase 3 + 3");
        env.advance(0.4);  // the chain's vanishing and settling
    }
    state.counters["scorePoint"] = logic->scorePoint;
}
BENCHMARK(BM_MoveWithOneChain)->Unit(benchmark::kMicrosecond);

// Sixty seconds of time attack (stage 101) with a tap every 0.4 s across the columns.
void BM_TimeAttackGame(benchmark::State& state) {
    QuietLog quiet;
    int ended = 0;
    for (auto _ : state) {
        puzzletest::PuzzleEnvironment env(7);
        engine::Director::getInstance()->setDrawingEnabled(false);
        puzzletest::TestHost host;
        DropPiece::GameLogic* logic = host.createLogic(0, 0);
        puzzletest::startAndPlay(env, *logic);
        for (int i = 0; logic->isPlaying && i < 200; ++i) {
            logic->onTouchDown(host.cellToScene(5, (i * 3) % logic->columns));
            env.advance(0.4);
        }
        ended += logic->isPlaying ? 0 : 1;
        benchmark::DoNotOptimize(logic->scorePoint);
    }
    if (ended != static_cast<int>(state.iterations())) state.SkipWithError("a game did not end");
}
BENCHMARK(BM_TimeAttackGame)->Unit(benchmark::kMillisecond);

}  // namespace
