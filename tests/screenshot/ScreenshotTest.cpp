// The desktop game under a virtual display: screenshots of the renderer check scene at three
// window sizes (one with borders), checked at the places where its known colours must be.
// The PNGs stay in the build folder for a person to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/desktop/app/RendererCheckScene.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;

namespace {

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Runs the game under xvfb-run without a shell; the exit status, or -1.
int runGame(const std::string& xvfbRun, const std::vector<std::string>& gameArgs) {
    std::vector<std::string> args = {xvfbRun, "-a", "-s", "-screen 0 1280x1280x24", DROPPIECE_EXE};
    args.insert(args.end(), gameArgs.begin(), gameArgs.end());
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screenshot and the mapping from design points to its pixels, as the game's show-all policy
// places the design area.
class Picture {
  public:
    explicit Picture(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return;
        mSurface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!mSurface) return;
        const float w = static_cast<float>(mSurface->w), h = static_cast<float>(mSurface->h);
        mDesignHeight = h / w >= 1.775f ? 568 : 480;
        mScale = std::min(w / 320, h / mDesignHeight);
        mOriginX = (w - 320 * mScale) / 2;
        mOriginY = (h - mDesignHeight * mScale) / 2;
    }
    ~Picture() {
        if (mSurface) SDL_FreeSurface(mSurface);
    }
    bool isLoaded() const { return mSurface != nullptr; }
    int width() const { return mSurface->w; }
    int height() const { return mSurface->h; }
    float originX() const { return mOriginX; }

    Color3B pixel(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(mSurface->pixels) + y * mSurface->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    // The pixel under a design point (y up).
    Color3B at(Vec2 design) const {
        const int x = static_cast<int>(mOriginX + design.x * mScale);
        const int yUp = static_cast<int>(mOriginY + design.y * mScale);
        return pixel(x, mSurface->h - 1 - yUp);
    }
    // Pixels of the design rectangle brighter than `level` in every channel.
    int countBright(Vec2 center, float halfW, float halfH, int level) const {
        int count = 0;
        for (float y = center.y - halfH; y <= center.y + halfH; y += 0.5f) {
            for (float x = center.x - halfW; x <= center.x + halfW; x += 0.5f) {
                const Color3B c = at({x, y});
                count += c.r > level && c.g > level && c.b > level;
            }
        }
        return count;
    }

  private:
    SDL_Surface* mSurface = nullptr;
    float mDesignHeight = 480, mScale = 1, mOriginX = 0, mOriginY = 0;
};

::testing::AssertionResult near(const Color3B& actual, const Color3B& expected) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 4; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << ","
                                         << int(actual.b) << ") expected (" << int(expected.r)
                                         << "," << int(expected.g) << "," << int(expected.b) << ")";
}

class ScreenshotTest : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        sXvfbRun = findOnPath("xvfb-run");
        fs::create_directories(outputDir() / "writable");
        setenv("DP_WRITABLE_DIR", (outputDir() / "writable").c_str(), 1);
        setenv("DP_RESOURCE_DIR", DP_RESOURCE_ROOT, 1);
        // No sound card is needed, and none may be touched.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // In sanitizer builds the game still stops at any memory error, but the leak report is
        // off: D-Bus and the GL driver (unloaded before the report, so unnamed) keep a few
        // allocations to the end. Our own objects are leak-checked by the unit tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
        setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
    }
    static fs::path outputDir() { return fs::path(SCREENSHOT_DIR); }
    static std::string sXvfbRun;
};
std::string ScreenshotTest::sXvfbRun;

}  // namespace

TEST_P(ScreenshotTest, CheckSceneShowsItsColoursInPlace) {
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display to run in";
    const std::string size = GetParam();
    const fs::path png = outputDir() / ("check-" + size + ".png");
    fs::remove(png);
    ASSERT_EQ(runGame(sXvfbRun, {"--screenshot", png.string(), "--after", "1", "--virtual-time",
                                 "--size", size, "--lang", "en"}),
              0);
    Picture picture(png.string());
    ASSERT_TRUE(picture.isLoaded()) << png;
    const size_t x = size.find('x');
    EXPECT_EQ(picture.width(), std::stoi(size.substr(0, x)));
    EXPECT_EQ(picture.height(), std::stoi(size.substr(x + 1)));

    using S = RendererCheckScene;
    EXPECT_TRUE(near(picture.at({300, 300}), S::BACKGROUND)) << "background";
    EXPECT_TRUE(near(picture.at({S::PANEL_RECT.getMidX(), S::PANEL_RECT.getMidY()}), S::PANEL))
        << "colour layer";
    // Yellow above magenta: the picture is the right way up and textures are not flipped.
    const float q = S::SPRITE_SIZE / 4;
    EXPECT_TRUE(near(picture.at(S::SPRITE_CENTER + Vec2(0, q)), S::SPRITE_TOP)) << "sprite top";
    EXPECT_TRUE(near(picture.at(S::SPRITE_CENTER - Vec2(0, q)), S::SPRITE_BOTTOM))
        << "sprite bottom";
    // Clipping: the disc shows the square's fill, the square's corners (outside the disc) do
    // not; the inverted node the other way round.
    const Vec2 corner(S::CLIP_SQUARE / 2 - 5, S::CLIP_SQUARE / 2 - 5);
    EXPECT_TRUE(near(picture.at(S::CLIP_CENTER), S::CLIP_FILL)) << "inside the clip";
    EXPECT_TRUE(near(picture.at(S::CLIP_CENTER + corner), S::BACKGROUND)) << "clipped away";
    EXPECT_TRUE(near(picture.at(S::CLIP_CENTER - corner), S::BACKGROUND)) << "clipped away";
    EXPECT_TRUE(near(picture.at(S::INVERTED_CENTER), S::BACKGROUND)) << "inverted: hole";
    EXPECT_TRUE(near(picture.at(S::INVERTED_CENTER + corner), S::INVERTED_FILL))
        << "inverted: outside the disc";
    // The scissor box cuts its layer.
    EXPECT_TRUE(
        near(picture.at({S::SCISSOR_BOX.getMidX(), S::SCISSOR_BOX.getMidY()}), S::SCISSOR_FILL))
        << "inside the scissor box";
    EXPECT_TRUE(near(picture.at({S::SCISSOR_LAYER.getMinX() + 5, S::SCISSOR_LAYER.getMidY()}),
                     S::BACKGROUND))
        << "scissored away";
    EXPECT_TRUE(
        near(picture.at({S::SCISSOR_BOX.getMidX(), S::SCISSOR_LAYER.getMaxY() - 3}), S::BACKGROUND))
        << "scissored away above";
    // The label's text is drawn: white pixels in its box, none just below it.
    EXPECT_GT(picture.countBright(S::LABEL_CENTER, 90, 8, 200), 100) << "label text";
    EXPECT_EQ(picture.countBright(S::LABEL_CENTER - Vec2(0, 20), 90, 2, 200), 0);

    // A window wider than the design keeps borders at the sides, in the clear colour.
    if (picture.originX() >= 4) {
        const int y = picture.height() / 2, inset = static_cast<int>(picture.originX() / 2);
        EXPECT_TRUE(near(picture.pixel(inset, y), Color3B(0, 0, 0))) << "left border";
        EXPECT_TRUE(near(picture.pixel(picture.width() - 1 - inset, y), Color3B(0, 0, 0)))
            << "right border";
        EXPECT_TRUE(near(picture.at({2, 300}), S::BACKGROUND)) << "left edge of the design area";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenshotTest,
                         ::testing::Values("640x1136", "320x480", "800x1000"),
                         [](const auto& info) { return std::string(info.param); });
