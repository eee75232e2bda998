// The frame loop's owner: the scene stack and its switches, the scheduler, action manager and
// event dispatcher every node uses, the renderer, and the mapping from the window's pixels to
// the game's design points.
#pragma once

#include <memory>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;

// How the design area maps onto the window.
enum class ResolutionPolicy {
    // Stretch each axis to the window (distorts).
    EXACT_FIT,
    // One scale filling the window; the design area's edges may be cut off.
    NO_BORDER,
    // One scale keeping the whole design area visible; the rest of the window is border.
    SHOW_ALL,
    // Design height kept, design width widened or narrowed to the window's shape.
    FIXED_HEIGHT,
    // Design width kept, design height adapted.
    FIXED_WIDTH,
};

class Director {
  public:
    static Director* getInstance();
    // The director of the thread that runs the game: the first one made in the process (the
    // process's main thread on the desktop and in tests, the GL thread on a phone). Host
    // callbacks arriving on other threads post to its scheduler. Null before the first one.
    static Director* getGameInstance();
    ~Director();

    Scheduler* getScheduler() const { return mScheduler.get(); }
    ActionManager* getActionManager() const { return mActionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return mEventDispatcher.get(); }
    Renderer* getRenderer() const { return mRenderer.get(); }
    // Installs the back end (the null renderer is the default); nullptr restores the null one.
    void setRenderer(std::unique_ptr<Renderer> renderer);

    // --- Scenes ----------------------------------------------------------------------------
    // Scene switches take effect in the next step(), after that frame's scheduler and actions.
    void runWithScene(Scene* scene);
    // Replaces the top of the stack; the old scene is cleaned up.
    void replaceScene(Scene* scene);
    // Puts `scene` over the current one, which is kept (not cleaned up) for popScene.
    void pushScene(Scene* scene);
    // Back to the scene below; popping the last scene ends the director.
    void popScene();
    void popToRootScene() { popToSceneStackLevel(1); }
    // Pops until `level` scenes remain; level 0 ends the director.
    void popToSceneStackLevel(int level);
    // Leaves the running scene and ends the director at the next step.
    void end();
    // True once the director has ended (the host loop quits on it).
    bool isEnded() const { return mEnded; }

    Scene* getRunningScene() const { return mRunningScene.get(); }
    // The scene about to be shown at the next step, if a switch is pending.
    Scene* getNextScene() const { return mNextScene.get(); }
    size_t getSceneStackSize() const { return mScenesStack.size(); }
    // True while a transition runs (touches are off meanwhile).
    bool isInTransition() const;
    // Whether the scene being switched away from will be cleaned up (replace, pop) or kept
    // (push).
    bool isSendCleanupToScene() const { return mSendCleanupToScene; }

    // --- Frame loop ------------------------------------------------------------------------
    // One frame: scheduler, actions, pending scene switch, draw, autorelease pool.
    void step(float dt);
    // Steps frames of exactly 1/60 s covering `seconds` (remainders carry over to the next
    // call), advancing the manual clock first when one is installed. While the frame loop is
    // stopped time still passes on the clock but no frame runs.
    void advance(float seconds);
    // The host's per-frame call: one step of `dt` unless the loop is stopped or ended.
    void mainLoop(float dt);
    uint64_t getTotalFrames() const { return mTotalFrames; }

    // A paused director draws but does not step the scheduler or actions.
    void pause();
    void resume();
    bool isPaused() const { return mPaused; }
    // Headless runs that look at no pixel (the simulator, benchmarks) skip the draw pass; timers,
    // actions and scene switches run as usual. On by default; reset() turns it back on.
    void setDrawingEnabled(bool enabled) { mDrawingEnabled = enabled; }
    bool isDrawingEnabled() const { return mDrawingEnabled; }

    // The host stops the loop in the background (no updates, no drawing) and restarts it.
    void stopAnimation() { mAnimating = false; }
    void startAnimation() { mAnimating = true; }
    bool isAnimating() const { return mAnimating; }
    void setAnimationInterval(double seconds) { mAnimationInterval = seconds; }
    double getAnimationInterval() const { return mAnimationInterval; }
    void setDisplayStats(bool show) { mDisplayStats = show; }
    bool isDisplayStats() const { return mDisplayStats; }

    // --- Resolution ------------------------------------------------------------------------
    // The host's drawing surface (nullptr until the host or the game gives one).
    GLView* getOpenGLView() const;
    void setOpenGLView(GLView* view);
    // The window's size in pixels.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return mFrameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return mDesignSize; }
    ResolutionPolicy getResolutionPolicy() const { return mPolicy; }
    // The design size: what the scenes lay themselves out in.
    Size getWinSize() const { return mDesignSize; }
    Size getWinSizeInPixels() const { return mDesignSize * mContentScaleFactor; }
    // The part of the design area inside the window, in design points.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Window pixels per design point.
    float getScaleX() const { return mScaleX; }
    float getScaleY() const { return mScaleY; }
    // Where the design area lands in the window, in pixels (origin bottom-left).
    Rect getViewPortRect() const { return mViewPort; }
    // Image pixels per design point of the loaded resources (1 or 2).
    float getContentScaleFactor() const { return mContentScaleFactor; }
    void setContentScaleFactor(float factor);
    // Window pixels (y down from the top-left) to design points (y up).
    Vec2 convertToGL(Vec2 framePoint) const;
    Vec2 convertToUI(Vec2 glPoint) const;

    // Tears everything down for the next test: scenes (exited and cleaned up), timers, actions,
    // listeners, pending touches, pause and end flags, resolution (320x480 show-all) and content
    // scale; the autorelease pool is drained. The renderer is kept.
    void reset();

  private:
    Director();
    void setNextScene();
    void purge();
    void updateResolution();
    void drawScene();

    std::unique_ptr<Scheduler> mScheduler;
    std::unique_ptr<ActionManager> mActionManager;
    std::unique_ptr<EventDispatcher> mEventDispatcher;
    std::unique_ptr<Renderer> mRenderer;
    RefPtr<GLView> mOpenGLView;

    Vector<Scene*> mScenesStack;
    RefPtr<Scene> mRunningScene;
    RefPtr<Scene> mNextScene;
    bool mSendCleanupToScene = false;
    bool mPurgeNextLoop = false;
    bool mEnded = false;
    bool mPaused = false;
    bool mDrawingEnabled = true;
    bool mAnimating = true;
    bool mDisplayStats = false;
    double mAnimationInterval = 1.0 / 60;
    double mAdvanceCarry = 0;
    uint64_t mTotalFrames = 0;

    Size mFrameSize{320, 480};
    Size mDesignSize{320, 480};
    ResolutionPolicy mPolicy = ResolutionPolicy::SHOW_ALL;
    float mScaleX = 1, mScaleY = 1;
    Rect mViewPort{0, 0, 320, 480};
    float mContentScaleFactor = 1;
};

}  // namespace engine
