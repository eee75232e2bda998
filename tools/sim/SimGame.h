// One simulated game: the bot plays a stage on the real play screen in virtual time, tapping the
// well's columns and the swap button through the director's event dispatcher like a player.
#pragma once

#include <optional>

#include "Classes/play/Replay.h"
#include "tools/sim/Bot.h"

class SimEnvironment;

class SimGame {
  public:
    struct Setup {
        int gameIndex = 0;
        int stageIndex = 0;
        long seed = 1;
        Bot::Strength strength = Bot::Strength::LOOKAHEAD;
        // Seconds the bot waits, once the well is still, before it taps (a player's reaction).
        float thinkSec = 0.1f;
        // Games still running after this many seconds of play are stopped ("timeout").
        float maxPlaySec = 900.0f;
        // Keep the game's touches and outcome as a replay.
        bool record = false;
    };

    struct Result {
        Setup setup;
        // reason "complete" or "failed"; "timeout" when stopped at maxPlaySec, "error" when the
        // play screen could not be built or never began.
        Replay::Outcome outcome;
        // Seconds of play, from the moment moves count to the end.
        double playSeconds = 0;
        // Virtual seconds simulated in all (the start sequence included) and the CPU they took.
        double virtualSeconds = 0;
        double cpuSeconds = 0;
        // Rows added beyond the starting rows.
        int rowsAdded = 0;
        int shots = 0;
        int swaps = 0;
        std::optional<Replay> replay;
    };

    static Result play(SimEnvironment& environment, const Setup& setup);

    // Plays a replay back on the real play screen until its game ends (or, when it does not,
    // two minutes of virtual time after its last touch or recorded end) and returns how it
    // ended; reason "" when it did not end, nullopt when the screen could not be built.
    static std::optional<Replay::Outcome> playBack(SimEnvironment& environment,
                                                   const Replay& replay);
};
