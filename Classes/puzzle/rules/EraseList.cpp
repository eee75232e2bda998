// Erase lists of a landing.
#include "Classes/puzzle/rules/EraseList.h"

#include "Classes/puzzle/rules/PieceGroups.h"

namespace DropPiece::Rules {

namespace {

// Builds the list of cells a landing affects, then sorts such a list into pieces that vanish and
// sleepers that wake. getLandingErase merges the landed piece's own effect with that of a special
// directly below, using a mask to drop repeats. Nothing is removed from the board here, but a
// colour change has already altered it on return.
void appendOnce(CellList& list, CellMask& inList, const CellList& cells) {
    for (const Cell& cell : cells) {
        if (!inList.test(cell)) {
            inList.set(cell);
            list.push_back(cell);
        }
    }
}

}  // namespace

BombEffect getLandingErase(Board& board, Cell landed, int numType,
                           std::optional<int> fallbackType) {
    BombEffect result;
    CellMask inList;
    if (!board.contains(landed) || board.at(landed).isEmpty()) return result;

    if (isSpecialType(board.at(landed).type)) {
        BombEffect own = getBombPieces(board, landed, numType, std::nullopt, fallbackType);
        appendOnce(result.erase, inList, own.erase);
        result.retyped = std::move(own.retyped);
    } else {
        CellList group = getSamePieceList(board, landed);
        if (static_cast<int>(group.size()) >= MIN_ERASE_GROUP) {
            // The group counts sleeping members too, since the split into vanishing and waking
            // pieces comes later.
            appendOnce(result.erase, inList, group);
        }
    }

    const Cell below{landed.row + 1, landed.col};
    // Read after the landed piece's own effect: a landed colour change has already retyped this
    // cell, so a special here no longer triggers.
    if (isSpecialType(board.getPieceType(below.row, below.col))) {
        // The landed piece may have just been recoloured; its type now is the trigger.
        BombEffect triggered =
            getBombPieces(board, below, numType, board.at(landed).type, fallbackType);
        // A -5 landing at (5, 2) on a -3 lists column 2 and then row 6; their shared cell (6, 2)
        // is kept once.
        appendOnce(result.erase, inList, triggered.erase);
        result.retyped.insert(result.retyped.end(), triggered.retyped.begin(),
                              triggered.retyped.end());
    }
    return result;
}

// Reads the sleeping marks from the board, so call it before they are changed. Cells outside the
// well go to `erased`.
EraseSplit splitSleeping(const Board& board, const CellList& cells) {
    EraseSplit split;
    for (const Cell& cell : cells) {
        if (board.contains(cell) && board.at(cell).isAsleep()) {
            split.woken.push_back(cell);
        } else {
            split.erased.push_back(cell);
        }
    }
    return split;
}

bool containsSpecial(const Board& board, const CellList& cells) {
    for (const Cell& cell : cells) {
        if (isSpecialType(board.getPieceType(cell.row, cell.col))) return true;
    }
    return false;
}

}  // namespace DropPiece::Rules
