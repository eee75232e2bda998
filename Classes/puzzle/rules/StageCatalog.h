// The stages by mode: stage numbers of each mode, stage counts, the record of (mode, index), and
// the progress keys of a stage.
#pragma once

#include <array>
#include <string>

#include "Classes/puzzle/rules/GameStage.h"

namespace DropPiece::GameConst {

constexpr int GAME_INDEX_TUTORIAL = -1;
constexpr int GAME_INDEX_TIME_ATTACK = 0;
constexpr int GAME_INDEX_ENDLESS = 1;
constexpr int GAME_INDEX_RELAX = 2;
constexpr int STAGES_PER_MODE = 5;

constexpr std::array<int, 1> stageNos0{0};
constexpr std::array<int, STAGES_PER_MODE> stageNos1{101, 102, 103, 104, 105};
constexpr std::array<int, STAGES_PER_MODE> stageNos2{201, 202, 203, 204, 205};
constexpr std::array<int, STAGES_PER_MODE> stageNos3{301, 302, 303, 304, 305};

// Stage number of (mode, index): mode 0, 1, any other mode than -1 the relax list, -1 the
// tutorial. An index outside 0..4 is logged and read as 0.
int getStageNo(int gameIndex, int stageIndex);

// 1 for the tutorial, 5 for modes 0-2, 0 for anything else.
int getStageCount(int gameIndex);

// The stages of the three modes (the tutorial not counted).
int getAllStageCount();

// The record the rules play for (mode, index): modes 0-2 with an index above 4 play index 0, the
// tutorial with any index plays stage 0, any other mode plays the default record.
GameStage getStageForGame(int gameIndex, int stageIndex, const TextLookup& lookup = {},
                          bool under4InchDevice = false);

// "DropPiece_<mode>_<index>", the key of a stage's best score.
std::string getHighScoreKey(int gameIndex, int stageIndex);

// "DropPiece.totalScore.<mode>".
std::string getTotalScoreKey(int gameIndex);

}  // namespace DropPiece::GameConst
