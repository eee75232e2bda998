// Small ASCII boards for the rules' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/puzzle/rules/Board.h"
#include "Classes/puzzle/rules/BoardText.h"

namespace fixtures {

using DropPiece::Rules::Board;
using DropPiece::Rules::Cell;
using DropPiece::Rules::CellList;

// A well of 8 x 11 whose bottom rows are `lines` (parse errors fail the test).
inline Board board(const std::vector<std::string>& lines, int columns = 8, int rows = 11) {
    auto parsed = DropPiece::Rules::parseBoard(lines, columns, rows, "test board");
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(Board(columns, rows));
}

// The bottom `lineCount` rows of the well with the listed cells marked 'x', one line per row.
inline std::vector<std::string> marks(const Board& b, const CellList& cells, int lineCount) {
    std::vector<std::string> lines(static_cast<size_t>(lineCount),
                                   std::string(static_cast<size_t>(b.columns()), '.'));
    const int firstRow = b.rows() - lineCount;
    for (const Cell& c : cells) {
        if (c.row >= firstRow && c.row < b.rows()) {
            lines[static_cast<size_t>(c.row - firstRow)][static_cast<size_t>(c.col)] = 'x';
        } else {
            ADD_FAILURE() << "cell (" << c.row << "," << c.col << ") outside the shown rows";
        }
    }
    return lines;
}

// The bottom `lineCount` lines of the board's dump.
inline std::vector<std::string> bottomLines(const Board& b, int lineCount) {
    std::vector<std::string> lines;
    const std::string text = DropPiece::Rules::dumpBoard(b);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return std::vector<std::string>(lines.end() - lineCount, lines.end());
}

inline bool hasDuplicates(CellList cells) {
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return std::adjacent_find(cells.begin(), cells.end()) != cells.end();
}

}  // namespace fixtures
