// The desktop's application object: the launch (language, host services, design size and
// resolution folder from the window, settings, the store, audio, the first scene from the factory
// main registers) and the moves to and from the background, which pause and save the game.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Application.h"
#include "host/desktop/app/LaunchOptions.h"
#include "host/desktop/app/LaunchResolution.h"

namespace engine {
class Scene;
}
class MyBaseScene;

class DesktopApp : public engine::Application {
  public:
    // Builds the first scene for the options given on the command line.
    using SceneFactory = std::function<engine::Scene*(const LaunchOptions& options)>;

    // Seeds the random generator with the time, as the phones do.
    explicit DesktopApp(LaunchOptions options);
    ~DesktopApp() override;

    static void setSceneFactory(SceneFactory factory);

    // Needs the director's frame size set (the window does it when it opens).
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop and the music, pauses and saves the game in progress, flushes the
    // store; a second call in a row only stops the loop again.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop; the play screen resumes its own game and music.
    void applicationWillEnterForeground() override;

    bool isInBackground() const { return mInBackground; }
    const LaunchResolution& getLaunchResolution() const { return mResolution; }
    const LaunchOptions& getOptions() const { return mOptions; }

    // $DP_RESOURCE_DIR, else the first "resources" folder holding "Published-iOS" found from
    // `executableDir` upwards; "" when there is none.
    static std::string findResourceRoot(const std::string& executableDir);

  private:
    static SceneFactory& sceneFactory();
    void installAudio();
    // The topmost screen of the running scene (its last child) when it is a game screen.
    static MyBaseScene* topmostScreen();

    LaunchOptions mOptions;
    LaunchResolution mResolution;
    bool mInBackground = false;
};
