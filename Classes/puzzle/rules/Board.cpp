// The well as plain data.
#include "Classes/puzzle/rules/Board.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace DropPiece::Rules {

namespace {

// Keeps the well's contents inside its limits: the constructor clamps both sizes, so 0 becomes 1
// and 20 becomes 15, and set ignores cells outside them. Counting and comparing walk only the well
// itself, not the empty border around it.
int clampSize(int value, const char* what) {
    if (value >= 1 && value <= Board::MAX_SIZE) return value;
    int clamped = std::clamp(value, 1, Board::MAX_SIZE);
    engine::logError("Board: %d %s is outside 1..%d, using %d", value, what, Board::MAX_SIZE,
                     clamped);
    return clamped;
}

}  // namespace

Board::Board(int columns, int rows)
    : mColumns(clampSize(columns, "columns")), mRows(clampSize(rows, "rows")) {}

void Board::set(int row, int col, int type, int type2) {
    if (!contains(row, col)) return;
    // The + 1 skips the border, so cell (0, 0) is stored at [1][1]. An empty cell drops its flag;
    // otherwise two empty cells could compare as different.
    mCells[row + 1][col + 1] = Slot{type, type == PIECE_TYPE_NONE ? 0 : type2};
}

int Board::pieceCount() const {
    int count = 0;
    for (int r = 0; r < mRows; ++r) {
        for (int c = 0; c < mColumns; ++c) {
            if (!at(r, c).isEmpty()) ++count;
        }
    }
    return count;
}

bool Board::operator==(const Board& other) const {
    if (mColumns != other.mColumns || mRows != other.mRows) return false;
    for (int r = 0; r < mRows; ++r) {
        for (int c = 0; c < mColumns; ++c) {
            if (at(r, c) != other.at(r, c)) return false;
        }
    }
    return true;
}

}  // namespace DropPiece::Rules
