// A new row rising from the bottom, and the danger it brings: a piece in row 0 or 1 when a row
// rises ends the game; the warning shows when few free rows are left above the pile.
#pragma once

#include "Classes/puzzle/rules/Board.h"

namespace DropPiece::Rules {

// Rows whose pieces end the game when a row rises.
constexpr int DANGER_ROWS = 2;

// True when a piece stands in row 0 or 1: a rising row would end the game.
bool isRiseFatal(const Board& board);

// Moves every piece one row up and empties the bottom row for the new one. Refused (false, the
// board unchanged) when isRiseFatal.
bool riseRows(Board& board);

// The danger measure: the topmost occupied row (or rows + 1 when the well is empty) minus 1.
// `flyingRow` is the target row of a piece in flight (it counts as in play), -1 for none.
int getFreeTopLines(const Board& board, int flyingRow = -1);

// The danger warning shows when the free top lines are at or below warningLines.
constexpr bool isLinesWarning(int freeTopLines, int warningLines) {
    return freeTopLines <= warningLines;
}

}  // namespace DropPiece::Rules
