// The game brought up without a window: the headless engine (see HeadlessEngine) plus what the
// game's classes keep between screens: the options, the popup queue, the play screen's selectors,
// a fixed language and random seed, and the play screen's pictures (the built sheets, with blank
// stand-ins for pictures the art does not have). Tests, the simulator, the benchmarks and the
// tools bring the game up through it; one can live on each thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/play/Replay.h"
#include "engine/base/RefPtr.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/scene/SpriteFrame.h"

class HeadlessGame {
  public:
    struct Config {
        engine::HeadlessEngine::Config engine;
        // Seeds the rules' random numbers when set.
        std::optional<long> seed;
        // Makes the device language this one ("" leaves it to the environment).
        std::string language;
        // Loads the play screen's sheets and blank stand-ins (see PlayScenePictures).
        bool playPictures = false;
    };

    // The play screen's set-up on the game's resources: design 320 x `designHeight`, a private
    // writable folder (named after `prefix`) and store, recording audio, the play pictures.
    static Config playConfig(float designHeight = 568, const std::string& prefix = "droppiece");

    explicit HeadlessGame(const Config& config);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Tears the last game down (scenes, timers, touches, popups, the audio log) for the next one,
    // and puts the clock back, so that a game plays the same whichever games came before it.
    void resetForGame();

    // Plays a replay back on the real play screen until its game ends (or, when it does not,
    // two minutes of virtual time after its last touch or recorded end) and returns how it
    // ended; reason "" when it did not end, nullopt when the screen could not be built.
    // `afterFrame`, when given, is called with the frames since the start after every frame;
    // returning false stops the playback there.
    std::optional<Replay::Outcome> playBack(
        const Replay& replay, const std::function<bool(int64_t frames)>& afterFrame = {});

    // $DP_RESOURCE_DIR, else the resources the build made, else the repository's resources
    // ($DP_SOURCE_DIR or the source folder this was built from), else "resources".
    static std::string findResourceRoot();

    engine::HeadlessEngine& engine() { return mEngine; }
    engine::ManualClock& clock() { return mEngine.clock(); }
    const std::vector<std::string>& errors() const { return mEngine.errors(); }
    void clearErrors() { mEngine.clearErrors(); }
    // Pictures that had no art and play with a blank stand-in.
    size_t getStandInCount() const { return mStandIns; }

  private:
    void resetGameState();

    engine::HeadlessEngine mEngine;
    Config mConfig;
    // The frames the game asks for, held so that releasing unused frames between games keeps them.
    std::vector<engine::RefPtr<engine::SpriteFrame>> mFrames;
    size_t mStandIns = 0;
};
