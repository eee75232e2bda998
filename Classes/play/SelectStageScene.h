// The list of the stages of one mode. For now only its class-wide store keys exist: the key of
// the stage shown selected and the key of the stage whose pre-play screen was last shown.
#pragma once

#include <string>

// FIXME: the screen itself (rows, pages, the choice of a stage) comes with the stage list; the
// keys are here already because the end of a game writes the selected stage.
class SelectStageScene {
  public:
    static constexpr const char* DEFAULT_SELECTED_STAGE_KEY = "selectedStageIndex";
    static constexpr const char* DEFAULT_LAST_DISPLAY_STAGE_KEY = "lastDisplayStageNo";
    // Per-mode forms the top screen switches to when it opens a mode's list.
    static constexpr const char* SELECTED_STAGE_KEY_FORMAT = "PebbleRun.SelectedStageIndex.%d";
    static constexpr const char* LAST_DISPLAY_STAGE_KEY_FORMAT = "PebbleRun.LastDStageNo.%d";

    // Store key of the stage index shown selected on the list; until a list was opened in this
    // run it is the plain default key.
    static thread_local std::string selectedStageKey;
    // Store key of the stage index + 1 whose pre-play screen was last shown.
    static thread_local std::string lastDisplayStageKey;

    // Points both keys at mode `gameIndex`'s own values.
    static void setKeysForMode(int gameIndex);
};
