// The engine set up for headless games: a manual clock, a director that steps virtual time without
// drawing, the game's resources (with blank stand-ins for pictures the art does not have yet), a
// private writable folder and store, and silent audio. One per process; the simulator, its tests
// and its benchmark all play through it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/SpriteFrame.h"

class SimEnvironment {
  public:
    struct Config {
        // The resource root (the folder holding Published-iOS); "" finds it (see findResourceRoot).
        std::string resourceRoot;
        // 568 or 480: the design height of the play screen (the width is 320).
        float designHeight = 568;
        // Forward the game's error lines to stderr as they come.
        bool echoErrors = false;
    };

    explicit SimEnvironment(const Config& config);
    ~SimEnvironment();
    SimEnvironment(const SimEnvironment&) = delete;
    SimEnvironment& operator=(const SimEnvironment&) = delete;

    // Tears the last game down (scenes, timers, touches, popups, the audio log) for the next one.
    void resetForGame();

    // $DP_RESOURCE_DIR, else the resources the build made, else the repository's resources
    // ($DP_SOURCE_DIR or the source folder this was built from).
    static std::string findResourceRoot();

    engine::ManualClock& clock() { return mClock; }
    const std::string& getResourceRoot() const { return mResourceRoot; }
    // Error lines the game logged since the last clearErrors().
    const std::vector<std::string>& errors() const { return mErrors; }
    void clearErrors() { mErrors.clear(); }
    // Pictures that had no art and play with a blank stand-in.
    size_t getStandInCount() const { return mStandIns; }

  private:
    void loadFrames();

    Config mConfig;
    std::string mResourceRoot;
    engine::ManualClock mClock;
    std::filesystem::path mWritableDir;
    // The frames the game asks for, held so that releasing unused frames between games keeps them.
    std::vector<engine::RefPtr<engine::SpriteFrame>> mFrames;
    size_t mStandIns = 0;
    std::vector<std::string> mErrors;
    engine::LogSink mPreviousSink;
};
