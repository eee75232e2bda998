// Event handling and frame pacing of the desktop game.
#include "host/desktop/app/DesktopLoop.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/StartupTrace.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/io/HttpClient.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "host/desktop/DesktopHostServices.h"
#include "host/desktop/app/DesktopWindow.h"

namespace {

// A launcher that wants the time from its own start (the desktop benchmark, which forks and
// execs the game) passes its steady-clock nanoseconds; else the time counts from main().
double launchTime(double mainStart) {
    const char* env = std::getenv("DP_LAUNCH_CLOCK_NS");
    if (!env || !*env) return mainStart;
    char* end = nullptr;
    const double ns = std::strtod(env, &end);
    if (end == env || *end != '\0' || ns <= 0) return mainStart;
    const double launched = ns * 1e-9;
    // A stale or foreign value: the launch cannot be after main() nor a minute before it.
    if (launched > mainStart || launched < mainStart - 60) return mainStart;
    return launched;
}

}  // namespace

DesktopLoop::DesktopLoop(DesktopWindow& window, engine::GLES2Renderer& renderer,
                         const LaunchOptions& options, double startTime)
    : mWindow(window), mRenderer(renderer), mOptions(options), mStartTime(launchTime(startTime)) {
    if (options.stats) {
        mStats = std::make_unique<StatsOverlay>();
        mRenderer.setOverlay([this](engine::Renderer& r) { mStats->draw(r); });
    }
    if (!options.screenshotPath.empty()) {
        mScreenshot = std::make_unique<Screenshot>(options.screenshotPath, options.screenshotAfter,
                                                   options.virtualTime);
    }
}

DesktopLoop::~DesktopLoop() {
    mRenderer.setOverlay(nullptr);
}

double DesktopLoop::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool DesktopLoop::handleEvents(engine::Application& app) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            // Closing the window ends the process as the system ends a phone's app in the
            // background: the game in progress is saved first, to come back at the next launch.
            if (!mScreenshot && !mInBackground) {
                mInBackground = true;
                app.applicationDidEnterBackground();
            }
            return false;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == mWindow.getWindowId()) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    mWindow.updateFrameSize();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    // The web views are windows of their own: they follow the game's frame.
                    DesktopHostServices::placeWebViews();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A screenshot run is not interrupted: its picture must not depend on the
                    // window manager.
                    if (mScreenshot) break;
                    mInBackground = true;
                    app.applicationDidEnterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (mScreenshot || !mInBackground) break;
                    mInBackground = false;
                    app.applicationWillEnterForeground();
                    break;
                default:
                    break;
            }
            continue;
        }
        float rx = 1, ry = 1;
        mWindow.getPixelRatio(rx, ry);
        mInput.setPixelRatio(rx, ry);
        mInput.handleEvent(event);
    }
    return true;
}

int DesktopLoop::run(engine::Application& app) {
    auto* director = engine::Director::getInstance();
    constexpr double FRAME = 1.0 / 60;
    double last = now();
    double nextFrame = last;
    double firstFrameAt = -1;
    uint64_t frames = 0;
    int exitCode = 0;
    // Recorded games count their touches in frames of 1/60 s: recording and replaying step the
    // game by exactly that, shown at the display's pace.
    const bool fixedStep =
        mOptions.virtualTime || !mOptions.recordPath.empty() || !mOptions.replayPath.empty();
    // A screenshot in virtual time looks only at its last frame: the frames before it run their
    // timers, actions and scene switches as usual but are not drawn (with the statistics
    // overlay, which counts drawn frames, every frame is drawn).
    const bool drawOnlyTheShot = mScreenshot && mOptions.virtualTime && !mStats;
    while (handleEvents(app) && !director->isEnded()) {
        if (!director->isAnimating()) {
            // In the background: nothing to draw, wait for the window to come back.
            SDL_WaitEventTimeout(nullptr, 100);
            last = nextFrame = now();
            continue;
        }
        const double frameStart = now();
        const double dt = std::min(frameStart - last, 0.25);
        last = frameStart;
        if (mOptions.virtualTime && !waitForReplies(app)) break;
        if (fixedStep) {
            if (drawOnlyTheShot) director->setDrawingEnabled(mScreenshot->isDue(frames + 1, 0));
            director->advance(static_cast<float>(FRAME));
        } else {
            director->mainLoop(static_cast<float>(dt));
        }
        const double cpuMs = (now() - frameStart) * 1000;
        ++frames;
        if (firstFrameAt < 0) {
            firstFrameAt = now();
            if (mStats) {
                const double ms = (firstFrameAt - mStartTime) * 1000;
                mStats->setFirstFrameMs(ms);
                engine::StartupTrace::mark("first frame");
                engine::logInfo("stats: first frame after %.0f ms", ms);
                engine::logInfo("stats: start-up: %s",
                                engine::StartupTrace::report(mStartTime).c_str());
            }
        }
        engine::StartupTrace::finish();
        if (mStats) {
            StatsOverlay::Frame f;
            f.cpuMs = cpuMs;
            f.drawCalls = mRenderer.getLastDrawCalls();
            f.filledPixels = mRenderer.getLastFilledPixels();
            f.screenPixels = mRenderer.getScreenPixels();
            f.quads = mRenderer.getLastQuadCount();
            f.culledQuads = mRenderer.getLastCulledQuads();
            f.cachedQuads = mRenderer.getLastCachedQuads();
            f.now = now();
            mStats->frame(f);
        }
        if (mScreenshot && mScreenshot->isDue(frames, now() - firstFrameAt)) {
            exitCode = takeScreenshot() ? 0 : 1;
            break;
        }
        if (director->isDrawingEnabled()) mWindow.swap();
        // Without vsync keep to 60 frames a second against a fixed schedule, so that sleeping
        // a little long does not add up; virtual time runs as fast as it can.
        if (!mOptions.virtualTime && !mWindow.hasVsync()) {
            nextFrame += FRAME;
            const double t = now();
            if (nextFrame < t - FRAME) nextFrame = t;  // fell behind: start the schedule again
            if (nextFrame > t) {
                std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame - t));
            }
        }
    }
    if (mStats) engine::logInfo("%s", mStats->summary().c_str());
    return exitCode;
}

