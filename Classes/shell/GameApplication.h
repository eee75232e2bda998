// The game's one application object: the launch (resolution, settings, store, the host log, the
// splash screen), and what happens when the app goes to the background and comes back.
#pragma once

#include <functional>

#include "Classes/shell/LaunchResolution.h"
#include "engine/core/Application.h"

namespace engine {
class Scene;
}

class GameApplication : public engine::Application {
  public:
    // A first screen that replaces the splash (a developer's shortcut straight into a stage, a
    // recording, a check picture); null answers mean "no scene", which fails the launch.
    using LaunchSceneFactory = std::function<engine::Scene*()>;

    // When the app was launched or last came back to the foreground (seconds since 1970, from
    // MyHelpers::getCurrentTime).
    static double appActiveTime;

    // Seeds the random generator with the time in whole seconds.
    GameApplication();
    ~GameApplication() override;

    // Picks the design size and resource folder from the drawing surface, reads the settings,
    // opens the store, routes the engine's log to the host's and runs the splash screen (or the
    // launch scene set below). Needs the director's frame size.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop and the music, pauses and saves the game in progress, takes the ads
    // away and flushes the store; a second call in a row only stops the frame loop again.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop, lets the screen bring its ads back and resumes the game or the
    // title music.
    void applicationWillEnterForeground() override;

    // The play screen, if current, pauses and saves its game; otherwise the music stops.
    static void pauseApp();
    // The play screen resumes its own game; any other screen gets the title music back.
    static void restoreApp();
    static void onForeground();

    static void setLaunchSceneFactory(LaunchSceneFactory factory);

    bool isInBackground() const { return mInBackground; }
    const LaunchResolution& getLaunchResolution() const { return mResolution; }

  private:
    static LaunchSceneFactory& launchSceneFactory();
    void routeLogToHost();

    bool mInBackground = false;
    bool mLogRouted = false;
    LaunchResolution mResolution;
};
