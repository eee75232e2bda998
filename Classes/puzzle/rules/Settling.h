// Settling after an erase: which pieces fall where, and whether the pile still has gaps.
#pragma once

#include <vector>

#include "Classes/puzzle/rules/Board.h"

namespace DropPiece::Rules {

// One piece moved by settling.
struct Fall {
    Cell from;
    Cell to;
    float seconds = 0;  // fall time, calcPieceDownSec(0.05, rows fallen)
    constexpr bool operator==(const Fall&) const = default;
};

// Seconds per row of a settling fall.
constexpr float FALL_UNIT_SEC = 0.05f;

// One settling pass, applied to `board`: rows from the bottom up and columns from the left, each
// empty cell takes the nearest piece above it in its column that is not in `moving` (pieces
// still running an animation stay where they are, and pieces above them may pass them).
std::vector<Fall> settleBoard(Board& board, const CellMask& moving = CellMask{});

// True when some column has an empty cell below a piece (row additions wait for this to clear).
bool isExistFloatingPieces(const Board& board);

// True when some empty cell below row 0 has a piece directly above it (settling runs again).
bool isNeedCloseUp(const Board& board);

}  // namespace DropPiece::Rules