namespace {

constexpr double WEB_VIEW_WAIT_SECONDS = 10;

// Draws the open web views into a screenshot of the game's frame: the views are windows of
// their own (droppiece-webview), which the GL read-back does not see. Each view gets a few
// seconds of real time to finish its page.
void drawWebViews(int width, int height, std::vector<uint8_t>& rgba, const std::string& shotPath) {
    for (const DesktopHostServices::WebView& view : DesktopHostServices::webViews()) {
        if (!view.real) continue;
        const bool loaded = DesktopHostServices::waitForWebView(
            view.id,
            [](const DesktopHostServices::WebView& v) { return v.loads > 0 || !v.errors.empty(); },
            WEB_VIEW_WAIT_SECONDS);
        const std::string part = shotPath + ".webview" + std::to_string(view.id) + ".png";
        if (!loaded ||
            !DesktopHostServices::snapshotWebView(view.id, part, WEB_VIEW_WAIT_SECONDS)) {
            engine::logError("Screenshot: web view %d gave no picture", view.id);
            continue;
        }
        SDL_Surface* loadedSurface = IMG_Load(part.c_str());
        std::remove(part.c_str());
        SDL_Surface* picture =
            loadedSurface ? SDL_ConvertSurfaceFormat(loadedSurface, SDL_PIXELFORMAT_RGBA32, 0)
                          : nullptr;
        if (loadedSurface) SDL_FreeSurface(loadedSurface);
        if (picture == nullptr) {
            engine::logError("Screenshot: web view %d: %s", view.id, IMG_GetError());
            continue;
        }
        SDL_LockSurface(picture);
        for (int row = 0; row < picture->h && row < view.height; ++row) {
            const int y = view.y + row;
            if (y < 0 || y >= height) continue;
            const auto* from = static_cast<const uint8_t*>(picture->pixels) + row * picture->pitch;
            for (int col = 0; col < picture->w && col < view.width; ++col) {
                const int x = view.x + col;
                if (x < 0 || x >= width) continue;
                std::copy(from + col * 4, from + col * 4 + 4,
                          rgba.begin() + (static_cast<long>(y) * width + x) * 4);
            }
        }
        SDL_UnlockSurface(picture);
        SDL_FreeSurface(picture);
    }
}

}  // namespace

bool DesktopLoop::waitForReplies(engine::Application& app) {
    // Virtual time stands still while a request is on the wire, so that what a screen shows after
    // so many frames does not depend on how fast the server answers.
    constexpr double REPLY_WAIT_SECONDS = 10;
    if (mRepliesGivenUp || engine::HttpClient::sharedPendingCount() == 0) return true;
    const double start = now();
    while (engine::HttpClient::sharedPendingCount() > 0) {
        if (now() - start > REPLY_WAIT_SECONDS) {
            engine::logError("virtual time: no reply after %.0f s, time goes on without waiting",
                             REPLY_WAIT_SECONDS);
            mRepliesGivenUp = true;
            return true;
        }
        if (!handleEvents(app)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool DesktopLoop::takeScreenshot() {
    int w = 0, h = 0;
    mWindow.getDrawableSize(w, h);
    std::vector<uint8_t> rgba;
    if (!mRenderer.readPixels(0, 0, w, h, rgba)) return false;
    drawWebViews(w, h, rgba, mScreenshot->getPath());
    if (!Screenshot::savePng(mScreenshot->getPath(), w, h, rgba)) return false;
    engine::logInfo("Screenshot: %dx%d written to %s", w, h, mScreenshot->getPath().c_str());
    return true;
}
