// The command line of the desktop game: which stage to open, the language, the window size, the
// statistics overlay, the screenshot run and recording or replaying a game.
#pragma once

#include <string>
#include <vector>

// What the desktop game was asked to do; filled by parse().
struct LaunchOptions {
    enum class ParseResult { RUN, HELP, ERROR };

    // The play screen's mode index: -1 tutorial, 0 timeattack, 1 endless, 2 relax.
    int gameIndex = -1;
    // 0..4 (the command line counts stages from 1).
    int stageIndex = 0;
    std::string mode = "tutorial";
    // --mode or --stage was given: that stage is opened even when another one was left saved.
    bool stageChosen = false;
    // "" keeps the language of the environment.
    std::string lang;
    // Window size in pixels; 0 picks the default.
    int width = 0;
    int height = 0;
    bool stats = false;
    std::string screenshotPath;
    float screenshotAfter = 0;
    bool virtualTime = false;
    // Write the touches of the game played in the window to this file (a replay).
    std::string recordPath;
    // Play this replay back in the window (its own mode, stage and seed).
    std::string replayPath;
    // Hidden: the renderer's check picture instead of the game (the renderer's screenshot test).
    bool checkScene = false;
    // Hidden: "error", "menu", "toast", "loading" or "pause" over the tutorial's play screen;
    // "title", "share", "settings", "help" or "info" from the title screen; "result" or
    // "result-failed" for a stage's result screen (the screenshot tests).
    std::string showWidget;

    // The game opens a stage (or a check picture) at once instead of the splash screen.
    bool opensDirectly() const {
        return stageChosen || checkScene || !recordPath.empty() || !replayPath.empty() ||
               !showWidget.empty();
    }

    static constexpr int DEFAULT_WIDTH = 576;
    static constexpr int DEFAULT_HEIGHT = 1024;
    static constexpr int MAX_WINDOW_SIDE = 8192;

    // Reads `args` (without the program name). On ERROR `error` says what is wrong.
    static ParseResult parse(const std::vector<std::string>& args, LaunchOptions& options,
                             std::string& error);
    static std::string usage();
};
