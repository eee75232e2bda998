// Characters of starting boards and shoot sequences.
#include "Classes/puzzle/rules/StartingBoard.h"

namespace DropPiece::Rules {

BoardChar classifyBoardChar(wchar_t c) {
    if (c == BOARD_CHAR_SPACE || c == BOARD_CHAR_IDEOGRAPHIC_SPACE) {
        return {BoardCharKind::NO_PIECE, c};
    }
    if (c == BOARD_CHAR_RANDOM) return {BoardCharKind::RANDOM, c};
    return {BoardCharKind::MAPPED, c};
}

BoardChar getStartingBoardChar(const GameConst::GameStage& stage, int boardRowIndex, int col) {
    if (stage.initBoard.empty()) return {BoardCharKind::RANDOM, 0};
    if (boardRowIndex < 0 || boardRowIndex >= static_cast<int>(stage.initBoard.size())) return {};
    const std::wstring& line = stage.initBoard[static_cast<size_t>(boardRowIndex)];
    if (col < 0 || col >= static_cast<int>(line.size())) return {};
    return classifyBoardChar(line[static_cast<size_t>(col)]);
}

BoardChar getShootSequenceChar(const GameConst::GameStage& stage, int index) {
    if (index < 0 || index >= static_cast<int>(stage.shootSequence.size())) return {};
    // Every character of a sequence gives a piece; only the question mark asks for a random one.
    const wchar_t c = stage.shootSequence[static_cast<size_t>(index)];
    return {c == BOARD_CHAR_RANDOM ? BoardCharKind::RANDOM : BoardCharKind::MAPPED, c};
}

}  // namespace DropPiece::Rules
