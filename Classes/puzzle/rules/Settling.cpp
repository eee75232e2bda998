// Settling of the pile.
#include "Classes/puzzle/rules/Settling.h"

#include <algorithm>
#include <array>

#include "Classes/puzzle/rules/ScoreRules.h"

namespace DropPiece::Rules {

std::vector<Fall> settleBoard(Board& board, const CellMask& moving) {
    std::vector<Fall> falls;
    // A column whose empty cell found nothing above it has nothing above any higher cell either
    // (pieces only move down): its remaining empty cells need no search.
    std::array<bool, MAX_WELL_SIZE + 2> exhausted{};
    const int columns = std::min(board.columns(), static_cast<int>(exhausted.size()));
    for (int r = board.rows() - 1; r >= 0; --r) {
        for (int c = 0; c < board.columns(); ++c) {
            if (board.isOccupied(r, c)) continue;
            if (c < columns && exhausted[static_cast<size_t>(c)]) continue;
            bool found = false;
            for (int above = r - 1; above >= 0; --above) {
                if (!board.isOccupied(above, c) || moving.test(above, c)) continue;
                board.set(Cell{r, c}, board.at(above, c));
                board.clear(above, c);
                falls.push_back(
                    Fall{Cell{above, c}, Cell{r, c}, calcPieceDownSec(FALL_UNIT_SEC, r - above)});
                found = true;
                break;
            }
            if (!found && c < columns) exhausted[static_cast<size_t>(c)] = true;
        }
    }
    return falls;
}

bool isNeedCloseUp(const Board& board) {
    for (int r = 1; r < board.rows(); ++r) {
        for (int c = 0; c < board.columns(); ++c) {
            if (!board.isOccupied(r, c) && board.isOccupied(r - 1, c)) return true;
        }
    }
    return false;
}

bool isExistFloatingPieces(const Board& board) {
    // An empty cell anywhere below a piece implies one directly below some piece.
    return isNeedCloseUp(board);
}

}  // namespace DropPiece::Rules
