// What the Android activity's native calls do: the one game application created by the
// native-initialisation hook, its drawing surface, one frame per draw call, touches and the back
// key in frame pixels, and the activity's pause and resume. AndroidJni.cpp exports these to Java.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Renderer;
}
class GameApplication;

class AndroidHost {
  public:
    // Android's KEYCODE_BACK.
    static constexpr int KEYCODE_BACK = 4;
    // A frame never steps the game further than this, however long the last one took.
    static constexpr float MAX_FRAME_SECONDS = 0.25f;

    // Builds the renderer for the GL context of a new surface; an empty answer keeps the
    // director's null renderer (headless).
    using RendererFactory = std::function<std::unique_ptr<engine::Renderer>()>;
    static void setRendererFactory(RendererFactory factory);

    // The native-initialisation hook's work: the game's application object, created once and
    // kept for the life of the process.
    static void createApplication();
    static GameApplication* getApplication();

    // Where the activity unpacked the game's data and where the game may write.
    static void setPaths(const std::string& resourceRoot, const std::string& writablePath);

    // The GL surface exists (again) with this size in pixels: the first time the game launches;
    // later only the frame size follows. False when the game cannot launch.
    static bool surfaceCreated(int width, int height);
    static bool isLaunched();

    // One frame: steps the game by the time since the last frame (by 1/60 s on a manual clock)
    // and draws it. Nothing runs while the game is in the background.
    static void drawFrame();

    // Touches in frame pixels, y down, with the pointer ids the activity gives them.
    static void touchBegan(int id, float x, float y);
    static void touchesMoved(const std::vector<int>& ids, const std::vector<float>& xs,
                             const std::vector<float>& ys);
    static void touchEnded(int id, float x, float y);
    static void touchesCancelled(const std::vector<int>& ids);

    // A key of the activity; true when the game took it (the back key, on release).
    static bool keyEvent(int keyCode, bool pressed);

    // The activity goes to the background and comes back.
    static void pause();
    static void resume();

  private:
    static bool ready(const char* call);
};
