// The well as ASCII text, one line per row from the top, for tests and logs.
//   '.' (or ' ' when parsing)  empty cell
//   '0'..'9'                    awake piece of ordinary type 0..9
//   'a'..'j'                    sleeping piece of ordinary type 0..9 ('a' = 0)
//   'K' -2  'H' -3 (row)  'L' -4 (bottom row)  'V' -5 (column)  'B' -6 (bomb)  'X' -7 (7x7)
//   'S' -8 (one type)  'T' -9  'C' -10 (recolour)  '#' -20 obstacle  'G' -21 goal
//   '!'                         (dump only) a cell no character stands for
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Classes/puzzle/rules/Board.h"

namespace DropPiece::Rules {

// The character of a cell's contents ('!' when none stands for it).
char boardCharOf(const Slot& slot);

// The contents a character stands for; nullopt for a character outside the set above.
std::optional<Slot> slotOfBoardChar(char c);

// One line per row, top row first, each ended by '\n'.
std::string dumpBoard(const Board& board);

// A well of `columns` x `totalRows` whose bottom rows are `lines` (the last line is the bottom
// row); a short line leaves the rest of its row empty. Bad text (too many lines, a line too long,
// an unknown character) logs an error naming `source`, the line and the column, and gives nullopt.
std::optional<Board> parseBoard(const std::vector<std::string>& lines,
                                int columns = Board::DEFAULT_COLUMNS,
                                int totalRows = Board::DEFAULT_ROWS,
                                const std::string& source = "board text");

}  // namespace DropPiece::Rules
