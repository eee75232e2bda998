// Where the cells of the well are drawn: cell centres in play-area coordinates and the drawing
// order of a piece by its cell.
#pragma once

#include "engine/base/Geometry.h"

namespace DropPiece::Rules {

// Centre of cell (row, col) for cells w x h in a well of `rows` rows (hidden row included):
// row rows - 2 sits half a cell above the play area's bottom edge, row 0 at the top.
constexpr engine::Vec2 getPointPiece(int row, int col, float w, float h, int rows) {
    return {static_cast<float>(col) * w + w / 2,
            h * static_cast<float>(rows) - 1.5f * h - static_cast<float>(row) * h};
}

// z order of a piece in its cell: lower rows under higher rows, each column over its left one.
constexpr int getPieceZOrder(int row, int col, int columns, int rows) {
    return (columns + 1) * (rows - row) + col;
}

}  // namespace DropPiece::Rules
