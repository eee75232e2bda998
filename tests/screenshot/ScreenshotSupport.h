// Shared by the screenshot tests: finding xvfb-run, running the desktop game under it, and
// reading a screenshot back with the show-all mapping from design points to its pixels.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace screenshot {

// The executable `name` on $PATH, or "".
std::string findOnPath(const std::string& name);

// Runs the game under xvfb-run without a shell; the exit status, or -1.
int runGame(const std::string& xvfbRun, const std::vector<std::string>& gameArgs);

// Points the game at `writableDir` (emptied first), the resources at `resourceRoot`, silent
// audio and no leak report (D-Bus and the GL driver keep a few allocations to the end; our own
// objects are leak-checked by the unit tests).
void prepareEnvironment(const std::string& writableDir, const std::string& resourceRoot);

// A screenshot and the mapping from design points to its pixels, as the game's show-all policy
// places the design area.
class Picture {
  public:
    explicit Picture(const std::string& path);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool isLoaded() const { return mSurface != nullptr; }
    int width() const { return mSurface->w; }
    int height() const { return mSurface->h; }
    float originX() const { return mOriginX; }
    float designHeight() const { return mDesignHeight; }

    engine::Color3B pixel(int x, int y) const;
    // The pixel under a design point (y up).
    engine::Color3B at(engine::Vec2 design) const;
    // Pixels of the design rectangle brighter than `level` in every channel.
    int countBright(engine::Vec2 center, float halfW, float halfH, int level) const;
    // Points of the design rectangle (on a half-point grid) for which `test` holds, out of all.
    template <class Test>
    float share(engine::Vec2 center, float halfW, float halfH, Test test) const {
        int hits = 0, all = 0;
        for (float y = center.y - halfH; y <= center.y + halfH; y += 0.5f) {
            for (float x = center.x - halfW; x <= center.x + halfW; x += 0.5f) {
                hits += test(at({x, y}), engine::Vec2(x, y)) ? 1 : 0;
                ++all;
            }
        }
        return all ? static_cast<float>(hits) / all : 0;
    }

  private:
    SDL_Surface* mSurface = nullptr;
    float mDesignHeight = 480, mScale = 1, mOriginX = 0, mOriginY = 0;
};

// Largest channel difference.
int colourDistance(const engine::Color3B& a, const engine::Color3B& b);
std::string describe(const engine::Color3B& c);

// Within 4 in every channel.
::testing::AssertionResult near(const engine::Color3B& actual, const engine::Color3B& expected);

}  // namespace screenshot
