// Image names of the piece types.
#include "Classes/puzzle/rules/PieceTypes.h"

#include <string>

namespace DropPiece::Rules {

std::string getTypeFileName(int type, int pieceGroupNo, bool /*withPngSuffix*/) {
    switch (type) {
        case PIECE_TYPE_SPEC_CROSS_OFF:
        case PIECE_TYPE_SPEC_COLOR_CHANGE_OFF:
            return "block_sp_colorchange";
        case PIECE_TYPE_SPEC_HORIZON_LINE_OFF:
            return "block_sp_line_horizontal";
        case PIECE_TYPE_SPEC_LOW_BOMB:
            return "block1_bomb2.png";
        case PIECE_TYPE_SPEC_VERTICAL_LINE_OFF:
            return "block_sp_line_vertical";
        case PIECE_TYPE_SPEC_AROUND_BOMB:
            return "block_sp_bomb1";
        case PIECE_TYPE_SPEC_AROUND_BOMB_L:
            return "block_sp_bomb2";
        case PIECE_TYPE_SPEC_DELETE_ALL_SAME_TYPE:
            return "block_sp_colorbomb";
        case PIECE_TYPE_SPEC_TILT_LINE_OFF:
            return "block_sp_line_diagonal.png";
        case PIECE_TYPE_OBSTACLE:
            return "block_obstacle_01";
        case PIECE_TYPE_TARGET:
            return "block_goal";
        default:
            break;
    }
    // Widened: a type read from a damaged file may be the largest int, and must still give a
    // name (of no picture) rather than overflow.
    // "block<set>_<type + 1>", the number at least two digits wide; built by hand since every
    // piece the rules place or recycle asks for its name.
    const long long number = static_cast<long long>(type) + 1;
    std::string name = "block";
    name += std::to_string(pieceGroupNo);
    name += '_';
    if (number >= 0 && number < 10) name += '0';
    name += std::to_string(number);
    if (pieceGroupNo != DEFAULT_PIECE_GROUP_NO) name += ".png";
    return name;
}

}  // namespace DropPiece::Rules
