// When a stage counts as cleared, and when reaching its row goal ends the game.
#pragma once

#include "Classes/puzzle/rules/GameStage.h"

namespace DropPiece::Rules {

// The stage's goal is met: a stage without goals always; else the score, row or erase goal.
bool isCleared(const GameConst::GameStage& stage, int scorePoint, int addRows, int allEraseCount);

// Adding the row that brought the count to `addRows` ends the game as cleared (goalRows reached
// and play does not go on after it).
bool isRowGoalEnd(const GameConst::GameStage& stage, int addRows);

// The erase count that ends the stage as cleared has been reached.
bool isEraseGoalEnd(const GameConst::GameStage& stage, int allEraseCount);

}  // namespace DropPiece::Rules
