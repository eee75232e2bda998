// Mouse and touch-screen input as the game's touches, Escape and Backspace as the Android back
// key, and a hook for typed text (the edit box takes it once it listens).
#pragma once

#include <functional>
#include <string>

union SDL_Event;

class DesktopInput {
  public:
    // Typed text (UTF-8) while SDL text input is on; Backspace then deletes instead of going back
    // (an empty text stands for it).
    using TextHandler = std::function<void(const std::string& text)>;

    // Window points per drawable pixel differ on high-density screens; the window tells us.
    void setPixelRatio(float x, float y) {
        mRatioX = x;
        mRatioY = y;
    }
    void setTextHandler(TextHandler handler) { mTextHandler = std::move(handler); }

    // True when the event was input and went to the director's event dispatcher.
    bool handleEvent(const SDL_Event& event);

    // The mouse is finger 0; touch-screen fingers follow from 1 in the order they come down.
    static constexpr int MOUSE_TOUCH_ID = 0;

  private:
    void touch(int phase, int id, float pixelX, float pixelY);
    int fingerId(long long sdlFinger, bool allocate);

    float mRatioX = 1, mRatioY = 1;
    bool mMouseDown = false;
    TextHandler mTextHandler;
    // SDL finger ids to ours (a handful at most).
    struct Finger {
        long long sdl = 0;
        int id = 0;
    };
    Finger mFingers[10];
    int mFingerCount = 0;
};
