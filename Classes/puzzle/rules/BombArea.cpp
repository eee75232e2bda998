// Areas of the special pieces.
#include "Classes/puzzle/rules/BombArea.h"
#include "engine/base/Random.h"

#include <algorithm>
#include <cstdlib>

namespace DropPiece::Rules {

namespace {

// Works out which cells a triggered special piece affects. getBombPieces reads the type of the
// piece at the given cell and picks one area helper, which scans the board for occupied cells. The
// erasing areas leave the board unchanged, so removing the pieces is up to the caller, while the
// colour change writes its new types to the board at once and reports them.
CellList rowPieces(const Board& board, int row) {
    CellList cells;
    for (int c = 0; c < board.columns(); ++c) {
        if (board.isOccupied(row, c)) cells.push_back(Cell{row, c});
    }
    return cells;
}

CellList columnPieces(const Board& board, int col) {
    CellList cells;
    for (int r = 0; r < board.rows(); ++r) {
        if (board.isOccupied(r, col)) cells.push_back(Cell{r, col});
    }
    return cells;
}

int randomOrdinaryType(int numType) {
    return numType > 0 ? static_cast<int>(engine::nextRandom() % numType) : 0;
}

// Settles the type in steps: the trigger, or without one the piece below; if that is negative, the
// fallback type, or without one the first ordinary piece from the top-left. If the type is still
// negative the list is empty, and even `at` is left out.
CellList eraseAllOfType(const Board& board, Cell at, std::optional<int> trigger,
                        std::optional<int> fallbackType) {
    int type = trigger ? *trigger : board.getPieceType(at.row + 1, at.col);
    if (type < 0) {
        type = PIECE_TYPE_NONE;
        if (fallbackType) {
            type = *fallbackType;
        } else {
            for (int r = 0; r < board.rows() && type < 0; ++r) {
                for (int c = 0; c < board.columns(); ++c) {
                    if (board.at(r, c).type >= 0) {
                        type = board.at(r, c).type;
                        break;
                    }
                }
            }
        }
    }
    CellList cells;
    if (type < 0) return cells;
    for (int r = 0; r < board.rows(); ++r) {
        for (int c = 0; c < board.columns(); ++c) {
            if (board.at(r, c).type == type) cells.push_back(Cell{r, c});
        }
    }
    // The special's own type is negative, so the scan above cannot have listed it; it is added
    // last.
    cells.push_back(at);
    return cells;
}

std::vector<Retype> changeColour(Board& board, Cell at, int numType) {
    // Gathered before any cell changes, because the first piece of the block may supply the
    // colour. The block includes the special itself, which therefore becomes an ordinary piece
    // too.
    const CellList block = getAroundPieceList(board, at, 2, 0);
    int type = board.getPieceType(at.row + 1, at.col);
    if (type == PIECE_TYPE_NONE && !block.empty()) type = board.at(block.front()).type;
    // Any negative colour (a special, or the obstacle and goal no stage places) would leave the
    // block unmatchable, so it takes a random ordinary colour.
    if (type < 0) type = randomOrdinaryType(numType);
    std::vector<Retype> retyped;
    for (const Cell& cell : block) {
        if (board.at(cell).type == PIECE_TYPE_TARGET) continue;
        board.set(cell.row, cell.col, type, 0);
        retyped.push_back(Retype{cell, type});
    }
    return retyped;
}

}  // namespace

// The limits are clamped to the well, so a corner cell is fine: p = (0, 0) with radius 3 and
// nothing extra below scans rows 0..3 and columns 0..3.
CellList getAroundPieceList(const Board& board, Cell p, int radius, int extraBelow) {
    CellList cells;
    const int top = std::max(0, p.row - radius);
    const int bottom = std::min(board.rows() - 1, p.row + extraBelow + radius);
    const int left = std::max(0, p.col - radius);
    const int right = std::min(board.columns() - 1, p.col + radius);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (board.isOccupied(r, c)) cells.push_back(Cell{r, c});
        }
    }
    return cells;
}

CellList getLowPieceList(const Board& board, Cell p) {
    CellList cells{p};
    for (const Cell& cell : rowPieces(board, board.rows() - 1)) {
        // p may itself lie in the bottom row and is already first in the list.
        if (cell != p) cells.push_back(cell);
    }
    return cells;
}

BombEffect getBombPieces(Board& board, Cell at, int numType, std::optional<int> trigger,
                         std::optional<int> fallbackType) {
    BombEffect effect;
    switch (board.getPieceType(at.row, at.col)) {
        case PIECE_TYPE_SPEC_AROUND_BOMB:
            // One extra row below: for row 4 this covers rows 3..6, a block 4 high and 3 wide.
            effect.erase = getAroundPieceList(board, at, 1, 1);
            break;
        case PIECE_TYPE_SPEC_AROUND_BOMB_L:
            effect.erase = getAroundPieceList(board, at, 3, 0);
            break;
        case PIECE_TYPE_SPEC_LOW_BOMB:
            effect.erase = getLowPieceList(board, at);
            break;
        case PIECE_TYPE_SPEC_HORIZON_LINE_OFF:
            effect.erase = rowPieces(board, at.row);
            break;
        case PIECE_TYPE_SPEC_VERTICAL_LINE_OFF:
            effect.erase = columnPieces(board, at.col);
            break;
        case PIECE_TYPE_SPEC_COLOR_CHANGE_OFF:
            effect.retyped = changeColour(board, at, numType);
            break;
        case PIECE_TYPE_SPEC_DELETE_ALL_SAME_TYPE:
            effect.erase = eraseAllOfType(board, at, trigger, fallbackType);
            break;
        default:
            break;
    }
    return effect;
}

}  // namespace DropPiece::Rules
