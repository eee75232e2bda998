// Where the pause and result screens lead when the player leaves a stage: the pre-play screen
// of a stage, a mode's stage list or the title screen. One call each, replaceable by tests.
#pragma once

#include <functional>

#include "Classes/puzzle/GameLogicBase.h"

class ScreenExits {
  public:
    struct Hooks {
        // The pre-play screen of `stage`, replacing the running scene.
        std::function<void(const GameLogicBase::StageInfo& stage)> prePlay;
        // The stage list of mode `gameIndex`.
        std::function<void(int gameId, int gameIndex)> stageList;
        // The title screen.
        std::function<void()> top;
    };
    static Hooks& hooks();
    // Back to the real screens.
    static void resetHooks();

    static void prePlay(const GameLogicBase::StageInfo& stage) { hooks().prePlay(stage); }
    static void stageList(int gameId, int gameIndex) { hooks().stageList(gameId, gameIndex); }
    static void top() { hooks().top(); }
};
