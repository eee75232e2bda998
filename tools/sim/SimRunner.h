// Many simulated games, on one thread or side by side on several: each thread brings up its own
// headless game and takes the next game of the plan, and the results come back in the plan's
// order, the same whatever the number of threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Classes/headless/HeadlessGame.h"
#include "tools/sim/SimGame.h"
#include "tools/sim/SimOptions.h"

class SimRunner {
  public:
    // Every game the options ask for, stage by stage, game g of a stage with seed + g.
    static std::vector<SimGame::Setup> plan(const SimOptions& options);

    struct Run {
        // One per setup, in the plan's order.
        std::vector<SimGame::Result> results;
        // The first error line each thread's game logged (for a report of failed games).
        std::vector<std::string> firstErrors;
    };

    // Plays the setups on `jobs` threads (1: on the calling thread), each thread in a headless
    // game made from `config`. `progress` (called on the calling thread) hears how many games
    // are done and the label of the last one started.
    static Run run(const std::vector<SimGame::Setup>& setups, int jobs,
                   const HeadlessGame::Config& config,
                   const std::function<void(int done, const std::string& label)>& progress = {});
};
