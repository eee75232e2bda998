// The pause layer over a time-attack game and the result screen of a cleared and of a failed
// game under a virtual display, at both designs and both languages. Each part is looked for where
// the layout puts it, by colour. The PNGs stay in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/screenshot/ScreenshotSupport.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;
using screenshot::colourDistance;
using screenshot::CREAM;
using screenshot::describe;
using screenshot::Picture;

namespace {

// Takes one screenshot of the game per test and checks it by sampling small boxes for the share of
// points that pass a colour predicate. A test first skips itself without xvfb-run, then calls
// shoot(), which wipes a folder, runs the game and loads the PNG; a null result ends the test.
// tall() then picks the base heights for the design, and the boxes are placed from those.
// Positions are design points on a 320 wide screen with y growing upwards, so the same numbers
// serve pictures of either pixel size.
struct PauseCase {
    const char* size;
    const char* lang;
};

// The unused Vec2 is the sampled position: share() hands it to its predicate together with the
// colour.
bool green(const Color3B& c, Vec2) {
    return c.g > 150 && c.r < 160 && c.b < 140;
}
bool orange(const Color3B& c, Vec2) {
    return c.r > 200 && c.g > 90 && c.g < 200 && c.b < 110;
}
bool blue(const Color3B& c, Vec2) {
    return c.b > 170 && c.r < 140;
}
// Overlaps orange(): (230,190,50) passes both. That does no harm as long as each box is tested for
// the one colour expected there.
bool yellow(const Color3B& c, Vec2) {
    return c.r > 220 && c.g > 180 && c.b < 120;
}
// The channels may differ by at most 15 and red must lie in 151 to 234, so pure white and dark
// outlines do not count.
bool grey(const Color3B& c, Vec2) {
    return std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 16 && c.r > 150 && c.r < 235;
}

class PauseResultScreenshotTest : public ::testing::TestWithParam<PauseCase> {
  protected:
    // Looked up once for the whole suite. An empty result is what NEED_DISPLAY() turns into a
    // skip.
    static void SetUpTestSuite() { sXvfbRun = screenshot::findOnPath("xvfb-run"); }

    std::unique_ptr<Picture> shoot(const std::string& widget) {
        const PauseCase& c = GetParam();
        const fs::path png =
            fs::path(SCREENSHOT_DIR) / (widget + "-" + std::string(c.size) + "-" + c.lang + ".png");
        // A picture left by an earlier run would otherwise be loaded if this run wrote none.
        fs::remove(png);
        // The folder is emptied on each call, so its name carries widget, size and language to
        // keep the cases apart.
        screenshot::prepareEnvironment(
            (fs::path(SCREENSHOT_DIR) / ("writable-" + widget + c.size + c.lang)).string(),
            DP_BUILD_RESOURCES);
        const std::vector<std::string> args = {
            "--show",       widget,   "--mode",  "timeattack", "--stage",        "2",
            "--screenshot", png,      "--after", "1.5",        "--virtual-time", "--size",
            c.size,         "--lang", c.lang};
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The caller stops on the null pointer instead.
        EXPECT_EQ(screenshot::runGame(sXvfbRun, args), 0) << widget;
        auto picture = std::make_unique<Picture>(png.string());
        EXPECT_TRUE(picture->isLoaded()) << png;
        return picture->isLoaded() ? std::move(picture) : nullptr;
    }
    // The design height is 568 or 480, so 500 separates the two.
    static bool tall(const Picture& p) { return p.designHeight() > 500; }

