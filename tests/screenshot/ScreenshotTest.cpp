// The desktop game under a virtual display: screenshots of the renderer check scene (the hidden
// --check-scene) at three window sizes (one with borders), checked where its known colours must be.
// The PNGs stay in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/desktop/app/RendererCheckScene.h"
#include "tests/screenshot/ScreenshotSupport.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;
using screenshot::near;
using screenshot::Picture;

namespace {

class ScreenshotTest : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() { sXvfbRun = screenshot::findOnPath("xvfb-run"); }
    static fs::path outputDir() { return fs::path(SCREENSHOT_DIR); }
    static std::string sXvfbRun;
};
std::string ScreenshotTest::sXvfbRun;

TEST_P(ScreenshotTest, CheckSceneShowsItsColoursInPlace) {
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display to run in";
    const std::string size = GetParam();
    // A folder of its own: the sizes run side by side in separate processes.
    screenshot::prepareEnvironment((outputDir() / ("writable-check-" + size)).string(),
                                   DP_RESOURCE_ROOT);
    const fs::path png = outputDir() / ("check-" + size + ".png");
    fs::remove(png);
    ASSERT_EQ(
        screenshot::runGame(sXvfbRun, {"--check-scene", "--screenshot", png.string(), "--after",
                                       "1", "--virtual-time", "--size", size, "--lang", "en"}),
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

}  // namespace
