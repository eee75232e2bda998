// The engine brought up without a window, for tests, the simulator, benchmarks and tools: a
// fresh director on the null renderer, a manual clock, chosen resource folders, a private
// writable folder with its store, silent recording audio and captured error lines. Everything
// it changes is put back when it goes, so one can follow another in the same process, and one
// can live on each thread (every engine singleton is per thread).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"

namespace engine {

class Director;
class RecordingAudioEngine;

class HeadlessEngine {
  public:
    struct Config {
        // Install a manual clock as the current clock (see clock()).
        bool manualClock = true;
        // The design area set after the director's reset (width 0 keeps reset()'s 320 x 480).
        float designWidth = 0;
        float designHeight = 0;
        // Step timers and actions but skip the draw pass (and the null renderer's quad log).
        bool drawing = true;
        // Keep every drawn quad in the null renderer (counts are kept either way).
        bool recordQuads = true;
        // Point the file utilities at this resource root with these folders; unset keeps them.
        std::optional<std::string> resourceRoot;
        std::vector<std::string> searchPaths;
        std::vector<std::string> resolutionOrder;
        // A fresh folder named "<prefix>_<pid>_<n>" in the temporary directory as the writable
        // folder; "" keeps the writable folder as it is.
        std::string writablePrefix;
        // Open the key-value store in the writable folder (needs writablePrefix).
        bool store = false;
        // The writable folder is also the resource root (tests that write their own resource
        // files; needs writablePrefix and resourceRoot set, to any text).
        bool resourcesInWritableDir = false;
        // Install a recording audio engine (see audio()).
        bool recordingAudio = false;
        // Collect error lines (see errors()); keeps at most maxErrors of them.
        bool captureErrors = true;
        size_t maxErrors = 100000;
        // Also write error lines to stderr as they come.
        bool echoErrors = false;
        // Collect every line, of every level (see lines()).
        bool captureAll = false;
    };

    HeadlessEngine();
    explicit HeadlessEngine(const Config& config);
    ~HeadlessEngine();
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    // Clears scenes, timers, actions, touches and the autorelease pool, and sets the design area
    // and drawing flag again: the director as it was after construction.
    void resetDirector();

    // Puts the manual clock back to the moment it started at.
    void resetClock() { mClock.set(mClockStart); }

    static Director* director();
    // Steps frames of 1/60 s covering `seconds` (the manual clock moves with them).
    static void advance(double seconds);
    static void frame();

    ManualClock& clock() { return mClock; }
    const Config& config() const { return mConfig; }
    // The private writable folder ("" without one).
    const std::filesystem::path& writableDir() const { return mWritableDir; }
    // The recording audio engine (nullptr unless recordingAudio).
    RecordingAudioEngine* audio() const { return mAudio; }
    // Error lines logged since construction or the last clearErrors().
    const std::vector<std::string>& errors() const { return mErrors; }
    std::vector<std::string>& errors() { return mErrors; }
    void clearErrors() { mErrors.clear(); }
    // Every line logged (with captureAll), as logged.
    const std::vector<std::string>& lines() const { return mLines; }
    void clearLines() { mLines.clear(); }
    // True when a captured line (error lines, or every line with captureAll) contains `text`.
    bool logged(const std::string& text) const;

  private:
    Config mConfig;
    ManualClock mClock;
    const double mClockStart = mClock.now();
    std::filesystem::path mWritableDir;
    RecordingAudioEngine* mAudio = nullptr;
    std::vector<std::string> mErrors;
    std::vector<std::string> mLines;
    LogSink mPreviousSink;
    bool mSinkInstalled = false;
    bool mThreadSink = false;
    std::string mPreviousRoot;
    std::vector<std::string> mPreviousSearchPaths;
    std::vector<std::string> mPreviousResolutionOrder;
};

}  // namespace engine