    static std::string sXvfbRun;
};
std::string PauseResultScreenshotTest::sXvfbRun;

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper it
// would leave only the helper.
#define NEED_DISPLAY() \
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display"

TEST_P(PauseResultScreenshotTest, ThePauseShowsItsPanelAndThreeButtonsOverTheDimmedGame) {
    NEED_DISPLAY();
    auto shot = shoot("pause");
    ASSERT_TRUE(shot);
    // All boxes below are offsets from this height. The buttons lie 58 points apart: 290, 232 and
    // 174 on the tall design.
    const float mid = tall(*shot) ? 284 : 252;
    EXPECT_GE(shot->share({160, mid + 156}, 110, 6,
                          [](const Color3B& c, Vec2) { return colourDistance(c, CREAM) < 14; }),
              0.4f)
        << "no panel at " << describe(shot->at({160, mid + 156}));
    EXPECT_GE(shot->share({160, mid + 6}, 80, 8, green), 0.5f)
        << "continue: " << describe(shot->at({160, mid + 6}));
    EXPECT_GE(shot->share({160, mid - 52}, 80, 8, orange), 0.5f) << "new try";
    EXPECT_GE(shot->share({160, mid - 110}, 80, 8, blue), 0.35f) << "the list";  // a long caption
    // The mission in dark letters under the caption.
    EXPECT_GE(shot->share({160, mid + 100}, 110, 14,
                          [](const Color3B& c, Vec2) { return c.r < 140 && c.g < 120; }),
              0.03f)
        << "no mission text";
    // The game around the panel is darkened.
    EXPECT_LT(shot->at({4, 4}).r, 160);
}

TEST_P(PauseResultScreenshotTest, AClearedResultShowsTwoStarsTheScoreAndNext) {
    NEED_DISPLAY();
    auto shot = shoot("result");
    ASSERT_TRUE(shot);
    const bool t = tall(*shot);
    const float panel = t ? 330 : 304;
    EXPECT_GE(shot->share({160, panel - 70}, 110, 6,
                          [](const Color3B& c, Vec2) { return colourDistance(c, CREAM) < 14; }),
              0.4f)
        << "no panel at " << describe(shot->at({160, panel - 70}));
    const float stars = panel + 70;
    EXPECT_GE(shot->share({160 - 64, stars}, 6, 6, yellow), 0.5f) << "first star";
    // The middle star is sampled 10 points higher than the outer two.
    EXPECT_GE(shot->share({160, stars + 10}, 6, 6, yellow), 0.5f) << "second star";
    EXPECT_GE(shot->share({160 + 64, stars}, 6, 6, grey), 0.5f) << "third star stays off";
    // The score's big orange digits.
    EXPECT_GE(
        shot->share({160, panel + 12}, 80, 14,
                    [](const Color3B& c, Vec2) { return c.r > 200 && c.g > 120 && c.b < 80; }),
        0.1f)
        << "no score";
    const float buttons = t ? 128 : 126;
    EXPECT_GE(shot->share({88, buttons}, 50, 6, orange), 0.5f) << "retry";
    EXPECT_GE(shot->share({232, buttons}, 50, 6, green), 0.5f) << "next";
    // The opened stage's notice.
    const float unlock = t ? 190 : 177;
    EXPECT_GE(
        shot->share({160, unlock}, 120, 20,
                    [](const Color3B& c, Vec2) { return c.r < 110 && c.g < 100 && c.b < 110; }),
        0.3f)
        << "no notice at " << describe(shot->at({160, unlock}));
}

TEST_P(PauseResultScreenshotTest, AFailedResultHasNoStarsAndOnlyRetryCentred) {
    NEED_DISPLAY();
    auto shot = shoot("result-failed");
    ASSERT_TRUE(shot);
    const bool t = tall(*shot);
    const float panel = t ? 330 : 304;
    const float stars = panel + 70;
    for (float x : {160.0f - 64, 160.0f + 64}) {
        EXPECT_GE(shot->share({x, stars}, 6, 6, grey), 0.5f) << "a star lit at " << x;
    }
    const float buttons = t ? 128 : 126;
    EXPECT_GE(shot->share({160, buttons}, 50, 6, orange), 0.5f) << "retry in the middle";
    // This box spans x 242 to 282, inside the place where the cleared result has its next button
    // and clear of the centred retry box, 110 to 210.
    EXPECT_LT(shot->share({262, buttons}, 20, 6, green), 0.05f) << "no next";
}

INSTANTIATE_TEST_SUITE_P(DesignsAndLanguages, PauseResultScreenshotTest,
                         ::testing::Values(PauseCase{"320x480", "ja"}, PauseCase{"320x480", "en"},
                                           PauseCase{"640x1136", "ja"},
                                           PauseCase{"640x1136", "en"}),
                         [](const auto& info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, giving for example 320x480_ja.
                             return std::string(info.param.size) + "_" + info.param.lang;
                         });

}  // namespace
