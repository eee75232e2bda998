// One simulated game: the bot plays a stage on the real play screen in virtual time, tapping the
// well's columns and the swap button through the director's event dispatcher like a player.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/Replay.h"
#include "tools/sim/Bot.h"

class HeadlessGame;

class SimGame {
  public:
    struct Setup {
        int gameIndex = 0;
        int stageIndex = 0;
        long seed = 1;
        Bot::Strength strength = Bot::Strength::LOOKAHEAD;
        // Seconds the bot waits, once the well is still, before it taps (a player's reaction).
        float thinkSec = 0.1f;
        // Chance of a tap in a wrong column (a casual player's slip; see Bot::setMistakeRate).
        float mistakeRate = 0;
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

    // The headless game the simulator plays in: the play screen's set-up at the design height
    // given, without drawing, in English, keeping a bounded sample of error lines.
    static HeadlessGame::Config environmentConfig(float designHeight = 568,
                                                  bool echoErrors = false);

    static Result play(HeadlessGame& environment, const Setup& setup);

    // What a played-back game looks like once a move has settled (or the game ended during it).
    struct MoveState {
        int move = 0;  // 1 for the first shot
        int64_t frame = 0;
        int score = 0;
        // Erases in a row so far (the chain counter) and erased pieces in all.
        int chain = 0;
        int allEraseCount = 0;
        // Rows added, the starting rows included.
        int rows = 0;
        // The shooter's piece, the waiting one and the specials queued for the shooter, first
        // next (PIECE_TYPE_NONE when there is none).
        int shooter = 0;
        int next = 0;
        std::vector<int> queue;
        bool playing = true;
        // The well, one line per row (BoardText characters).
        std::vector<std::string> board;
        // One JSON object on one line.
        std::string toJsonLine() const;
    };
    struct Trace {
        // Called after every move.
        std::function<void(const MoveState&)> onMove;
        // Stop once this move has settled (-1: play to the end).
        int stopAfterMove = -1;
    };

    // Plays a replay back on the real play screen until its game ends (or, when it does not,
    // two minutes of virtual time after its last touch or recorded end, or the trace's last
    // move) and returns how it ended; reason "" when it did not end, nullopt when the screen
    // could not be built.
    static std::optional<Replay::Outcome> playBack(HeadlessGame& environment, const Replay& replay,
                                                   const Trace* trace = nullptr);
};
