// Stage numbers by mode.
#include "Classes/puzzle/rules/StageCatalog.h"

#include "engine/base/Log.h"

namespace DropPiece::GameConst {

// Turns a mode and a stage index into a stage number, a stage count, a game record or a storage
// key. The record lookup takes its number from getStageNo for modes 0 to 2. The functions treat an
// unknown mode differently: getStageNo answers from the relax list, getStageCount gives 0 and
// getStageForGame gives the default record.
int getStageNo(int gameIndex, int stageIndex) {
    if (gameIndex == GAME_INDEX_TUTORIAL) return stageNos0[0];
    if (stageIndex < 0 || stageIndex >= STAGES_PER_MODE) {
        engine::logError("stage index %d of mode %d is outside 0..%d; using 0", stageIndex,
                         gameIndex, STAGES_PER_MODE - 1);
        stageIndex = 0;
    }
    switch (gameIndex) {
        case GAME_INDEX_TIME_ATTACK:
            return stageNos1[stageIndex];
        case GAME_INDEX_ENDLESS:
            return stageNos2[stageIndex];
        default:
            return stageNos3[stageIndex];
    }
}

int getStageCount(int gameIndex) {
    if (gameIndex == GAME_INDEX_TUTORIAL) return 1;
    if (gameIndex >= GAME_INDEX_TIME_ATTACK && gameIndex <= GAME_INDEX_RELAX) {
        return STAGES_PER_MODE;
    }
    return 0;
}

int getAllStageCount() {
    return 3 * STAGES_PER_MODE;
}

GameStage getStageForGame(int gameIndex, int stageIndex, const TextLookup& lookup,
                          bool under4InchDevice) {
    if (gameIndex >= GAME_INDEX_TIME_ATTACK && gameIndex <= GAME_INDEX_RELAX) {
        // Only an index that is too high is changed here, without a log entry: index 7 of mode 1
        // becomes 0 and plays stage 201. A negative index goes on to getStageNo, which logs it.
        if (stageIndex > STAGES_PER_MODE - 1) stageIndex = 0;
        return GameStage(getStageNo(gameIndex, stageIndex), lookup, under4InchDevice);
    }
    if (gameIndex == GAME_INDEX_TUTORIAL) return GameStage(0, lookup, under4InchDevice);
    return GameStage(lookup);
}

std::string getHighScoreKey(int gameIndex, int stageIndex) {
    return engine::formatString("DropPiece_%d_%d", gameIndex, stageIndex);
}

std::string getTotalScoreKey(int gameIndex) {
    return engine::formatString("DropPiece.totalScore.%d", gameIndex);
}

}  // namespace DropPiece::GameConst
