// Clear condition of a stage.
#include "Classes/puzzle/rules/ClearCondition.h"

namespace DropPiece::Rules {

// Compares a stage's goals with the running score, row and erase counts; meeting one goal is
// enough, and the functions keep no state.
bool isCleared(const GameConst::GameStage& stage, int scorePoint, int addRows, int allEraseCount) {
    // A negative goalScore enters neither branch, so without other goals such a stage does not
    // count as cleared.
    if (stage.goalScore == 0) {
        if (stage.goalRows == 0 && stage.goalErase == 0) return true;
    } else if (stage.goalScore > 0 && scorePoint >= stage.goalScore) {
        return true;
    }
    if (stage.goalRows != 0 && addRows >= stage.goalRows) return true;
    if (stage.goalErase != 0) return allEraseCount >= stage.goalErase;
    return false;
}

bool isRowGoalEnd(const GameConst::GameStage& stage, int addRows) {
    return stage.goalRows >= 1 && addRows >= stage.goalRows && !stage.continueAfterGoal;
}

bool isEraseGoalEnd(const GameConst::GameStage& stage, int allEraseCount) {
    return stage.goalErase > 0 && allEraseCount >= stage.goalErase;
}

}  // namespace DropPiece::Rules
