// Shared by the screenshot tests: finding xvfb-run, running the desktop game (or a test's own
// drawing program) under it for one screenshot, and reading a screenshot back with the show-all
// mapping from design points to its pixels.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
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

// The cream of the game's panels and backgrounds.
constexpr engine::Color3B CREAM{0xFF, 0xF8, 0xEC};

// Largest channel difference.
int colourDistance(const engine::Color3B& a, const engine::Color3B& b);
std::string describe(const engine::Color3B& c);

// Within 4 in every channel.
::testing::AssertionResult near(const engine::Color3B& actual, const engine::Color3B& expected);

// Share of the design rectangle around `at` in colours within `tolerance` of `want` (largest
// channel difference).
float shareOf(const Picture& picture, engine::Vec2 at, float halfW, float halfH,
              engine::Color3B want, int tolerance);

// Where a test's runs go: its pictures and writable folders in `outputDir`, the game's resources
// from `resourceRoot`.
struct Folders {
    std::string outputDir;
    std::string resourceRoot;
};

// Runs the program under test with `args`, which ask it for a screenshot at `png` (removed
// first), in a fresh writable folder `writableName` of the output folder, and loads the picture.
// A failed run and a missing picture are test failures (naming `label` and the file); null when
// there is no picture.
std::unique_ptr<Picture> shoot(const std::string& xvfbRun, const Folders& folders,
                               const std::string& png, const std::string& writableName,
                               const std::vector<std::string>& args, const std::string& label = "");

// A parameterised screenshot test: xvfb-run is looked for once per suite ("" when missing).
template <class Param>
class DisplayTest : public ::testing::TestWithParam<Param> {
  protected:
    static void SetUpTestSuite() { sXvfbRun = findOnPath("xvfb-run"); }
    static inline std::string sXvfbRun;
};

// The desktop game at one window size in one language.
struct SizeAndLang {
    const char* size;
    const char* lang;
};

// The desktop game with `args` (none: the plain launch), its screenshot taken `after` seconds of
// virtual time in: `<prefix>-<size>-<lang>-<name>.png` in the output folder.
std::unique_ptr<Picture> shootGame(const std::string& xvfbRun, const Folders& folders,
                                   const std::string& prefix, const SizeAndLang& c,
                                   const std::string& name, std::vector<std::string> args,
                                   const char* after);

// One picture of a test's own drawing program, which takes
// `--shot NAME --lang ja|en --size WxH --out PNG`.
struct ProgramShot {
    const char* shot;
    const char* lang;
    const char* size;
};
// "<shot>_<lang>_<size>", the test's name.
std::string programShotName(const ::testing::TestParamInfo<ProgramShot>& info);

// The program's screenshot `<prefix>-<shot>-<size>-<lang>.png` in the output folder.
std::unique_ptr<Picture> shootProgram(const std::string& xvfbRun, const Folders& folders,
                                      const std::string& prefix, const ProgramShot& c);

}  // namespace screenshot

// Skips a test of a DisplayTest when there is no virtual display to run the game in.
#define SKIP_WITHOUT_DISPLAY() \
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display"
