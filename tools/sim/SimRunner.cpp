// Games on threads, one headless game each.
#include "tools/sim/SimRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

// Expands the options into a flat list of game setups and plays them, either one after another on
// the calling thread or on workers that claim indexes from a shared counter. Each result goes into
// the slot of its setup's index, so the order of the plan survives whichever thread finishes
// first. A headless game is built once per thread and reused for all the setups that thread plays.
std::vector<SimGame::Setup> SimRunner::plan(const SimOptions& options) {
    std::vector<SimGame::Setup> setups;
    for (const auto& [gameIndex, stageIndex] : options.stages) {
        for (int g = 0; g < options.games; ++g) {
            SimGame::Setup setup;
            setup.gameIndex = gameIndex;
            setup.stageIndex = stageIndex;
            setup.seed = options.seed + g;
            setup.strength = options.strength;
            setup.thinkSec = options.thinkSec;
            setup.mistakeRate = options.mistakeRate;
            setup.maxPlaySec = options.maxPlaySec;
            setup.record = !options.saveReplaysDir.empty();
            setups.push_back(setup);
        }
    }
    return setups;
}

SimRunner::Run SimRunner::run(
    const std::vector<SimGame::Setup>& setups, int jobs, const HeadlessGame::Config& config,
    const std::function<void(int done, const std::string& label)>& progress) {
    Run run;
    // Sized before any game starts: workers write to separate elements, so they need no lock, and
    // the vector must not grow while they run.
    run.results.resize(setups.size());
    auto label = [&](size_t i) {
        return SimOptions::stageLabel(setups[i].gameIndex, setups[i].stageIndex);
    };
    // No more threads than games: 8 jobs for 3 setups give 3 threads. Zero jobs or an empty plan
    // still give 1, which takes the path without workers.
    const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(setups.size())));
    if (threads <= 1) {
        HeadlessGame game(config);
        for (size_t i = 0; i < setups.size(); ++i) {
            if (progress) progress(static_cast<int>(i), label(i));
            run.results[i] = SimGame::play(game, setups[i]);
        }
        if (!game.errors().empty()) run.firstErrors.push_back(game.errors().front());
        return run;
    }

    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::mutex errorsMutex;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // Every engine singleton is per thread: this game is the thread's own.
            HeadlessGame game(config);
            // fetch_add returns the value before the increment, so no two workers get the same
            // index. A worker stops at the first index past the end.
            for (size_t i; (i = next.fetch_add(1)) < setups.size();) {
                run.results[i] = SimGame::play(game, setups[i]);
                done.fetch_add(1);
            }
            if (!game.errors().empty()) {
                std::lock_guard<std::mutex> lock(errorsMutex);
                run.firstErrors.push_back(game.errors().front());
            }
        });
    }
    const int total = static_cast<int>(setups.size());
    while (progress && done.load() < total) {
        // The counter runs past the end once workers look for more games, so it is capped to keep
        // label() inside the setups.
        const size_t started = std::min(next.load(), setups.size() - 1);
        progress(done.load(), label(started));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The workers hold references to locals of this function, so all of them must end before it
    // returns.
    for (std::thread& worker : workers) worker.join();
    return run;
}
