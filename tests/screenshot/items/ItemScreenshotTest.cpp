// The item bar and the life, present and nickname popups as a player sees them, in both
// languages and both designs: the darkened screen, the cream panel, the title ribbon and the
// buttons where the layouts put them, and the item bar's pieces and badges under the well. The
// PNGs stay in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "tests/screenshot/ScreenshotSupport.h"

using engine::Color3B;
using engine::Vec2;
using screenshot::Picture;
using screenshot::shareOf;

namespace {

using Case = screenshot::ProgramShot;

class ItemScreenshotTest : public screenshot::DisplayTest<Case> {
  protected:
    std::unique_ptr<Picture> shoot() {
        return screenshot::shootProgram(sXvfbRun, {SCREENSHOT_DIR, DP_BUILD_RESOURCES}, "item",
                                        GetParam());
    }
};

constexpr Color3B CREAM{0xFF, 0xF8, 0xEC};

TEST_P(ItemScreenshotTest, ThePartsAreWhereThePlayerLooksForThem) {
    SKIP_WITHOUT_DISPLAY();
    auto picture = shoot();
    ASSERT_TRUE(picture);
    const std::string shot = GetParam().shot;
    const float h = picture->designHeight();
    if (shot == "itembar") {
        // Three item buttons under the well (the fourth kind is not offered in this stage), each
        // with its red count badge: three badges' worth of red along the bottom, none at the left.
        auto red = [](const Color3B& c, Vec2) { return c.r > 200 && c.g < 90 && c.b < 120; };
        const float badges = picture->share(Vec2(190, 26), 130, 24, red);
        EXPECT_GT(badges, 0.02f) << "no count badges under the well";
        EXPECT_LT(picture->share(Vec2(40, 26), 40, 24, red), 0.002f) << "a fourth item is shown";
        // Nothing of the bar reaches into the well above it.
        EXPECT_LT(picture->share(Vec2(190, 80), 130, 8, red), 0.002f)
            << "the bar overlaps the well";
        return;
    }
    const Vec2 centre(160, h / 2 + (h < 568 ? 4 : 0));
    EXPECT_LT(picture->at(Vec2(6, 6)).r, 140) << "the screen behind is not darkened";
    EXPECT_GT(shareOf(*picture, centre + Vec2(-130, 0), 3, 10, CREAM, 14), 0.7f) << "panel";
    EXPECT_GT(picture->countBright(centre + Vec2(0, 0), 100, 100, 235), 50) << "bright parts";
}

INSTANTIATE_TEST_SUITE_P(
    ItemBarAndPopups, ItemScreenshotTest,
    ::testing::Values(Case{"itembar", "en", "640x1136"}, Case{"itembar", "ja", "640x960"},
                      Case{"dailybonus", "en", "640x1136"}, Case{"dailybonus", "ja", "640x960"},
                      Case{"gotlife", "en", "640x960"}, Case{"gotlife", "ja", "640x1136"},
                      Case{"gotpresent", "en", "640x1136"}, Case{"gotpresent", "ja", "640x960"},
                      Case{"nolife", "en", "640x960"}, Case{"nolife", "ja", "640x1136"},
                      Case{"lostlife", "en", "640x1136"}, Case{"lostlife", "ja", "640x960"},
                      Case{"nickname", "en", "640x960"}, Case{"nickname", "ja", "640x1136"}),
    screenshot::programShotName);

}  // namespace
