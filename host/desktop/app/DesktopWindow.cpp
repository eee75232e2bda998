// SDL2 window and GL ES 2.0 context (Mesa on the desktop, llvmpipe under Xvfb).
#include "host/desktop/app/DesktopWindow.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"

// Owns the SDL video subsystem, the window and its GL context, which open() acquires in that order
// and close() gives back in reverse. The members record how far opening got, so the same close()
// serves a failed open(), an explicit call and the destructor. Once open, the drawable's size is
// passed to the director, and the size and ratio queries fall back to neutral values when there is
// no window.
DesktopWindow::~DesktopWindow() {
    close();
}

bool DesktopWindow::open(const Config& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        engine::logError("DesktopWindow: no video: %s", SDL_GetError());
        return false;
    }
    mVideoInitialised = true;
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    mWindow = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               config.width, config.height, flags);
    if (!mWindow) {
        engine::logError("DesktopWindow: cannot open a %dx%d GL ES 2.0 window: %s", config.width,
                         config.height, SDL_GetError());
        close();
        return false;
    }
    mContext = SDL_GL_CreateContext(mWindow);
    if (!mContext) {
        engine::logError("DesktopWindow: no GL ES 2.0 context: %s", SDL_GetError());
        close();
        return false;
    }
    int stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    // Too few stencil bits are only logged: the window still opens and open() still succeeds.
    if (stencil < 8) {
        engine::logError("DesktopWindow: only %d stencil bits; clipping needs 8", stencil);
    }
    // True only if vsync was asked for and SDL accepted it; otherwise DesktopLoop paces the frames
    // itself by sleeping.
    mVsync = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    updateFrameSize();
    return true;
}

void DesktopWindow::close() {
    if (mContext) SDL_GL_DeleteContext(mContext);
    // Clearing each handle after its release makes a second close() do nothing.
    mContext = nullptr;
    if (mWindow) SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    if (mVideoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    mVideoInitialised = false;
}

void DesktopWindow::swap() {
    if (mWindow) SDL_GL_SwapWindow(mWindow);
}

void DesktopWindow::getDrawableSize(int& width, int& height) const {
    width = height = 0;
    if (mWindow) SDL_GL_GetDrawableSize(mWindow, &width, &height);
}

void DesktopWindow::getPixelRatio(float& x, float& y) const {
    x = y = 1;
    if (!mWindow) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(mWindow, &ww, &wh);
    SDL_GL_GetDrawableSize(mWindow, &dw, &dh);
    // A 576-point-wide window with a 1152-pixel drawable gives 2; a window size of zero keeps the
    // ratio at 1 and avoids the division.
    if (ww > 0 && wh > 0) {
        x = static_cast<float>(dw) / static_cast<float>(ww);
        y = static_cast<float>(dh) / static_cast<float>(wh);
    }
}

void DesktopWindow::updateFrameSize() const {
    int w = 0, h = 0;
    getDrawableSize(w, h);
    // A minimised window reports nothing useful; keep the last size.
    if (w > 0 && h > 0) {
        engine::Director::getInstance()->setFrameSize(static_cast<float>(w), static_cast<float>(h));
    }
}

unsigned DesktopWindow::getWindowId() const {
    return mWindow ? SDL_GetWindowID(mWindow) : 0;
}
