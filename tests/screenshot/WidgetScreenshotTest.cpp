// The splash screen and the popup widgets (error popup, list menu, toast, loading overlay) under
// a virtual display, at both designs and both languages. Each is looked for where its layout
// puts it, by colour (never by comparing whole images). The PNGs stay in the build folder for a
// person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/screenshot/ScreenshotSupport.h"

using engine::Color3B;
using engine::Vec2;
using screenshot::colourDistance;
using screenshot::CREAM;
using screenshot::describe;
using screenshot::Picture;

namespace {

using Case = screenshot::SizeAndLang;

// The popups' cream panel and rows, the toast's dark box.
constexpr Color3B TOAST_BOX{0x3A, 0x2E, 0x3C};

class WidgetScreenshotTest : public screenshot::DisplayTest<Case> {
  protected:
    // Runs the game with `args` (none: the plain launch) and loads the shot taken `after`
    // seconds of virtual time in.
    std::unique_ptr<Picture> shoot(const std::string& name, std::vector<std::string> args,
                                   const char* after) {
        return screenshot::shootGame(sXvfbRun, {SCREENSHOT_DIR, DP_BUILD_RESOURCES}, "widget",
                                     GetParam(), name, std::move(args), after);
    }
    static float middle(const Picture& p) { return p.designHeight() / 2; }
};

TEST_P(WidgetScreenshotTest, TheLaunchShowsTheSplash) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("splash", {}, "0.2");
    ASSERT_TRUE(shot);
    // The name in yellow letters edged in red above the cat in its red box.
    const float h = shot->designHeight();
    const Vec2 name(160, h * 0.56f + 110 - 34);
    EXPECT_GE(
        shot->share(name, 90, 12,
                    [](const Color3B& c, Vec2) { return c.r > 220 && c.g > 180 && c.b < 120; }),
        0.15f)
        << "no name at " << describe(shot->at(name));
    const Vec2 box(160, h * 0.56f - 110 + 50);
    EXPECT_GE(shot->share(box, 30, 12,
                          [](const Color3B& c, Vec2) {
                              return colourDistance(c, {0xE8, 0x41, 0x3C}) < 50;
                          }),
              0.4f)
        << "no box at " << describe(shot->at(box));
}

TEST_P(WidgetScreenshotTest, TheErrorPopupOverTheScreen) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("error", {"--show", "error"}, "1");
    ASSERT_TRUE(shot);
    const float mid = middle(*shot);
    // The cream panel in the middle, its title in red, the pink OK button at its foot.
    EXPECT_GE(shot->share({160, mid + 20}, 120, 8,
                          [](const Color3B& c, Vec2) { return colourDistance(c, CREAM) < 12; }),
              0.5f)
        << describe(shot->at({160, mid + 20}));
    EXPECT_GE(shot->share({160, mid + 62}, 50, 10,
                          [](const Color3B& c, Vec2) { return c.r > 150 && c.g < 90; }),
              0.04f)
        << "no title";
    EXPECT_GE(shot->share({160, mid - 58}, 60, 10,
                          [](const Color3B& c, Vec2) { return c.r > 200 && c.g < 140; }),
              0.4f)
        << "no OK button at " << describe(shot->at({160, mid - 58}));
    // The screen around it is darkened.
    EXPECT_LT(shot->at({10, 10}).r, 200);
}

TEST_P(WidgetScreenshotTest, TheMenuListsItsRowsWithACheckMark) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("menu", {"--show", "menu"}, "1");
    ASSERT_TRUE(shot);
    // Three rows of 46 points minus one line, centred: row 0 at the top, checked.
    const float top = middle(*shot) + (3 * 46 - 1) / 2.0f;
    for (int row = 0; row < 3; ++row) {
        const Vec2 free(230, top - 23 - 46 * row + 12);
        EXPECT_LT(colourDistance(shot->at(free), CREAM), 12) << "row " << row;
        // Dark text at the row's left.
        EXPECT_GE(shot->share({60, top - 23 - 46 * row}, 30, 6,
                              [](const Color3B& c, Vec2) { return c.r < 120; }),
                  0.05f)
            << "no text on row " << row;
    }
    auto green = [](const Color3B& c, Vec2) { return c.g > 150 && c.r < 120 && c.b < 80; };
    EXPECT_GE(shot->share({264, top - 23}, 8, 8, green), 0.3f) << "no check mark on row 0";
    EXPECT_LE(shot->share({264, top - 69}, 8, 8, green), 0.02f) << "row 1 is not checked";
}

TEST_P(WidgetScreenshotTest, TheToastShowsItsTextOnADarkBox) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("toast", {"--show", "toast"}, "1");
    ASSERT_TRUE(shot);
    const Vec2 centre(160, shot->designHeight() * 0.32f);
    auto dark = [](const Color3B& c, Vec2) { return colourDistance(c, TOAST_BOX) < 40; };
    EXPECT_GE(shot->share(centre + Vec2(0, 30), 120, 6, dark), 0.8f);
    EXPECT_GE(shot->share(centre, 110, 8, [](const Color3B& c, Vec2) { return c.b > 200; }), 0.05f)
        << "no white text";
}

TEST_P(WidgetScreenshotTest, TheLoadingOverlayDarkensTheScreenAndSpins) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("loading", {"--show", "loading"}, "1");
    ASSERT_TRUE(shot);
    const float mid = middle(*shot);
    auto dark = [](const Color3B& c, Vec2) { return colourDistance(c, TOAST_BOX) < 40; };
    EXPECT_GE(shot->share({160, mid - 48}, 50, 4, dark), 0.8f);
    // The white cat of the animation in the box's upper part.
    EXPECT_GE(
        shot->share({160, mid + 10}, 20, 16,
                    [](const Color3B& c, Vec2) { return c.r > 230 && c.g > 230 && c.b > 230; }),
        0.15f);
}

INSTANTIATE_TEST_SUITE_P(DesignsAndLanguages, WidgetScreenshotTest,
                         ::testing::Values(Case{"320x480", "ja"}, Case{"320x480", "en"},
                                           Case{"640x1136", "ja"}, Case{"640x1136", "en"}),
                         [](const auto& info) {
                             return std::string(info.param.size) + "_" + info.param.lang;
                         });

}  // namespace
