// Image names of the piece types.
#include "Classes/puzzle/rules/PieceTypes.h"

#include "engine/base/Log.h"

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
    std::string name =
        engine::formatString("block%d_%02lld", pieceGroupNo, static_cast<long long>(type) + 1);
    if (pieceGroupNo != DEFAULT_PIECE_GROUP_NO) name += ".png";
    return name;
}

}  // namespace DropPiece::Rules
