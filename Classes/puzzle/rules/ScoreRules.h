// Score, stars, fall time, remaining time and gauge formulas of the puzzle.
#pragma once

#include <vector>

#include "Classes/puzzle/rules/GameStage.h"

namespace DropPiece::Rules {

// Seconds a piece takes to fall `rows` rows: `unit` for one row or less, else sqrt(unit*rows*0.6).
float calcPieceDownSec(float unit, int rows);

// count x unit, plus (count - 3)^2 x unit when count > 3.
int calcScorePoint(int count, int unit);

// count x unit, plus (size - 3)^2 x unit for every group of more than 3 pieces.
int calcScorePoint(int count, const std::vector<int>& groupSizes, int unit);

// Points of an erase of n pieces: scoreUnit x (n - 2) for the erase a shot causes, chainScoreUnit
// x (n - 1) for one caused by settling; never less than one unit of that kind.
int calcEraseScore(const GameConst::GameStage& stage, int n, bool isChainErase);

// The all-clear bonus: the stage's bonus when the erase emptied a well that held more than one
// piece, else 0.
int calcAllClearBonus(const GameConst::GameStage& stage, int occupiedBefore, int occupiedAfter);

// Stars for a score: the largest i (3..1) with score >= starScores[i-1]; `current` when none.
int calcStars(const GameConst::GameStage& stage, int scorePoint, int current);

// Whole seconds left: timeLimitSec - (now - startTime - 0.9), truncated toward zero.
int calcRemainSec(int timeLimitSec, double now, double startTime);

// Fill of the progress gauge (not capped at 1): time left in time attack (mode 0); rows, score or
// erased pieces toward the goal in endless and relax (modes 1, 2); 0 otherwise.
float calcProgressGauge(const GameConst::GameStage& stage, int gameIndex, int remainSec,
                        int addRows, int scorePoint, int allEraseCount);

// Fill of the bomb gauge: feverEraseCount / bombGaugeCount (0 without a gauge).
float calcBombGauge(const GameConst::GameStage& stage, int feverEraseCount);

}  // namespace DropPiece::Rules
