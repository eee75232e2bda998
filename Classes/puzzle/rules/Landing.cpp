// Landing of a shot.
#include "Classes/puzzle/rules/Landing.h"

#include <algorithm>
#include <cmath>

namespace DropPiece::Rules {

int getColumnAt(float x, float cellWidth, int columns) {
    if (columns < 1) return 0;
    if (!(cellWidth > 0) || !std::isfinite(x)) return 0;
    const float raw = x / cellWidth;
    // Clamp before converting: a float far outside int's range must not reach the cast.
    const float clamped = std::clamp(raw, 0.0f, static_cast<float>(columns - 1));
    return static_cast<int>(clamped);
}

int getLandingRow(const Board& board, int col) {
    for (int r = 0; r < board.rows(); ++r) {
        if (board.isOccupied(r, col)) return r - 1;
    }
    return board.rows() - 1;
}

std::optional<int> getLandingCellRow(const Board& board, int targetRow, int col) {
    if (board.contains(targetRow, col) && !board.isOccupied(targetRow, col)) return targetRow;
    for (int r = std::min(targetRow, board.rows() - 1); r >= 2; --r) {
        if (!board.isOccupied(r, col)) return r;
    }
    return std::nullopt;
}

}  // namespace DropPiece::Rules
