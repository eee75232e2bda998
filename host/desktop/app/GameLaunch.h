// The desktop game's first screen when the command line asks for one instead of the splash: the
// play screen of the stage asked for, or of the replay file it names, with a recorder when the
// game is to be recorded; or a popup widget over the play screen for its screenshots.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Classes/play/Replay.h"
#include "host/desktop/app/LaunchOptions.h"

namespace engine {
class Scene;
}

class GameLaunch {
  public:
    explicit GameLaunch(LaunchOptions options);
    // Writes a recording whose game has not ended yet (the touches so far, no outcome).
    ~GameLaunch();
    GameLaunch(const GameLaunch&) = delete;
    GameLaunch& operator=(const GameLaunch&) = delete;

    // Reads the --replay file; false (logged) when it cannot be used. Without --replay true.
    bool loadReplay();
    // The replay read by loadReplay(), if any.
    const std::optional<Replay>& getReplay() const { return mReplay; }

    // The first scene (call loadReplay() first); null when it cannot be built.
    engine::Scene* createFirstScene();

    // Points the play screen's selectors at the stage of the options. A saved game resumes when
    // no stage was chosen or it is of the chosen stage; one of another stage is abandoned (as
    // starting another stage from the menus does), and so is any for a recording or a replay,
    // which must start fresh.
    static void selectStage(const LaunchOptions& options);

  private:
    // Seconds after the play screen starts when --show puts its widget up.
    static constexpr float WIDGET_DELAY = 0.3f;

    engine::Scene* createWidgetScene();
    engine::Scene* createTitleWidgetScene();
    // The result screen of the chosen stage with a fixed cleared or failed game.
    engine::Scene* createResultWidgetScene(bool cleared);
    bool saveRecording(const Replay& replay);

    LaunchOptions mOptions;
    std::optional<Replay> mReplay;
    std::unique_ptr<Replay::Recorder> mRecorder;
    std::unique_ptr<Replay::Player> mPlayer;
    bool mRecordingSaved = false;
};
