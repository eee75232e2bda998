// Where a shot lands: the column under a touch, the landing row of a column, and the cell a
// piece takes when a row rose during its flight.
#pragma once

#include <optional>

#include "Classes/puzzle/rules/Board.h"

namespace DropPiece::Rules {

// The column under x (play-area coordinates) for cells `cellWidth` wide, clamped to the well.
int getColumnAt(float x, float cellWidth, int columns);

// The row above the first occupied cell of the column, or the bottom row when it is empty. A
// result <= 0 means the column is filled up to row 1: the shot ends the game.
int getLandingRow(const Board& board, int col);

// The cell a flight aimed at row `targetRow` ends in: that row when still empty, else the first
// empty one going up to row 2 (a row rose meanwhile); nullopt when there is none (game over).
std::optional<int> getLandingCellRow(const Board& board, int targetRow, int col);

}  // namespace DropPiece::Rules
