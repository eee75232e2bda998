// The frame loop, the scene stack and the window-to-design mapping.
#include "engine/core/Director.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/core/ActionManager.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TransitionScene.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
// Runs the game one frame at a time and defers scene changes to a fixed point in that frame. The
// public scene calls edit the stack and record the scene to show, and setNextScene() later sends
// the enter and exit calls, after timers and actions have run. Ending works the same way: end()
// raises a flag that the next step() turns into purge(). The size and policy setters all go
// through updateResolution(), whose scales and viewport the coordinate conversions read.
constexpr double FRAME = 1.0 / 60;
std::atomic<Director*> sGameInstance{nullptr};
}  // namespace

Director* Director::getInstance() {
    // One per thread. The main thread's is never destroyed: nodes alive at exit still reach the
    // scheduler from their destructors.
    if (isMainThread()) {
        static Director* instance = new Director();
        return instance;
    }
    thread_local ThreadOwned<Director> instance;
    if (!instance.get()) instance.reset(new Director());
    return instance.get();
}

Director* Director::getGameInstance() {
    return sGameInstance.load();
}

Director::~Director() {
    Director* self = this;
    // Clears the slot only if this director holds it. A failed exchange overwrites its first
    // argument, hence the local copy of `this`.
    sGameInstance.compare_exchange_strong(self, nullptr);
}

Director::Director()
    : mScheduler(std::make_unique<Scheduler>()),
      mActionManager(std::make_unique<ActionManager>()),
      mEventDispatcher(std::make_unique<EventDispatcher>()),
      mRenderer(std::make_unique<NullRenderer>()) {
    updateResolution();
    // The exchange succeeds only while the slot is empty, so a director made later on another
    // thread leaves the first one in place.
    Director* none = nullptr;
    sGameInstance.compare_exchange_strong(none, this);
}

void Director::setRenderer(std::unique_ptr<Renderer> renderer) {
    mRenderer = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

// --- Scenes ---------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        logError("Director::runWithScene: null scene");
        return;
    }
    // The stack is checked too, because a scene pushed earlier in this frame is not the running
    // one until the next step().
    if (mRunningScene || !mScenesStack.empty()) {
        logError("Director::runWithScene: a scene is already running; use replaceScene");
        return;
    }
    mEnded = false;
    pushScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        logError("Director::replaceScene: null scene");
        return;
    }
    if (mScenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    // This scene is already waiting to be shown, and going on would clean it up just before it
    // enters.
    if (scene == mNextScene.get()) return;
    if (mNextScene) {
        // A switch was already pending: the scene it would have shown never runs.
        if (mNextScene->isRunning()) mNextScene->onExit();
        mNextScene->cleanup();
        mNextScene = nullptr;
    }
    mSendCleanupToScene = true;
    // With [A, B] and B running, the stack becomes [A, C]. B stays alive through mRunningScene
    // until setNextScene() has exited it and cleaned it up.
    mScenesStack.replace(mScenesStack.size() - 1, scene);
    mNextScene = scene;
}

void Director::pushScene(Scene* scene) {
    if (scene == nullptr) {
        logError("Director::pushScene: null scene");
        return;
    }
    mSendCleanupToScene = false;
    mScenesStack.pushBack(scene);
    mNextScene = scene;
}

void Director::popScene() {
    if (mScenesStack.empty()) return;
    mScenesStack.popBack();
    if (mScenesStack.empty()) {
        // No scene is left to switch to, so the running one is exited and cleaned up by purge() at
        // the next step().
        end();
        return;
    }
    mSendCleanupToScene = true;
    mNextScene = mScenesStack.back();
}

void Director::popToSceneStackLevel(int level) {
    if (level <= 0) {
        end();
        return;
    }
    size_t count = mScenesStack.size();
    if (static_cast<size_t>(level) >= count) return;
    // The running scene exits through the normal switch; the ones under it were kept off stage
    // (pushed over) and only need their cleanup.
    if (mScenesStack.back() == mRunningScene.get()) {
        // With [A, B, C, D], D running and level 1, D is only unlinked here, the loop cleans up C
        // and B, and setNextScene() later exits D and enters A.
        mScenesStack.popBack();
        --count;
    }
    while (count > static_cast<size_t>(level)) {
        // Holds the scene through popBack(), which may drop the stack's last reference to it.
        RefPtr<Scene> scene(mScenesStack.back());
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
        }
        scene->cleanup();
        mScenesStack.popBack();
        --count;
    }
    mNextScene = mScenesStack.back();
    mSendCleanupToScene = true;
}

void Director::end() {
    mPurgeNextLoop = true;
}

bool Director::isInTransition() const {
    return dynamic_cast<TransitionScene*>(mRunningScene.get()) != nullptr;
}

