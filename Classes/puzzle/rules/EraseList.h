// What a landing erases, and how an erase list splits into pieces that vanish and sleeping
// pieces that only wake.
#pragma once

#include <optional>
#include <vector>

#include "Classes/puzzle/rules/Board.h"
#include "Classes/puzzle/rules/BombArea.h"

namespace DropPiece::Rules {

// The erase list of a piece that has just landed at `landed` (already on `board`): a special
// landed piece triggers itself; an ordinary one erases its group of three or more; a special
// piece directly below is triggered too (with the landed piece as its trigger). Each cell once.
// A colour change is applied to `board` and listed in `retyped`. `numType` and `fallbackType` as
// for getBombPieces.
BombEffect getLandingErase(Board& board, Cell landed, int numType,
                           std::optional<int> fallbackType = {});

struct EraseSplit {
    CellList erased;  // pieces that vanish
    CellList woken;   // sleeping pieces that wake and stay
};

// Splits an erase list: sleeping members wake instead of vanishing (a group of three with a
// sleeping member erases only its awake members).
EraseSplit splitSleeping(const Board& board, const CellList& cells);

// True when one of the cells holds a special piece.
bool containsSpecial(const Board& board, const CellList& cells);

}  // namespace DropPiece::Rules
