// The areas of the special pieces: which cells a triggered special erases, and the recolour of
// the colour-change piece.
#pragma once

#include <optional>
#include <vector>

#include "Classes/puzzle/rules/Board.h"

namespace DropPiece::Rules {

// A cell whose piece took a new type (and woke: the recolour drops the sleeping mark).
struct Retype {
    Cell cell;
    int type = PIECE_TYPE_NONE;
    constexpr bool operator==(const Retype&) const = default;
};

struct BombEffect {
    CellList erase;               // cells to erase, in the order the special lists them
    std::vector<Retype> retyped;  // cells the colour change retyped (already applied)
};

// Occupied cells in rows p.row - radius .. p.row + extraBelow + radius and columns
// p.col - radius .. p.col + radius, inside the well, row by row from the top (p included).
CellList getAroundPieceList(const Board& board, Cell p, int radius, int extraBelow);

// p, then every other piece of the bottom row.
CellList getLowPieceList(const Board& board, Cell p);

// The effect of the special piece at `at`.
// - `trigger`: the type of the piece that landed on the special; nullopt when the special
//   itself landed. Only the type eraser (-8) reads it.
// - `fallbackType`: for the type eraser when neither the trigger nor the piece below gives an
//   ordinary type: the first ordinary type among the pieces in play (the caller knows their
//   order); nullopt takes the first ordinary piece of the board from the top-left.
// - `numType`: ordinary types in use, for the colour change's random type (nextRandom).
// The colour change (-10) erases nothing and retypes its 5 x 5 block on `board`.
BombEffect getBombPieces(Board& board, Cell at, int numType, std::optional<int> trigger = {},
                         std::optional<int> fallbackType = {});

}  // namespace DropPiece::Rules
