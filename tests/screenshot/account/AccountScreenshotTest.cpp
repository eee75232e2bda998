// The account's popups and the life panel as a player sees them, in both languages and both
// designs at the phones' resolution: the panel, the title ribbon, the picture, the text, the OK
// and close buttons and the hearts are looked for by colour where the layouts put them. The PNGs
// stay in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "tests/screenshot/ScreenshotSupport.h"

using engine::Color3B;
using engine::Vec2;
using screenshot::Picture;
using screenshot::shareOf;

namespace {

using Case = screenshot::ProgramShot;

class AccountScreenshotTest : public screenshot::DisplayTest<Case> {
  protected:
    std::unique_ptr<Picture> shoot() {
        return screenshot::shootProgram(sXvfbRun, {SCREENSHOT_DIR, DP_BUILD_RESOURCES}, "account",
                                        GetParam());
    }
};

constexpr Color3B CREAM{0xFF, 0xF8, 0xEC};
constexpr Color3B GREEN{0x4D, 0xB3, 0x1E};
constexpr Color3B RED{0xE8, 0x41, 0x3C};
constexpr Color3B PINK{0xFF, 0x9D, 0xB8};
constexpr Color3B TEXT{0x5A, 0x3A, 0x3A};
constexpr Color3B HEART{0xFF, 0x4D, 0x6A};
constexpr Color3B HEART_OFF{0xD5, 0xD9, 0xE0};

TEST_P(AccountScreenshotTest, ThePartsAreWhereThePlayerLooksForThem) {
    SKIP_WITHOUT_DISPLAY();
    auto picture = shoot();
    ASSERT_TRUE(picture);
    const std::string shot = GetParam().shot;
    const float h = picture->designHeight();

    if (shot == "lives") {
        // The panel's centre is 40 points under the top; hearts at 20, 43, 66 ... from its left.
        const float y = h - 40 + 1;
        const float left = 160 - 88;
        for (int i = 0; i < 5; ++i) {
            const Vec2 heart(left + 20 + 23 * i, y);
            const Color3B want = i < 3 ? HEART : HEART_OFF;
            EXPECT_GT(shareOf(*picture, heart, 5, 4, want, 40), 0.4f) << "heart " << i;
        }
        // The countdown "13:05" in the panel's pink, to the right of the hearts.
        EXPECT_GT(shareOf(*picture, Vec2(left + 147, y - 1), 22, 7, Color3B{0xB3, 0x54, 0x6E}, 50),
                  0.05f)
            << "no countdown text";
        return;
    }

    const Vec2 centre(160, h / 2 + (h < 568 ? 4 : 0));
    // The panel: cream inside, the screen behind darkened.
    EXPECT_GT(shareOf(*picture, centre + Vec2(-126, -100), 4, 20, CREAM, 12), 0.8f) << "panel";
    EXPECT_LT(picture->at(Vec2(6, 6)).r, 140) << "the screen behind is not darkened";
    // OK in green at the bottom of the panel, its word in white on it.
    EXPECT_GT(shareOf(*picture, centre + Vec2(-50, -140), 10, 10, GREEN, 60), 0.4f) << "OK button";
    EXPECT_GT(picture->countBright(centre + Vec2(0, -138), 14, 8, 235), 10) << "OK label";
    // The text under (or in place of) the picture.
    const Vec2 text = shot == "welcome" ? centre + Vec2(0, 10) : centre + Vec2(0, -42);
    EXPECT_GT(shareOf(*picture, text, 120, 40, TEXT, 60), 0.01f) << "message text";

    const bool titled = shot != "update";
    // The title ribbon and its white words; the close button at the top right.
    EXPECT_EQ(shareOf(*picture, centre + Vec2(-96, 172), 6, 8, PINK, 40) > 0.4f, titled)
        << "title ribbon";
    if (titled) {
        EXPECT_GT(picture->countBright(centre + Vec2(0, 172), 60, 9, 235), 20) << "title text";
    }
    EXPECT_EQ(shareOf(*picture, centre + Vec2(128, 176), 10, 10, RED, 60) > 0.3f, titled)
        << "close button";
    if (shot == "news") {
        // The operator's picture: its warm yellow card, the gift's red box.
        EXPECT_GT(shareOf(*picture, centre + Vec2(-100, 40), 8, 6, Color3B{0xFF, 0xF1, 0xC9}, 20),
                  0.6f)
            << "picture";
        EXPECT_GT(shareOf(*picture, centre + Vec2(21, 55), 5, 8, RED, 40), 0.5f) << "gift";
    }
    if (shot == "update") {
        EXPECT_GT(shareOf(*picture, centre + Vec2(-60, 74), 6, 6, Color3B{0xDF, 0xF4, 0xFF}, 20),
                  0.6f)
            << "update picture";
    }
}

INSTANTIATE_TEST_SUITE_P(
    PopupsAndPanel, AccountScreenshotTest,
    ::testing::Values(Case{"welcome", "en", "640x1136"}, Case{"welcome", "ja", "640x960"},
                      Case{"news", "en", "640x960"}, Case{"news", "ja", "640x1136"},
                      Case{"update", "en", "640x1136"}, Case{"update", "ja", "640x960"},
                      Case{"lives", "en", "640x960"}, Case{"lives", "ja", "640x1136"},
                      Case{"welcome", "ja", "640x1136"}, Case{"news", "en", "640x1136"}),
    screenshot::programShotName);

}  // namespace
