// What a character of a starting board or of a shoot sequence asks for: no piece, a piece of a
// random type, or a piece of the character's colour (CharTypeMap).
#pragma once

#include <string>

#include "Classes/puzzle/rules/GameStage.h"

namespace DropPiece::Rules {

// Blank cells: a space or an ideographic space.
constexpr wchar_t BOARD_CHAR_SPACE = L' ';
constexpr wchar_t BOARD_CHAR_IDEOGRAPHIC_SPACE = L'\u3000';
// A fullwidth question mark: a piece of a random type.
constexpr wchar_t BOARD_CHAR_RANDOM = L'\uFF1F';

enum class BoardCharKind {
    NO_PIECE,  // blank character, or past the end of the board or sequence
    RANDOM,    // a piece of a random type
    MAPPED,    // a piece of the colour of `c`
};

struct BoardChar {
    BoardCharKind kind = BoardCharKind::NO_PIECE;
    wchar_t c = 0;
    bool operator==(const BoardChar&) const = default;
};

// The meaning of one character.
BoardChar classifyBoardChar(wchar_t c);

// The starting piece of column `col` in row `boardRowIndex` of the stage's starting board: a
// random piece when the stage has none; no piece past the last row or past a short row's end.
BoardChar getStartingBoardChar(const GameConst::GameStage& stage, int boardRowIndex, int col);

// The shooter piece at `index` of the stage's shoot sequence; NO_PIECE past its end (the
// shooter then takes random types).
BoardChar getShootSequenceChar(const GameConst::GameStage& stage, int index);

}  // namespace DropPiece::Rules
