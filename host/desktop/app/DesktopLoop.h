// The desktop game's main loop: SDL events to input and to the application's background and
// foreground entry points, one frame step per display frame, the statistics overlay and the
// screenshot run.
#pragma once

#include <memory>

#include "host/desktop/app/DesktopInput.h"
#include "host/desktop/app/LaunchOptions.h"
#include "host/desktop/app/Screenshot.h"
#include "host/desktop/app/StatsOverlay.h"

namespace engine {
class Application;
class GLES2Renderer;
}  // namespace engine

class DesktopWindow;

class DesktopLoop {
  public:
    // `renderer` is the director's renderer (owned by the director); `startTime` is when the
    // process started, on the steady clock in seconds, for the first frame's time.
    DesktopLoop(DesktopWindow& window, engine::GLES2Renderer& renderer,
                const LaunchOptions& options, double startTime);
    ~DesktopLoop();

    // Runs until the window closes, the director ends or the screenshot is written. Returns the
    // process exit code.
    int run(engine::Application& app);

    DesktopInput& getInput() { return mInput; }

    // Seconds on the steady clock.
    static double now();

  private:
    // False when the loop must end.
    bool handleEvents(engine::Application& app);
    // In virtual time: waits (events still handled) until no request of the shared HTTP client
    // is on the wire; false when the window was closed meanwhile.
    bool waitForReplies(engine::Application& app);
    bool takeScreenshot();

    DesktopWindow& mWindow;
    engine::GLES2Renderer& mRenderer;
    LaunchOptions mOptions;
    double mStartTime;
    DesktopInput mInput;
    std::unique_ptr<StatsOverlay> mStats;
    std::unique_ptr<Screenshot> mScreenshot;
    bool mInBackground = false;
    // A request went unanswered too long once: virtual time no longer waits for replies.
    bool mRepliesGivenUp = false;
};
