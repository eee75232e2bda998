// Analytics events bridge.
#include "bridge/AnalyzeService.h"

#include "engine/host/JniHelper.h"

// Passes play starts and the save request straight to the host, keeping no events here and giving
// the caller no result.
void AnalyzeService::addEventPlayGame(int gameId, int stageNumber, int value) {
    engine::JniHelper::callStaticVoidMethod(ANALYZE_SERVICE_CLASS, "addEventPlayGame", "(III)V",
                                            gameId, stageNumber, value);
}

void AnalyzeService::save() {
    engine::JniHelper::callStaticVoidMethod(ANALYZE_SERVICE_CLASS, "save", "()V");
}
