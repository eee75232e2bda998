// Rising rows and the danger rule.
#include "Classes/puzzle/rules/RisingRows.h"

#include <algorithm>

namespace DropPiece::Rules {

// Moves the pile up one row and measures how close it is to the top, row 0. The rise is tested
// first, so a refused one leaves the board untouched.
bool isRiseFatal(const Board& board) {
    for (int r = 0; r < std::min(DANGER_ROWS, board.rows()); ++r) {
        for (int c = 0; c < board.columns(); ++c) {
            if (board.isOccupied(r, c)) return true;
        }
    }
    return false;
}

bool riseRows(Board& board) {
    if (isRiseFatal(board)) return false;
    // Copying from the top down reads each row before it is overwritten; the other direction would
    // spread the bottom row through the well.
    for (int r = 1; r < board.rows(); ++r) {
        for (int c = 0; c < board.columns(); ++c) {
            board.set(Cell{r - 1, c}, board.at(r, c));
        }
    }
    for (int c = 0; c < board.columns(); ++c) board.clear(board.rows() - 1, c);
    return true;
}

int getFreeTopLines(const Board& board, int flyingRow) {
    // In a 10-row well, an empty board gives 11 - 1 = 10, and a topmost piece in row 4 gives 3.
    int top = board.rows() + 1;
    for (int r = 0; r < board.rows() && top > board.rows(); ++r) {
        for (int c = 0; c < board.columns(); ++c) {
            if (board.isOccupied(r, c)) {
                top = r;
                break;
            }
        }
    }
    if (flyingRow >= 0) top = std::min(top, flyingRow);
    return top - 1;
}

}  // namespace DropPiece::Rules
