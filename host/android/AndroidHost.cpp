// The Android host's side of the game: application, surface, frames, input and lifecycle.
#include "host/android/AndroidHost.h"

#include <memory>

#include "Classes/shell/GameApplication.h"
#include "bridge/NativeInit.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/gles2/GLES2Renderer.h"

namespace {

// Carries the activity's calls into the engine and the game, with one process-wide state holding
// the application, the renderer factory, the launch flag and the time of the last frame. The
// application must exist before the first usable surface, which launches the game; later surfaces
// only renew the frame size and the renderer. Until the launch succeeds, input is refused with a
// log line, while frames, pause and resume return silently. Draw calls turn clock time into steps
// for the director.
struct State {
    std::unique_ptr<GameApplication> app;
    AndroidHost::RendererFactory rendererFactory;
    bool launched = false;
    double lastFrame = -1;
};

// A function-local static is built on first use, so the registration below can run during static
// initialisation without depending on the order of globals.
State& state() {
    static State s;
    return s;
}

// The game's application comes into being when the activity loads the library.
NativeInit::Registration sRegistration([] { AndroidHost::createApplication(); });

// The fallback when no factory was set. It needs the new surface's context to be current, since
// readiness is tested right after construction.
std::unique_ptr<engine::Renderer> glesRenderer() {
    auto renderer = std::make_unique<engine::GLES2Renderer>();
    if (!renderer->isReady()) {
        engine::logError("AndroidHost: no GL ES 2 context on the surface; drawing nothing");
        return nullptr;
    }
    return renderer;
}

}  // namespace

void AndroidHost::setRendererFactory(RendererFactory factory) {
    state().rendererFactory = std::move(factory);
}

// A repeated call keeps the existing application, so pointers handed out by getApplication stay
// valid.
void AndroidHost::createApplication() {
    if (!state().app) state().app = std::make_unique<GameApplication>();
}

GameApplication* AndroidHost::getApplication() {
    return state().app.get();
}

void AndroidHost::setPaths(const std::string& resourceRoot, const std::string& writablePath) {
    auto* files = engine::FileUtils::getInstance();
    if (!resourceRoot.empty()) files->setResourceRoot(resourceRoot);
    if (!writablePath.empty()) {
        // The writable path is given a closing slash if it lacks one: "/data/x" becomes
        // "/data/x/", and "/data/x/" stays as it is.
        files->setWritablePath(writablePath.back() == '/' ? writablePath : writablePath + "/");
    }
}

bool AndroidHost::isLaunched() {
    return state().launched;
}

// The gate for touches and keys: the name of the call goes into the log so a too early event can
// be traced.
bool AndroidHost::ready(const char* call) {
    if (state().launched) return true;
    engine::logError("AndroidHost: %s before the surface was created; ignored", call);
    return false;
}

bool AndroidHost::surfaceCreated(int width, int height) {
    State& s = state();
    if (width <= 0 || height <= 0) {
        engine::logError("AndroidHost: surface of %dx%d pixels; ignored", width, height);
        return false;
    }
    auto* director = engine::Director::getInstance();
    // The size is set before the launch below, so the game starts with the real frame size.
    director->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    // A new surface comes with a new GL context: the renderer is built for it each time.
    const RendererFactory& factory = s.rendererFactory ? s.rendererFactory : glesRenderer;
    director->setRenderer(factory());
    // A surface created again ends here; going on would launch the running game a second time.
    if (s.launched) return true;
    if (!s.app) {
        engine::logError("AndroidHost: the native-initialisation hook created no application");
        return false;
    }
    if (!director->getOpenGLView()) director->setOpenGLView(engine::GLView::create("My Game"));
    // If the launch fails the flag stays false, so input stays refused and the next surface tries
    // again.
    s.launched = s.app->applicationDidFinishLaunching();
    // Read after the launch, so the time spent loading is not counted into the first frame.
    s.lastFrame = engine::Clock::current().now();
    return s.launched;
}

void AndroidHost::drawFrame() {
    if (!state().launched) return;
    auto* director = engine::Director::getInstance();
    if (!director->isAnimating()) return;
    engine::Clock& clock = engine::Clock::current();
    if (dynamic_cast<engine::ManualClock*>(&clock)) {
        // Virtual time: each frame is exactly one step, and the step moves the clock.
        director->advance(1.0f / 60);
        return;
    }
    const double now = clock.now();
    // A negative last time means there is nothing to measure from, so one nominal frame is used.
    // Otherwise, with the last frame at 10.00 s, a call at 10.05 steps 0.05 s, and one at 12.00
    // gives 2 s, cut to 0.25 below.
    double dt = state().lastFrame < 0 ? 1.0 / 60 : now - state().lastFrame;
    state().lastFrame = now;
    // A clock that went back gives a step of zero, so game time does not run backwards.
    if (dt < 0) dt = 0;
    if (dt > MAX_FRAME_SECONDS) dt = MAX_FRAME_SECONDS;
    director->mainLoop(static_cast<float>(dt));
}

namespace {
engine::Vec2 toDesign(float x, float y) {
    return engine::Director::getInstance()->convertToGL(engine::Vec2(x, y));
}
}  // namespace

void AndroidHost::touchBegan(int id, float x, float y) {
    if (!ready("touch began")) return;
    engine::Director::getInstance()->getEventDispatcher()->touchDown(id, toDesign(x, y));
}

void AndroidHost::touchesMoved(const std::vector<int>& ids, const std::vector<float>& xs,
                               const std::vector<float>& ys) {
    if (!ready("touches moved")) return;
    // The three lists are read by one index, so unequal lengths would read past the shorter one;
    // the whole batch is dropped.
    if (ids.size() != xs.size() || ids.size() != ys.size()) {
        engine::logError("AndroidHost: %zu touch ids with %zu x and %zu y; ignored", ids.size(),
                         xs.size(), ys.size());
        return;
    }
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    for (size_t i = 0; i < ids.size(); ++i) dispatcher->touchMove(ids[i], toDesign(xs[i], ys[i]));
}

void AndroidHost::touchEnded(int id, float x, float y) {
    if (!ready("touch ended")) return;
    engine::Director::getInstance()->getEventDispatcher()->touchUp(id, toDesign(x, y));
}

void AndroidHost::touchesCancelled(const std::vector<int>& ids) {
    if (!ready("touches cancelled")) return;
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    for (int id : ids) dispatcher->touchCancel(id);
}

bool AndroidHost::keyEvent(int keyCode, bool pressed) {
    // Other keys return false before the launch check, so they cause no log line.
    if (keyCode != KEYCODE_BACK) return false;
    if (!ready("back key")) return false;
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    if (pressed) {
        dispatcher->keyPressed(engine::EventKeyboard::KeyCode::KEY_BACK);
    } else {
        dispatcher->keyReleased(engine::EventKeyboard::KeyCode::KEY_BACK);
    }
    return true;
}

void AndroidHost::pause() {
    if (!state().launched) return;
    state().app->applicationDidEnterBackground();
}

void AndroidHost::resume() {
    if (!state().launched) return;
    // The activity resumes once after its first start too; only a return from the background
    // is a foreground move for the game.
    if (!state().app->isInBackground()) return;
    // Forgets the time before the pause, so the first frame back steps 1/60 s and not the whole
    // absence.
    state().lastFrame = -1;
    state().app->applicationWillEnterForeground();
}
