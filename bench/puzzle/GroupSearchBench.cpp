// Cost of the group search on a full well of 8 x 11, the search every landing and every settled
// piece runs.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Classes/puzzle/rules/Board.h"
#include "Classes/puzzle/rules/PieceGroups.h"
#include "Classes/puzzle/rules/TypeBag.h"
#include "engine/base/Random.h"

using namespace DropPiece::Rules;

namespace {

// A full well of `numType` random types, the same for every run.
Board fullWell(int numType, long seed) {
    engine::seedRandom(seed);
    Board board;
    for (int r = 0; r < board.rows(); ++r) {
        for (int c = 0; c < board.columns(); ++c) board.set(r, c, randomBoardType(numType));
    }
    return board;
}

// One group from one cell (the landing's search), into a reused buffer.
void BM_GroupOfOneCell(benchmark::State& state) {
    const Board board = fullWell(static_cast<int>(state.range(0)), 11);
    CellList group;
    group.reserve(Board::MAX_SIZE * Board::MAX_SIZE);
    int cell = 0;
    for (auto _ : state) {
        collectSamePieces(board, Cell{cell / 8 % 11, cell % 8}, group);
        benchmark::DoNotOptimize(group.data());
        ++cell;
    }
}
BENCHMARK(BM_GroupOfOneCell)->Arg(2)->Arg(4)->Arg(6);

// The largest possible group: the whole well of one type.
void BM_GroupOfWholeWell(benchmark::State& state) {
    const Board board = fullWell(1, 1);
    CellList group;
    group.reserve(Board::MAX_SIZE * Board::MAX_SIZE);
    for (auto _ : state) {
        collectSamePieces(board, Cell{10, 0}, group);
        benchmark::DoNotOptimize(group.data());
    }
}
BENCHMARK(BM_GroupOfWholeWell);

// Every group of three or more on the board.
void BM_FindAllGroups(benchmark::State& state) {
    const Board board = fullWell(static_cast<int>(state.range(0)), 11);
    for (auto _ : state) {
        auto groups = findGroups(board);
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_FindAllGroups)->Arg(2)->Arg(4)->Arg(6);

}  // namespace
