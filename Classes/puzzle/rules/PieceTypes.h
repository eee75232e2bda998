// Piece type values of the drop-piece puzzle and the rules that read them: which types are
// special, and the image name a type is drawn with.
#pragma once

#include <string>

namespace DropPiece::Rules {

// Ordinary coloured types are 0, 1, 2, ...; the negative values below are the other kinds.
constexpr int PIECE_TYPE_NONE = -1;
constexpr int PIECE_TYPE_SPEC_CROSS_OFF = -2;
constexpr int PIECE_TYPE_SPEC_HORIZON_LINE_OFF = -3;
constexpr int PIECE_TYPE_SPEC_LOW_BOMB = -4;
constexpr int PIECE_TYPE_SPEC_VERTICAL_LINE_OFF = -5;
constexpr int PIECE_TYPE_SPEC_AROUND_BOMB = -6;
constexpr int PIECE_TYPE_SPEC_AROUND_BOMB_L = -7;
constexpr int PIECE_TYPE_SPEC_DELETE_ALL_SAME_TYPE = -8;
constexpr int PIECE_TYPE_SPEC_TILT_LINE_OFF = -9;
constexpr int PIECE_TYPE_SPEC_COLOR_CHANGE_OFF = -10;
constexpr int PIECE_TYPE_OBSTACLE = -20;
constexpr int PIECE_TYPE_TARGET = -21;

// type2 of a sleeping piece; any other value counts as awake.
constexpr int PIECE_TYPE2_ASLEEP = 1;

// The image set every stage of this puzzle uses.
constexpr int DEFAULT_PIECE_GROUP_NO = 20;

// True for the special types -10 .. -2.
constexpr bool isSpecialType(int type) {
    return type >= PIECE_TYPE_SPEC_COLOR_CHANGE_OFF && type <= PIECE_TYPE_SPEC_CROSS_OFF;
}

// True for the coloured types 0, 1, 2, ...
constexpr bool isOrdinaryType(int type) {
    return type >= 0;
}

// Image name of a type in image set `pieceGroupNo`: the special pieces' own names, otherwise
// "block<set>_<type+1, two digits>" with ".png" unless the set is 20 (a sprite-sheet frame).
// The suffix flag changes nothing for the image sets in use; it is kept for callers that pass it.
std::string getTypeFileName(int type, int pieceGroupNo, bool withPngSuffix = false);

}  // namespace DropPiece::Rules
