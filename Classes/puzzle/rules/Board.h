// The well as plain data: a grid of cells holding a piece type and its sleeping flag, row 0 at the
// top. The sprite-side rules mirror their piece grid into a Board to run the pure rules on it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Classes/puzzle/rules/PieceTypes.h"

namespace DropPiece::Rules {

struct Cell {
    int row = 0;
    int col = 0;
    constexpr bool operator==(const Cell&) const = default;
};

using CellList = std::vector<Cell>;

// What one cell holds; an empty cell has the type PIECE_TYPE_NONE.
struct Slot {
    int type = PIECE_TYPE_NONE;
    int type2 = 0;
    constexpr bool isEmpty() const { return type == PIECE_TYPE_NONE; }
    constexpr bool isAsleep() const { return type2 == PIECE_TYPE2_ASLEEP; }
    constexpr bool operator==(const Slot&) const = default;
};

// The engine's grid is 15 x 15; a well never uses more.
constexpr int MAX_WELL_SIZE = 15;

// A set of cells of a well, one bit per cell. Rows and columns from -1 to MAX_WELL_SIZE may be
// tested (the border is never set), so neighbour loops need no range checks.
class CellMask {
  public:
    bool test(int row, int col) const { return (mBits[row + 1] >> (col + 1)) & 1u; }
    bool test(Cell c) const { return test(c.row, c.col); }
    void set(int row, int col) { mBits[row + 1] |= 1u << (col + 1); }
    void set(Cell c) { set(c.row, c.col); }
    // Sets the cell when `on`, without a branch.
    void setIf(int row, int col, bool on) {
        mBits[row + 1] |= static_cast<uint32_t>(on) << (col + 1);
    }
    void reset(Cell c) { mBits[c.row + 1] &= ~(1u << (c.col + 1)); }

  private:
    std::array<uint32_t, MAX_WELL_SIZE + 2> mBits{};
};

class Board {
  public:
    static constexpr int MAX_SIZE = MAX_WELL_SIZE;
    // The well of every stage: 8 columns, 10 rows and the hidden row below them.
    static constexpr int DEFAULT_COLUMNS = 8;
    static constexpr int DEFAULT_ROWS = 11;

    // An empty well; sizes outside 1..15 are clamped (with a logged error).
    explicit Board(int columns = DEFAULT_COLUMNS, int rows = DEFAULT_ROWS);

    int columns() const { return mColumns; }
    int rows() const { return mRows; }
    bool contains(int row, int col) const {
        return row >= 0 && row < mRows && col >= 0 && col < mColumns;
    }
    bool contains(Cell c) const { return contains(c.row, c.col); }

    // The cell's contents; the cell must be inside the well.
    const Slot& at(int row, int col) const { return mCells[row + 1][col + 1]; }
    const Slot& at(Cell c) const { return at(c.row, c.col); }

    // The type in a cell, PIECE_TYPE_NONE when the cell is outside the well or empty.
    int getPieceType(int row, int col) const {
        return contains(row, col) ? at(row, col).type : PIECE_TYPE_NONE;
    }

    // The same without the range check, for the direct neighbours of a cell inside the well
    // (row and col from -1 to MAX_SIZE): the grid has an empty border and cells beyond the
    // well's size are never written.
    int getNeighbourType(int row, int col) const { return mCells[row + 1][col + 1].type; }
    bool isOccupied(int row, int col) const { return getPieceType(row, col) != PIECE_TYPE_NONE; }

    // Writes a cell; cells outside the well are ignored.
    void set(int row, int col, int type, int type2 = 0);
    void set(Cell c, Slot slot) { set(c.row, c.col, slot.type, slot.type2); }
    void clear(int row, int col) { set(row, col, PIECE_TYPE_NONE, 0); }
    void clear(Cell c) { clear(c.row, c.col); }

    // Number of occupied cells.
    int pieceCount() const;

    bool operator==(const Board& other) const;

  private:
    int mColumns;
    int mRows;
    std::array<std::array<Slot, MAX_SIZE + 2>, MAX_SIZE + 2> mCells{};
};

}  // namespace DropPiece::Rules
