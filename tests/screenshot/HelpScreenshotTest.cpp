// The help and information screens opened from the title, under a virtual display, at both
// designs and both languages, with their pages from the reference server. Where the WebKitGTK
// viewer is built, the page the web view shows is drawn into the screenshot over the layout's
// frame and is looked for there; the PNGs stay in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/screenshot/ScreenshotSupport.h"
#include "tests/server/ServerProcess.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;
using screenshot::colourDistance;
using screenshot::describe;
using screenshot::Picture;

namespace {

struct HelpCase {
    const char* size;
    const char* lang;
};

constexpr Color3B HEADER{0xFF, 0x9A, 0x1F};
constexpr Color3B PAGE{0xFF, 0xF4, 0xDE};

class HelpScreenshotTest : public ::testing::TestWithParam<HelpCase> {
  protected:
    static void SetUpTestSuite() {
        sXvfbRun = screenshot::findOnPath("xvfb-run");
        if (sXvfbRun.empty()) return;
        sServer = std::make_unique<ServerProcess>();
        std::string error;
        if (!sServer->start(DP_SERVER_BINARY, makeTempDir("help_shots_server"),
                            {"--content", DP_SERVER_CONTENT, "--no-verify"}, error)) {
            ADD_FAILURE() << "the reference server did not start: " << error;
            sServer.reset();
        }
    }
    static void TearDownTestSuite() { sServer.reset(); }

    std::unique_ptr<Picture> shoot(const std::string& screen) {
        const HelpCase& c = GetParam();
        const fs::path png =
            fs::path(SCREENSHOT_DIR) / (screen + "-" + c.size + "-" + c.lang + ".png");
        fs::remove(png);
        screenshot::prepareEnvironment(
            (fs::path(SCREENSHOT_DIR) / ("writable-" + screen + c.size + c.lang)).string(),
            DP_BUILD_RESOURCES);
        setenv("DP_SETTING_PAGES_BASEURL", sServer->baseUrl().c_str(), 1);
        EXPECT_EQ(screenshot::runGame(
                      sXvfbRun, {"--show", screen, "--screenshot", png.string(), "--after", "1",
                                 "--virtual-time", "--size", c.size, "--lang", c.lang}),
                  0)
            << screen;
        unsetenv("DP_SETTING_PAGES_BASEURL");
        auto picture = std::make_unique<Picture>(png.string());
        EXPECT_TRUE(picture->isLoaded()) << png;
        return picture->isLoaded() ? std::move(picture) : nullptr;
    }
    static bool tall(const Picture& p) { return p.designHeight() > 500; }

    // The page in the web view's frame (`top` points below the design's top, `height` tall):
    // mostly the page's cream, with the orange of its section titles and dark lines of text.
    static void expectPage(const Picture& shot, float top, float height) {
#ifdef DP_WEBVIEW_PROGRAM
        const Vec2 centre(160, shot.designHeight() - top - height / 2);
        const float halfH = height / 2 - 4;
        EXPECT_GE(shot.share(centre, 150, halfH,
                             [](const Color3B& c, Vec2) { return colourDistance(c, PAGE) < 10; }),
                  0.5f)
            << "no page at " << describe(shot.at(centre));
        EXPECT_GE(shot.share(centre, 150, halfH,
                             [](const Color3B& c, Vec2) { return colourDistance(c, HEADER) < 24; }),
                  0.02f)
            << "no section title in the page";
        EXPECT_GE(shot.share(centre, 150, halfH,
                             [](const Color3B& c, Vec2) { return c.r < 140 && c.g < 140; }),
                  0.01f)
            << "no text in the page";
#else
        (void)shot;
        (void)top;
        (void)height;
#endif
    }

    static std::string sXvfbRun;
    static std::unique_ptr<ServerProcess> sServer;
};
std::string HelpScreenshotTest::sXvfbRun;
std::unique_ptr<ServerProcess> HelpScreenshotTest::sServer;

#define NEED_DISPLAY_AND_SERVER()                                                          \
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display"; \
    ASSERT_TRUE(sServer) << "no reference server"

TEST_P(HelpScreenshotTest, HelpShowsItsHeaderAndThePageOverTheFrame) {
    NEED_DISPLAY_AND_SERVER();
    auto shot = shoot("help");
    ASSERT_TRUE(shot);
    const bool t = tall(*shot);
    const float header = t ? 88 : 44;
    const float top = shot->designHeight();
    // The orange header with the title's white letters and the close button on its right.
    EXPECT_GE(shot->share({100, top - header / 2}, 60, header / 2 - 4,
                          [](const Color3B& c, Vec2) { return colourDistance(c, HEADER) < 12; }),
              0.5f)
        << "no header at " << describe(shot->at({100, top - header / 2}));
    EXPECT_GE(
        shot->share({160, top - header / 2}, 60, 10,
                    [](const Color3B& c, Vec2) { return c.r > 235 && c.g > 235 && c.b > 235; }),
        0.05f)
        << "no title on the header";
    EXPECT_GT(colourDistance(shot->at({294, top - header / 2}), HEADER), 40) << "no close button";
    expectPage(*shot, header + 3, 380);
}

TEST_P(HelpScreenshotTest, InfoShowsItsButtonsAndThePageOverTheFrame) {
    NEED_DISPLAY_AND_SERVER();
    auto shot = shoot("info");
    ASSERT_TRUE(shot);
    const bool t = tall(*shot);
    const float header = t ? 88 : 44;
    const float top = shot->designHeight();
    EXPECT_GE(shot->share({100, top - header / 2}, 60, header / 2 - 4,
                          [](const Color3B& c, Vec2) { return colourDistance(c, HEADER) < 12; }),
              0.5f)
        << "no header at " << describe(shot->at({100, top - header / 2}));
    // The store, web-site and review buttons above the banner: orange, blue, pink.
    auto orange = [](const Color3B& c, Vec2) { return c.r > 200 && c.g > 90 && c.b < 110; };
    auto blue = [](const Color3B& c, Vec2) { return c.b > 170 && c.r < 140; };
    auto pink = [](const Color3B& c, Vec2) { return c.r > 200 && c.b > 120 && c.g < 150; };
    EXPECT_GE(shot->share({56, 76}, 36, 8, orange), 0.5f) << describe(shot->at({56, 76}));
    EXPECT_GE(shot->share({160, 76}, 36, 8, blue), 0.5f) << describe(shot->at({160, 76}));
    EXPECT_GE(shot->share({264, 76}, 36, 8, pink), 0.5f) << describe(shot->at({264, 76}));
    expectPage(*shot, header + 55, 282);
}

INSTANTIATE_TEST_SUITE_P(DesignsAndLanguages, HelpScreenshotTest,
                         ::testing::Values(HelpCase{"320x480", "ja"}, HelpCase{"320x480", "en"},
                                           HelpCase{"640x1136", "ja"}, HelpCase{"640x1136", "en"}),
                         [](const auto& info) {
                             return std::string(info.param.size) + "_" + info.param.lang;
                         });

}  // namespace
