// The first screen of the game: the splash picture, shown for half a second before the game's
// next screen replaces it.
#pragma once

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

class SplashScene : public engine::Layer {
  public:
    static constexpr const char* LAYOUT_NAME = "Splash";
    static constexpr float TIMEOUT = 0.5f;

    // The splash layer over its layout, as a scene.
    static engine::Scene* createScene();
    static SplashScene* create();

    // Schedules the time-out.
    bool init() override;
    // Opens the next screen.
    void onTimeout();

  private:
    SplashScene() = default;
    // Takes the splash picture off the screen and frees the sheet it was drawn from.
    void releasePicture();
};
