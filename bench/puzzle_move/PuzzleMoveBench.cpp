// The rules engine on the real play screen in virtual time, with the game's resources (sheets,
// particle files): one complete move with a chain, and a whole 60-second time-attack game played
// by scripted taps. Each runs headless (nothing drawn, as in the simulator) and with the null
// renderer drawing every frame (as on a screen, particle effects included).
#include <benchmark/benchmark.h>

#include <memory>

#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/Replay.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/puzzle/rules/BoardText.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace {

// The play screen of one mode and stage, running and accepting moves.
class PlayBench {
  public:
    explicit PlayBench(bool drawing) : mGame(config(drawing)) {}

    // A fresh game; nullptr when the play screen could not be built or never began.
    DropPiece::GameLogic* open(int gameIndex, int stageIndex, long seed) {
        mGame.resetForGame();
        Replay plain;
        plain.seed = seed;
        plain.gameIndex = gameIndex;
        plain.stageIndex = stageIndex;
        engine::Scene* scene = plain.createPlayScene();
        if (!scene) return nullptr;
        director()->runWithScene(scene);
        for (int i = 0; i < 600; ++i) {
            if (DropPiece::GameLogic* logic = Replay::currentRules(); logic && logic->isPlaying) {
                return logic;
            }
            director()->advance(1.0f / 60);
        }
        return nullptr;
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void tapColumn(DropPiece::GameLogic* logic, int col) {
        director()->getEventDispatcher()->tap(
            logic->getPlayArea()->convertToWorldSpace(logic->getPointPiece(5, col)));
    }

  private:
    static HeadlessGame::Config config(bool drawing) {
        HeadlessGame::Config config = HeadlessGame::playConfig(568, "puzzle_move_bench");
        config.engine.drawing = drawing;
        config.engine.recordQuads = false;
        // The art's few missing pictures would only measure the log.
        config.engine.maxErrors = 0;
        config.language = "en";
        return config;
    }

    HeadlessGame mGame;
};

// Tap, flight, landing, erase of three, settling and one chain erase of three (relax 1).
void BM_MoveWithOneChain(benchmark::State& state) {
    PlayBench bench(state.range(0) != 0);
    DropPiece::GameLogic* logic = bench.open(2, 0, 1);
    if (!logic) {
        state.SkipWithError("the play screen did not start");
        return;
    }
    DropPiece::GameConst::GameStage stage = logic->getStage();
    stage.dropsPerRow = 0;  // the same board every round: no row after five shots
    logic->setStage(stage);
    const auto board =
        DropPiece::Rules::parseBoard({"1.......", "0.......", "0.......", "11.....0"},
                                     logic->getColumns(), logic->getRows(), "bench");
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        logic->placeBoard(*board);
        logic->getShootPiece()->changeType(0);
        state.ResumeTiming();
        // From the tap to the end of the chain: flight 0.27, erase 0.31, fall 0.25, chain erase
        // and its settling, until the well is still with a piece in the shooter.
        PlayBench::tapColumn(logic, 1);
        PlayBench::director()->advance(1.0f / 60);
        frames = 1;
        while (frames < 240 &&
               (logic->isShotFlying() || logic->isBoardBusy() || !logic->getShootPiece())) {
            PlayBench::director()->advance(1.0f / 60);
            ++frames;
        }
        if (logic->getAllEraseCount() % 6 != 0) {
            state.SkipWithError("the move did not erase 3 + 3");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["scorePoint"] = logic->scorePoint;
    state.SetLabel(state.range(0) ? "drawn" : "headless");
}
BENCHMARK(BM_MoveWithOneChain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor under a move: the same 70 frames (a move's length) of the same screen, untouched.
void BM_StillFrames(benchmark::State& state) {
    PlayBench bench(state.range(0) != 0);
    if (!bench.open(2, 0, 1)) {
        state.SkipWithError("the play screen did not start");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 70; ++i) PlayBench::director()->advance(1.0f / 60);
    }
    state.SetLabel(state.range(0) ? "drawn" : "headless");
}
BENCHMARK(BM_StillFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Sixty seconds of time attack (stage 101) with a tap every 0.4 s across the columns.
void BM_TimeAttackGame(benchmark::State& state) {
    PlayBench bench(state.range(0) != 0);
    int ended = 0;
    for (auto _ : state) {
        DropPiece::GameLogic* logic = bench.open(0, 0, 7);
        if (!logic) {
            state.SkipWithError("the play screen did not start");
            return;
        }
        for (int i = 0; logic->isPlaying && i < 200; ++i) {
            PlayBench::tapColumn(logic, (i * 3) % logic->getColumns());
            PlayBench::director()->advance(0.4f);
        }
        ended += logic->isPlaying ? 0 : 1;
        benchmark::DoNotOptimize(logic->scorePoint);
    }
    if (ended != static_cast<int>(state.iterations())) state.SkipWithError("a game did not end");
    state.SetLabel(state.range(0) ? "drawn" : "headless");
}
BENCHMARK(BM_TimeAttackGame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
