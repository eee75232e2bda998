// The desktop game's window: SDL2 with an OpenGL ES 2.0 context (8-bit stencil for clipping),
// resizable, reporting its size in pixels to the director.
#pragma once

#include <string>

struct SDL_Window;
typedef void* SDL_GLContext;

class DesktopWindow {
  public:
    struct Config {
        std::string title = "Drop Piece";
        int width = 576;  // pixels
        int height = 1024;
        bool hidden = false;
        bool vsync = true;
    };

    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Opens the window and makes its context current; false (logged) when SDL or GL ES is not
    // available.
    bool open(const Config& config);
    void close();
    bool isOpen() const { return mWindow != nullptr; }

    void swap();
    // The drawable's size in pixels (differs from the window size on high-density screens).
    void getDrawableSize(int& width, int& height) const;
    // Window points to drawable pixels, per axis.
    void getPixelRatio(float& x, float& y) const;
    // Tells the director the drawable's current size (after opening and every resize).
    void updateFrameSize() const;
    bool hasVsync() const { return mVsync; }
    unsigned getWindowId() const;
    SDL_Window* getSdlWindow() const { return mWindow; }

  private:
    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    bool mVsync = false;
    bool mVideoInitialised = false;
};