void Director::setNextScene() {
    RefPtr<Scene> next = mNextScene;
    // Both kinds are read before mRunningScene changes. Going from A to transition T, A gets no
    // exit call here and T enters; going from T to B, T exits and B gets no enter call.
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(mRunningScene.get()) != nullptr;
    const bool nextIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
    // A transition tells the outgoing scene itself; a plain switch does it here.
    if (!nextIsTransition && mRunningScene) {
        mRunningScene->onExitTransitionDidStart();
        mRunningScene->onExit();
        if (mSendCleanupToScene) mRunningScene->cleanup();
    }
    mRunningScene = next;
    // Cleared before the enter calls, so that a switch requested from onEnter() stays pending for
    // the next frame instead of being wiped.
    mNextScene = nullptr;
    // Coming out of a transition, the new scene has already entered.
    if (!runningIsTransition && mRunningScene) {
        mRunningScene->onEnter();
        mRunningScene->onEnterTransitionDidFinish();
    }
}

void Director::purge() {
    mPurgeNextLoop = false;
    if (mRunningScene) {
        RefPtr<Scene> running = mRunningScene;
        if (running->isRunning()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        running->cleanup();
    }
    mRunningScene = nullptr;
    mNextScene = nullptr;
    // Scenes pushed under the running one are off stage already.
    Vector<Scene*> stack;
    // The stack is emptied before the cleanups run, so a callback that looks at it finds no
    // scenes.
    stack.swap(mScenesStack);
    for (Scene* scene : stack) scene->cleanup();
    mEventDispatcher->cancelAllTouches();
    mEnded = true;
}

// --- Frame loop -----------------------------------------------------------------------------

void Director::step(float dt) {
    if (mEnded) return;
    if (mPurgeNextLoop) {
        // The teardown takes the place of a whole frame: nothing is updated or drawn, and
        // mTotalFrames stays as it is.
        purge();
        AutoreleasePool::getInstance().clear();
        return;
    }
    if (!mPaused) {
        mScheduler->update(dt);
        // Actions get the scaled time: 1/60 s at time scale 2 steps them by 1/30 s. The scale is
        // read after the timers ran, so a change made by one counts in this same frame.
        mActionManager->update(dt * mScheduler->getTimeScale());
    }
    // Outside the pause check, so a paused director still switches scenes. The new scene is drawn
    // in this frame before its first update.
    if (mNextScene) setNextScene();
    if (mDrawingEnabled) drawScene();
    ++mTotalFrames;
    // Drained last, so that autoreleased objects survive the update, the switch and the draw of
    // this frame.
    AutoreleasePool::getInstance().clear();
}

void Director::drawScene() {
    FrameViewport frame;
    frame.designSize = mDesignSize;
    frame.viewport = mViewPort;
    frame.frameSize = mFrameSize;
    mRenderer->beginFrame(frame);
    if (mRunningScene) mRunningScene->visit(*mRenderer, AffineTransform::IDENTITY, 0);
    mRenderer->endFrame();
}

void Director::advance(float seconds) {
    if (seconds <= 0) return;
    mAdvanceCarry += seconds;
    // A hair of slack so that 0.5 s is exactly 30 frames despite float input.
    while (mAdvanceCarry >= FRAME - 1e-6) {
        // advance(0.02) with no carry runs one frame and leaves about 0.0033 s for the next call.
        mAdvanceCarry -= FRAME;
        // Moved before the step, so code in the frame reads the new time, and moved even when the
        // next line runs no frame.
        if (ManualClock* manual = Clock::current().asManual()) manual->advance(FRAME);
        if (mAnimating && !mEnded) step(static_cast<float>(FRAME));
    }
    // The slack can let a frame run up to a microsecond early, which leaves a tiny negative carry.
    if (mAdvanceCarry < 0) mAdvanceCarry = 0;
}

void Director::mainLoop(float dt) {
    if (!mAnimating || mEnded) return;
    step(dt);
}

void Director::pause() {
    mPaused = true;
}

void Director::resume() {
    mPaused = false;
}

// --- Resolution -----------------------------------------------------------------------------

GLView* Director::getOpenGLView() const {
    return mOpenGLView.get();
}

void Director::setOpenGLView(GLView* view) {
    mOpenGLView = view;
}

void Director::setFrameSize(float width, float height) {
    // Both sizes end up as divisors in the scale and conversion code, so zero or negative values
    // are refused and the previous size stays.
    if (width <= 0 || height <= 0) {
        logError("Director::setFrameSize: invalid size %gx%g", width, height);
        return;
    }
    mFrameSize = {width, height};
    updateResolution();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) {
        logError("Director::setDesignResolutionSize: invalid size %gx%g", width, height);
        return;
    }
    mDesignSize = {width, height};
    mPolicy = policy;
    updateResolution();
}

