// SDL input events to the director's touches and keys.
#include "host/desktop/app/DesktopInput.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventKeyboard.h"

namespace {
// Pointer events become touches through touch(), Escape, Backspace and Android's back key become
// one back key, and typed text goes to the text handler. Mouse and finger positions are both
// brought to drawable pixels first, and touch() has the director convert them before dispatching.
// The mouse has one fixed id and a pressed flag, while fingers go through the mFingers table,
// where an entry lives from finger down to finger up. The mouse path needs a current pixel ratio,
// so DesktopLoop sets it before passing an event on.
enum Phase { DOWN, MOVE, UP };
using KeyCode = engine::EventKeyboard::KeyCode;
}  // namespace

bool DesktopInput::handleEvent(const SDL_Event& event) {
    auto* director = engine::Director::getInstance();
    auto* dispatcher = director->getEventDispatcher();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; the finger events already carried them.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                return false;
            }
            mMouseDown = true;
            // Mouse events come in window points: with a ratio of 2, x = 100 becomes pixel 200.
            touch(DOWN, MOUSE_TOUCH_ID, event.button.x * mRatioX, event.button.y * mRatioY);
            return true;
        case SDL_MOUSEMOTION:
            // Without a press this is mere hovering, which has no counterpart among touches.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mMouseDown) return false;
            touch(MOVE, MOUSE_TOUCH_ID, event.motion.x * mRatioX, event.motion.y * mRatioY);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !mMouseDown) {
                return false;
            }
            mMouseDown = false;
            touch(UP, MOUSE_TOUCH_ID, event.button.x * mRatioX, event.button.y * mRatioY);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int phase = event.type == SDL_FINGERDOWN ? DOWN
                              : event.type == SDL_FINGERUP ? UP
                                                           : MOVE;
            // Only a finger down may take a new id; a motion or lift of an unknown finger gets -1
            // and is dropped.
            const int id = fingerId(event.tfinger.fingerId, phase == DOWN);
            if (id < 0) return false;
            // Finger positions are 0..1 of the window.
            const engine::Size frame = director->getFrameSize();
            touch(phase, id, event.tfinger.x * frame.width, event.tfinger.y * frame.height);
            if (phase == UP) {
                for (int i = 0; i < mFingerCount; ++i) {
                    if (mFingers[i].id == id) {
                        // The last entry fills the gap, so order is lost, but each entry carries
                        // its own id and the remaining fingers keep theirs.
                        mFingers[i] = mFingers[--mFingerCount];
                        break;
                    }
                }
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keycode key = event.key.keysym.sym;
            const bool down = event.type == SDL_KEYDOWN;
            // Tested before the back key and its repeat check, so a held Backspace goes on
            // deleting and neither press nor release reaches the game as back.
            if (key == SDLK_BACKSPACE && mTextHandler && SDL_IsTextInputActive()) {
                if (down) mTextHandler("");
                return true;
            }
            if (key != SDLK_ESCAPE && key != SDLK_BACKSPACE && key != SDLK_AC_BACK) return false;
            // Holding the key repeats presses; the back key acts once per press.
            if (down && event.key.repeat) return true;
            if (down) {
                dispatcher->keyPressed(KeyCode::KEY_BACK);
            } else {
                dispatcher->keyReleased(KeyCode::KEY_BACK);
            }
            return true;
        }
        case SDL_TEXTINPUT:
            if (!mTextHandler) return false;
            mTextHandler(event.text.text);
            return true;
        default:
            return false;
    }
}

void DesktopInput::touch(int phase, int id, float pixelX, float pixelY) {
    auto* director = engine::Director::getInstance();
    auto* dispatcher = director->getEventDispatcher();
    const engine::Vec2 point = director->convertToGL(engine::Vec2(pixelX, pixelY));
    switch (phase) {
        case DOWN:
            dispatcher->touchDown(id, point);
            break;
        case MOVE:
            dispatcher->touchMove(id, point);
            break;
        default:
            dispatcher->touchUp(id, point);
            break;
    }
}

int DesktopInput::fingerId(long long sdlFinger, bool allocate) {
    for (int i = 0; i < mFingerCount; ++i) {
        if (mFingers[i].sdl == sdlFinger) return mFingers[i].id;
    }
    // A full table turns the new finger away; its later events find no entry and are ignored too.
    if (!allocate || mFingerCount == static_cast<int>(std::size(mFingers))) return -1;
    // The smallest id no finger holds.
    int id = 1;
    // With ids 1, 2 and 3 down, lifting 1 leaves 3 and 2 in the table, and the next finger gets 1
    // again.
    while (std::any_of(mFingers, mFingers + mFingerCount,
                       [id](const Finger& f) { return f.id == id; })) {
        ++id;
    }
    mFingers[mFingerCount++] = {sdlFinger, id};
    return id;
}
