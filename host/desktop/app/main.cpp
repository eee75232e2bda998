// The desktop game: parses the command line, opens the window with its GL ES renderer, installs
// the host's services and audio, launches the game's application object and runs the frame loop.
#include <SDL.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameApplication.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/StartupTrace.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SdlMixerAudioEngine.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "host/desktop/DesktopHostServices.h"
#include "host/desktop/app/DesktopLoop.h"
#include "host/desktop/app/DesktopWindow.h"
#include "host/desktop/app/GameLaunch.h"
#include "host/desktop/app/LaunchOptions.h"
#include "host/desktop/app/ResourceRoot.h"

namespace {

std::string executableDir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    const double startTime = DesktopLoop::now();
    // Sheets' pixels are megabytes each and live only until they are uploaded or the screen goes.
    // A fixed threshold keeps every such block mapped on its own and handed back when freed;
    // the allocator's default raises the threshold after the first such free and then keeps
    // later sheets in a heap that does not shrink.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    LaunchOptions options;
    std::string error;
    switch (LaunchOptions::parse(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case LaunchOptions::ParseResult::HELP:
            std::fputs(LaunchOptions::usage().c_str(), stdout);
            return 0;
        case LaunchOptions::ParseResult::ERROR:
            std::fprintf(stderr, "droppiece: %s\n%s", error.c_str(),
                         LaunchOptions::usage().c_str());
            return 2;
        case LaunchOptions::ParseResult::RUN:
            break;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::fputs(
            "droppiece: no display ($DISPLAY and $WAYLAND_DISPLAY are unset); the game needs "
            "a desktop session, or run it under xvfb-run\n",
            stderr);
        return 1;
    }
    const std::string root = findResourceRoot(executableDir(argv[0]));
    if (root.empty()) {
        engine::logError("droppiece: no resources folder found (set DP_RESOURCE_DIR)");
    } else {
        engine::FileUtils::getInstance()->setResourceRoot(root);
    }

    GameLaunch launch(options);
    if (!launch.loadReplay()) return 1;

    // Stepping 1/60 s per frame (virtual time, recording, replaying): the rules' wall clock must
    // move with the frames, or their timers would follow the real time the frames took.
    engine::ManualClock frameClock(engine::SystemClock().now());
    struct RestoreClock {
        ~RestoreClock() { engine::Clock::setCurrent(nullptr); }
    } restoreClock;
    if (options.virtualTime || !options.recordPath.empty() || !options.replayPath.empty()) {
        engine::Clock::setCurrent(&frameClock);
    }

    DesktopWindow window;
    DesktopWindow::Config config;
    config.width = options.width > 0 ? options.width : LaunchOptions::DEFAULT_WIDTH;
    config.height = options.height > 0 ? options.height : LaunchOptions::DEFAULT_HEIGHT;
    // A replay's touches land where they were made only on the design it was recorded on.
    if (launch.getReplay() && options.width == 0 && launch.getReplay()->design.height < 568) {
        config.height = config.width * 3 / 2;
    }
    if (!window.open(config)) return 1;
    engine::StartupTrace::mark("SDL window and GL context");

    auto* director = engine::Director::getInstance();
    auto renderer = std::make_unique<engine::GLES2Renderer>();
    if (!renderer->isReady()) return 1;
    engine::StartupTrace::mark("renderer");
    engine::GLES2Renderer& gl = *renderer;
    director->setRenderer(std::move(renderer));

    // The host's side of a phone: its device language, its services and its audio output.
    if (!options.lang.empty()) DeviceLanguage::force(options.lang);
    DesktopHostServices::install();
    // Web views are placed over the game's frame, wherever the window is on the screen.
    DesktopHostServices::setWindowOrigin(
        [&window](int& x, int& y) { SDL_GetWindowPosition(window.getSdlWindow(), &x, &y); });
    auto audio = std::make_unique<engine::SdlMixerAudioEngine>();
    // Without a device the recording player stays: silent, and nothing fails.
    if (audio->isOpen()) engine::AudioEngine::setInstance(std::move(audio));

    if (options.opensDirectly()) {
        GameApplication::setLaunchSceneFactory([&launch] { return launch.createFirstScene(); });
    } else {
        // The splash leads to the stage chosen here (a saved game resumes).
        GameLaunch::selectStage(options);
    }

    int code = 1;
    {
        GameApplication app;
        if (app.applicationDidFinishLaunching()) {
            engine::StartupTrace::mark("launch and first scene");
            DesktopLoop loop(window, gl, options, startTime);
            code = loop.run(app);
        }
        // The web views first: their program's lines go to the director's queue.
        DesktopHostServices::stopWebViews();
        // GL objects go while the context is still there.
        director->reset();
        director->setRenderer(nullptr);
        engine::AudioEngine::setInstance(nullptr);
    }
    GameApplication::setLaunchSceneFactory(nullptr);
    DesktopHostServices::setWindowOrigin(nullptr);
    window.close();
    SDL_Quit();
    return code;
}
