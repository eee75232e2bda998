// Groups of the puzzle: pieces of one type connected up, down, left or right. Sleeping pieces
// belong to groups like awake ones (the erase wakes them instead of removing them).
#pragma once

#include <vector>

#include "Classes/puzzle/rules/Board.h"

namespace DropPiece::Rules {

// Groups of this size or more are erased.
constexpr int MIN_ERASE_GROUP = 3;

// The group of the piece at `start`, start first, then in growth order (neighbours up, left,
// right, down, each new neighbour grown in turn). Empty when the cell is empty or outside.
CellList getSamePieceList(const Board& board, Cell start);

// The same into a caller's buffer (cleared first), for loops that must not allocate.
void collectSamePieces(const Board& board, Cell start, CellList& out);

// Every group of at least `minSize` pieces, in the order their first cell is met scanning rows
// from the top and columns from the left; the cells of a group in that scan order too.
std::vector<CellList> findGroups(const Board& board, int minSize = MIN_ERASE_GROUP);

// The erase that settling causes: the groups of at least three pieces that contain a cell in
// `moved` and at least one cell of `unsettled` (pieces that had not moved since the last erase),
// each cell once. A group made only of pieces that fell is not erased.
CellList findChainErase(const Board& board, const CellList& moved, const CellMask& unsettled);

}  // namespace DropPiece::Rules