void Director::updateResolution() {
    const Size& f = mFrameSize;
    // A reference, because the two FIXED policies rewrite the stored design size.
    Size& d = mDesignSize;
    // A 640x1136 window with a 320x480 design gives 2 and about 2.367; the policy then decides
    // which of them counts.
    mScaleX = f.width / d.width;
    mScaleY = f.height / d.height;
    switch (mPolicy) {
        case ResolutionPolicy::EXACT_FIT:
            break;
        case ResolutionPolicy::NO_BORDER:
            mScaleX = mScaleY = std::max(mScaleX, mScaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            mScaleX = mScaleY = std::min(mScaleX, mScaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            mScaleX = mScaleY;
            // In that example the width becomes ceil(640 / 2.367) = 271. Rounding up makes the
            // design area cover the window, overshooting by less than one design point.
            d.width = std::ceil(f.width / mScaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            mScaleY = mScaleX;
            d.height = std::ceil(f.height / mScaleY);
            break;
    }
    const float vw = d.width * mScaleX, vh = d.height * mScaleY;
    // Centres the area. In the same example SHOW_ALL gives 640x960 at y 88, while NO_BORDER gives
    // about 757x1136 at x -58.7, the negative origin being the part cut off on the left.
    mViewPort = Rect((f.width - vw) / 2, (f.height - vh) / 2, vw, vh);
}

Size Director::getVisibleSize() const {
    if (mPolicy == ResolutionPolicy::NO_BORDER) {
        // Dividing the window by the common scale gives what is left after cropping: about
        // 270.4x480 in the example above, starting at x 24.8.
        return {mFrameSize.width / mScaleX, mFrameSize.height / mScaleY};
    }
    return mDesignSize;
}

Vec2 Director::getVisibleOrigin() const {
    if (mPolicy == ResolutionPolicy::NO_BORDER) {
        Size visible = getVisibleSize();
        return {(mDesignSize.width - visible.width) / 2, (mDesignSize.height - visible.height) / 2};
    }
    return Vec2::ZERO;
}

void Director::setContentScaleFactor(float factor) {
    if (factor <= 0) {
        logError("Director::setContentScaleFactor: invalid factor %g", factor);
        return;
    }
    mContentScaleFactor = factor;
}

Vec2 Director::convertToGL(Vec2 p) const {
    // Flips y first, since the viewport's origin is bottom-left. With SHOW_ALL in a 640x1136
    // window, (320, 568) stays at y 568, and (568 - 88) / 2 gives the design centre (160, 240).
    const float glY = mFrameSize.height - p.y;
    return {(p.x - mViewPort.origin.x) / mScaleX, (glY - mViewPort.origin.y) / mScaleY};
}

Vec2 Director::convertToUI(Vec2 p) const {
    // Undoes convertToGL() in reverse order: scale, shift by the viewport origin, then flip y.
    const float glY = p.y * mScaleY + mViewPort.origin.y;
    return {p.x * mScaleX + mViewPort.origin.x, mFrameSize.height - glY};
}

void Director::reset() {
    RefPtr<Scene> running = mRunningScene;
    mRunningScene = nullptr;
    if (running) {
        if (running->isRunning()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        running->cleanup();
    }
    if (mNextScene) {
        mNextScene->cleanup();
        mNextScene = nullptr;
    }
    Vector<Scene*> stack;
    stack.swap(mScenesStack);
    for (Scene* scene : stack) scene->cleanup();
    // Dropping these references now, not at return, lets any destructors they set off run before
    // the listeners, actions and timers are emptied below.
    stack.clear();
    running = nullptr;

    mEventDispatcher->cancelAllTouches();
    mEventDispatcher->removeAllEventListeners();
    mEventDispatcher->setEnabled(true);
    mActionManager->removeAllActions();
    mScheduler->unscheduleAll();
    mScheduler->setTimeScale(1);

    mSendCleanupToScene = false;
    mPurgeNextLoop = false;
    mEnded = false;
    mPaused = false;
    mDrawingEnabled = true;
    mAnimating = true;
    mDisplayStats = false;
    mAnimationInterval = FRAME;
    mAdvanceCarry = 0;
    mTotalFrames = 0;
    mFrameSize = {320, 480};
    mDesignSize = {320, 480};
    mPolicy = ResolutionPolicy::SHOW_ALL;
    mContentScaleFactor = 1;
    mOpenGLView = nullptr;
    // Must follow the sizes and policy set above, since the scales and viewport are derived from
    // them.
    updateResolution();
    AutoreleasePool::getInstance().clear();
}

}  // namespace engine
