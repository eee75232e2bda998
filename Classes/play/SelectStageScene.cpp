// Class-wide keys of the stage list.
#include "Classes/play/SelectStageScene.h"

#include "engine/base/Log.h"

thread_local std::string SelectStageScene::selectedStageKey =
    SelectStageScene::DEFAULT_SELECTED_STAGE_KEY;
thread_local std::string SelectStageScene::lastDisplayStageKey =
    SelectStageScene::DEFAULT_LAST_DISPLAY_STAGE_KEY;

void SelectStageScene::setKeysForMode(int gameIndex) {
    selectedStageKey = engine::formatString(SELECTED_STAGE_KEY_FORMAT, gameIndex);
    lastDisplayStageKey = engine::formatString(LAST_DISPLAY_STAGE_KEY_FORMAT, gameIndex);
}
