// ASCII form of the well.
#include "Classes/puzzle/rules/BoardText.h"

#include "engine/base/Log.h"

namespace DropPiece::Rules {

namespace {

// Turns a well into text and back, one character per cell. boardCharOf and slotOfBoardChar share
// one table for the special types, so an entry added there works in both directions; dumpBoard and
// parseBoard apply them cell by cell. Dumping writes '!' for a slot without a character of its
// own, while parsing stops at the first unknown character, '!' included, so such a dump cannot be
// read back.
struct SpecialChar {
    char c;
    int type;
};

// Characters must be unique and differ from '.', space, '0' to '9' and 'a' to 'j', which
// slotOfBoardChar matches before it searches here.
constexpr SpecialChar SPECIAL_CHARS[] = {
    {'K', PIECE_TYPE_SPEC_CROSS_OFF},
    {'H', PIECE_TYPE_SPEC_HORIZON_LINE_OFF},
    {'L', PIECE_TYPE_SPEC_LOW_BOMB},
    {'V', PIECE_TYPE_SPEC_VERTICAL_LINE_OFF},
    {'B', PIECE_TYPE_SPEC_AROUND_BOMB},
    {'X', PIECE_TYPE_SPEC_AROUND_BOMB_L},
    {'S', PIECE_TYPE_SPEC_DELETE_ALL_SAME_TYPE},
    {'T', PIECE_TYPE_SPEC_TILT_LINE_OFF},
    {'C', PIECE_TYPE_SPEC_COLOR_CHANGE_OFF},
    {'#', PIECE_TYPE_OBSTACLE},
    {'G', PIECE_TYPE_TARGET},
};

}  // namespace

char boardCharOf(const Slot& slot) {
    if (slot.isEmpty()) return '.';
    if (slot.type >= 0 && slot.type <= 9) {
        // Type 3 gives '3' awake and 'd' asleep.
        return static_cast<char>((slot.isAsleep() ? 'a' : '0') + slot.type);
    }
    // Specials never sleep in play; a sleeping one has no character of its own.
    if (slot.isAsleep()) return '!';
    for (const SpecialChar& sc : SPECIAL_CHARS) {
        if (sc.type == slot.type) return sc.c;
    }
    return '!';
}

std::optional<Slot> slotOfBoardChar(char c) {
    if (c == '.' || c == ' ') return Slot{};
    if (c >= '0' && c <= '9') return Slot{c - '0', 0};
    if (c >= 'a' && c <= 'j') return Slot{c - 'a', PIECE_TYPE2_ASLEEP};
    for (const SpecialChar& sc : SPECIAL_CHARS) {
        if (sc.c == c) return Slot{sc.type, 0};
    }
    return std::nullopt;
}

std::string dumpBoard(const Board& board) {
    std::string text;
    // The extra column is the line break: 8 columns and 11 rows reserve 99 characters.
    text.reserve(static_cast<size_t>((board.columns() + 1) * board.rows()));
    for (int r = 0; r < board.rows(); ++r) {
        for (int c = 0; c < board.columns(); ++c) text += boardCharOf(board.at(r, c));
        text += '\n';
    }
    return text;
}

std::optional<Board> parseBoard(const std::vector<std::string>& lines, int columns, int totalRows,
                                const std::string& source) {
    Board board(columns, totalRows);
    // Compares with the board's own size, since the constructor may have clamped totalRows.
    if (static_cast<int>(lines.size()) > board.rows()) {
        engine::logError("%s: %zu lines for a well of %d rows", source.c_str(), lines.size(),
                         board.rows());
        return std::nullopt;
    }
    // Short input settles at the bottom: 3 lines in a well of 11 rows fill rows 8 to 10, and the
    // rows above stay empty.
    const int firstRow = board.rows() - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (static_cast<int>(line.size()) > board.columns()) {
            engine::logError("%s: line %zu has %zu cells for a well of %d columns", source.c_str(),
                             i + 1, line.size(), board.columns());
            return std::nullopt;
        }
        // A line shorter than the well leaves the cells to its right empty.
        for (size_t col = 0; col < line.size(); ++col) {
            std::optional<Slot> slot = slotOfBoardChar(line[col]);
            if (!slot) {
                engine::logError("%s: line %zu column %zu: unknown board character 0x%02x",
                                 source.c_str(), i + 1, col + 1,
                                 static_cast<unsigned char>(line[col]));
                return std::nullopt;
            }
            board.set(Cell{firstRow + static_cast<int>(i), static_cast<int>(col)}, *slot);
        }
    }
    return board;
}

}  // namespace DropPiece::Rules
