// The title screen, its share menu and the settings popup under a virtual display, at both
// designs and both languages. Each part is looked for where the layout puts it, by colour. The
// PNGs stay in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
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

class TitleScreenshotTest : public screenshot::DisplayTest<Case> {
  protected:
    std::unique_ptr<Picture> shoot(const std::string& name, std::vector<std::string> args,
                                   const char* after) {
        return screenshot::shootGame(sXvfbRun, {SCREENSHOT_DIR, DP_BUILD_RESOURCES}, "title",
                                     GetParam(), name, std::move(args), after);
    }
    static bool tall(const Picture& p) { return p.designHeight() > 500; }
};

TEST_P(TitleScreenshotTest, TheTitleShowsItsThreeModes) {
    SKIP_WITHOUT_DISPLAY();
    // The title as a returning player sees it, half a second in: the buttons rest between
    // bounces.
    auto shot = shoot("top", {"--show", "title"}, "0.5");
    ASSERT_TRUE(shot);
    const bool t = tall(*shot);
    const float rows[3] = {t ? 305.0f : 300.0f, t ? 245.0f : 248.0f, t ? 185.0f : 196.0f};
    auto orange = [](const Color3B& c, Vec2) { return c.r > 200 && c.g > 90 && c.b < 110; };
    auto green = [](const Color3B& c, Vec2) { return c.g > 150 && c.r < 160 && c.b < 140; };
    auto blue = [](const Color3B& c, Vec2) { return c.b > 170 && c.r < 140; };
    EXPECT_GE(shot->share({160, rows[0] - 17}, 40, 3, orange), 0.6f)
        << "time attack at " << describe(shot->at({160, rows[0] - 17}));
    EXPECT_GE(shot->share({160, rows[1] - 17}, 40, 3, green), 0.6f)
        << "endless at " << describe(shot->at({160, rows[1] - 17}));
    EXPECT_GE(shot->share({160, rows[2] - 17}, 40, 3, blue), 0.6f)
        << "relax at " << describe(shot->at({160, rows[2] - 17}));
    // White letters on each button.
    for (float y : rows) {
        EXPECT_GE(
            shot->share({178, y}, 60, 8,
                        [](const Color3B& c, Vec2) { return c.r > 235 && c.g > 235 && c.b > 235; }),
            0.008f)
            << "no name on the button at " << y;
    }
    // The logo's yellow letters above the buttons.
    const float logo = t ? 405.0f : 385.0f;
    EXPECT_GE(
        shot->share({160, logo}, 120, 40,
                    [](const Color3B& c, Vec2) { return c.r > 220 && c.g > 180 && c.b < 120; }),
        0.04f)
        << "no logo at " << describe(shot->at({160, logo}));
    // The stamina panel: the outlines of its hearts (empty for a new player) on the cream.
    const float life = t ? 490.0f : 455.0f;
    EXPECT_GE(shot->share({66, life}, 46, 8,
                          [](const Color3B& c, Vec2) { return c.r < 200 && c.g < 200; }),
              0.1f)
        << "no hearts at " << describe(shot->at({66, life}));
}

TEST_P(TitleScreenshotTest, TheFirstLaunchAsksForANicknameOverTheTitle) {
    SKIP_WITHOUT_DISPLAY();
    // Half a second of splash, then the title with the new player's nickname popup.
    auto shot = shoot("first", {}, "1.5");
    ASSERT_TRUE(shot);
    const float mid = shot->designHeight() / 2;
    EXPECT_GE(shot->share({160, mid}, 130, 90,
                          [](const Color3B& c, Vec2) { return colourDistance(c, CREAM) < 14; }),
              0.3f)
        << "no popup at " << describe(shot->at({160, mid}));
    EXPECT_LT(shot->at({6, 6}).r, 200) << "the title is darkened under it";
}

TEST_P(TitleScreenshotTest, TheShareMenuListsItsFiveButtons) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("share", {"--show", "share"}, "1");
    ASSERT_TRUE(shot);
    const float mid = shot->designHeight() / 2;
    EXPECT_GE(shot->share({160, mid + 130}, 110, 6,
                          [](const Color3B& c, Vec2) { return colourDistance(c, CREAM) < 14; }),
              0.3f)
        << "no panel at " << describe(shot->at({160, mid + 130}));
    auto blue = [](const Color3B& c, Vec2) { return c.b > 170 && c.r < 140; };
    EXPECT_GE(shot->share({160 - 80, mid + 100}, 15, 10, blue), 0.5f) << "no Twitter button";
    EXPECT_GE(shot->share({160 - 80, mid - 4}, 15, 10,
                          [](const Color3B& c, Vec2) { return c.g > 150 && c.r < 160; }),
              0.5f)
        << "no LINE button";
    // The title around it is darkened.
    EXPECT_LT(shot->at({6, 6}).r, 200);
}

TEST_P(TitleScreenshotTest, TheSettingsShowTheirSwitchesOnAndTheGuideOff) {
    SKIP_WITHOUT_DISPLAY();
    auto shot = shoot("settings", {"--show", "settings"}, "1.5");
    ASSERT_TRUE(shot);
    const float mid = shot->designHeight() / 2;
    auto green = [](const Color3B& c, Vec2) { return c.g > 150 && c.r < 160 && c.b < 140; };
    auto grey = [](const Color3B& c, Vec2) {
        return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 20 && c.r > 100 && c.r < 220;
    };
    for (float y : {110.0f, 60.0f, 10.0f}) {
        EXPECT_GE(shot->share({160 + 80 - 30, mid + y}, 8, 8, green), 0.5f)
            << "switch at " << y << " is not on: " << describe(shot->at({210, mid + y}));
    }
    EXPECT_GE(shot->share({160 + 80 - 30, mid - 40}, 8, 8, grey), 0.5f)
        << "the guide is not off: " << describe(shot->at({210, mid - 40}));
    // Dark names at the rows' left.
    EXPECT_GE(shot->share({60, mid + 110}, 40, 8, [](const Color3B& c, Vec2) { return c.r < 130; }),
              0.05f);
}

INSTANTIATE_TEST_SUITE_P(DesignsAndLanguages, TitleScreenshotTest,
                         ::testing::Values(Case{"320x480", "ja"}, Case{"320x480", "en"},
                                           Case{"640x1136", "ja"}, Case{"640x1136", "en"}),
                         [](const auto& info) {
                             return std::string(info.param.size) + "_" + info.param.lang;
                         });

}  // namespace
