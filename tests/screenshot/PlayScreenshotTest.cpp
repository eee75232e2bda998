// The play screen of the tutorial under a virtual display, at both designs and both resolutions:
// before the start (the well still empty), during the start banner and after the start sequence.
// The pieces, the cat, the banner and the score are looked for where the layout puts them, by
// colour (never by comparing whole images). The PNGs stay in the build folder for a person.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/screenshot/ScreenshotSupport.h"

namespace fs = std::filesystem;
using engine::Color3B;
using engine::Vec2;
using screenshot::colourDistance;
using screenshot::describe;
using screenshot::Picture;

namespace {

// The box colours of the twelve piece types (the art's dominant colour of each).
constexpr std::array<Color3B, 12> PIECE_BOXES = {{{0xE8, 0x41, 0x3C},
                                                  {0xFF, 0x9A, 0x1F},
                                                  {0xFF, 0xD9, 0x3B},
                                                  {0x5C, 0xC9, 0x36},
                                                  {0x1F, 0xBF, 0xA5},
                                                  {0x3F, 0xA9, 0xF5},
                                                  {0x47, 0x62, 0xE8},
                                                  {0x9B, 0x51, 0xE0},
                                                  {0xFF, 0x6F, 0xB5},
                                                  {0xA9, 0x71, 0x3F},
                                                  {0xE6, 0xEA, 0xF0},
                                                  {0x4A, 0x4A, 0x5C}}};
// Shading and outlines move the art's colours this far at most in the parts sampled.
constexpr int PIECE_TOLERANCE = 40;

// The layout file as the game reads it, with the design's positions.
class Layout {
  public:
    Layout(const fs::path& file, float designHeight) : mDesignHeight(designHeight) {
        std::ifstream in(file);
        mRoot = nlohmann::json::parse(in, nullptr, false);
    }
    bool isLoaded() const { return mRoot.is_object(); }

    // The design position of the member `name` (its parent is the screen).
    std::optional<Vec2> position(const std::string& name) const {
        const nlohmann::json* node = find(mRoot, name);
        if (!node) return std::nullopt;
        const char* key =
            mDesignHeight < 568 && node->contains("position480") ? "position480" : "position";
        const auto& p = (*node)[key];
        Vec2 point(p[0].get<float>(), p[1].get<float>());
        const std::string relative = node->value("relative", "");
        if (relative == "topLeft") point.y = mDesignHeight - point.y;
        if (relative == "topRight") point = {320 - point.x, mDesignHeight - point.y};
        if (relative == "percent") point = {point.x * 320, point.y * mDesignHeight};
        return point;
    }
    std::optional<engine::Size> size(const std::string& name) const {
        const nlohmann::json* node = find(mRoot, name);
        if (!node || !node->contains("size")) return std::nullopt;
        return engine::Size((*node)["size"][0].get<float>(), (*node)["size"][1].get<float>());
    }

  private:
    static const nlohmann::json* find(const nlohmann::json& node, const std::string& name) {
        if (!node.is_object()) return nullptr;
        if (node.value("name", "") == name) return &node;
        if (auto it = node.find("children"); it != node.end() && it->is_array()) {
            for (const auto& child : *it) {
                if (const nlohmann::json* found = find(child, name)) return found;
            }
        }
        return nullptr;
    }

    nlohmann::json mRoot;
    float mDesignHeight;
};

// The piece colour covering most of the box, and how much of it.
std::pair<int, float> dominantPiece(const Picture& picture, Vec2 center, float halfW, float halfH) {
    int best = -1;
    float bestShare = 0;
    for (int type = 0; type < static_cast<int>(PIECE_BOXES.size()); ++type) {
        const float share = picture.share(center, halfW, halfH, [type](const Color3B& c, Vec2) {
            return colourDistance(c, PIECE_BOXES[type]) <= PIECE_TOLERANCE;
        });
        if (share > bestShare) {
            best = type;
            bestShare = share;
        }
    }
    return {best, bestShare};
}

// The cat is ginger; the sky and the clouds behind it are not.
bool isGinger(const Color3B& c) {
    return c.r > 200 && c.g > 100 && c.g < 200 && c.b < 130;
}

struct PlayCase {
    const char* size;
    const char* lang;
};

class PlayScreenshotTest : public ::testing::TestWithParam<PlayCase> {
  protected:
    static void SetUpTestSuite() { sXvfbRun = screenshot::findOnPath("xvfb-run"); }

    // Runs the tutorial for `after` seconds of virtual time and loads the shot.
    std::unique_ptr<Picture> shoot(const std::string& name, const char* after) {
        const PlayCase& c = GetParam();
        const fs::path png = fs::path(SCREENSHOT_DIR) /
                             ("play-" + std::string(c.size) + "-" + c.lang + "-" + name + ".png");
        fs::remove(png);
        // Each run starts fresh: no saved game, no store from the run before.
        screenshot::prepareEnvironment(
            (fs::path(SCREENSHOT_DIR) / ("writable-" + std::string(c.size) + c.lang)).string(),
            DP_BUILD_RESOURCES);
        const int status = screenshot::runGame(
            sXvfbRun, {"--mode", "tutorial", "--screenshot", png.string(), "--after", after,
                       "--virtual-time", "--size", c.size, "--lang", c.lang});
        EXPECT_EQ(status, 0) << name;
        auto picture = std::make_unique<Picture>(png.string());
        EXPECT_TRUE(picture->isLoaded()) << png;
        if (!picture->isLoaded()) return nullptr;
        const std::string size = c.size;
        EXPECT_EQ(picture->width(), std::stoi(size.substr(0, size.find('x'))));
        EXPECT_EQ(picture->height(), std::stoi(size.substr(size.find('x') + 1)));
        return picture;
    }

    static std::string sXvfbRun;
};
std::string PlayScreenshotTest::sXvfbRun;

TEST_P(PlayScreenshotTest, StartSequenceShowsTheBoardCatBannerAndScore) {
    if (sXvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed: no virtual display to run in";
    // The first frame (pieces still below the screen), the banner (shown from 0.05 s, or 0.55 s
    // after a start delay, for at least 0.65 s) and the board after the pieces have risen.
    auto before = shoot("before", "0");
    auto banner = shoot("banner", "0.65");
    auto after = shoot("after", "3.5");
    ASSERT_TRUE(before && banner && after);
    const float designHeight = after->designHeight();
    EXPECT_EQ(designHeight, std::string(GetParam().size).find("568") != std::string::npos ||
                                    std::string(GetParam().size).find("1136") != std::string::npos
                                ? 568
                                : 480);
    const Layout layout(fs::path(DP_BUILD_RESOURCES) / "Published-iOS" / "PlayDropPiece.json",
                        designHeight);
    ASSERT_TRUE(layout.isLoaded());

    // The tutorial starts with two full rows at the bottom of the well; the bottom row's centre
    // is half a cell below the play area's box, the next one half a cell above it. The box of a
    // piece is the lower half of its cell.
    const std::string areaName = designHeight < 568 ? "playArea35" : "playArea";
    const auto area = layout.position(areaName);
    const auto areaSize = layout.size(areaName);
    ASSERT_TRUE(area && areaSize);
    const float cell = areaSize->width / 8;
    const float half = cell * 0.08f;
    int piecesSeen = 0;
    std::string missing;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 8; ++col) {
            const Vec2 centre(area->x + cell * (col + 0.5f), area->y + cell * (row - 0.5f));
            const Vec2 box = centre - Vec2(cell * 0.3f, cell * 0.3f);
            const auto [type, share] = dominantPiece(*after, box, half, half);
            if (share < 0.5f) {
                missing += " row " + std::to_string(row) + " column " + std::to_string(col) + " " +
                           describe(after->at(box)) + ";";
                continue;
            }
            ++piecesSeen;
            EXPECT_LT(before->share(box, half, half,
                                    [type = type](const Color3B& c, Vec2) {
                                        return colourDistance(c, PIECE_BOXES[type]) <=
                                               PIECE_TOLERANCE;
                                    }),
                      0.2f)
                << "the well is not empty before the start: row " << row << " column " << col;
        }
    }
    // The tutorial's pointer covers up to two of the sixteen boxes.
    EXPECT_GE(piecesSeen, 14) << "no piece colour at" << missing;

    // The cat holds the shooter's piece at its place above the well.
    const auto chara = layout.position("chara");
    ASSERT_TRUE(chara);
    EXPECT_GE(after->share(*chara + Vec2(0, 12), 14, 10,
                           [](const Color3B& c, Vec2) { return isGinger(c); }),
              0.3f)
        << "no cat at " << chara->x << "," << chara->y;

    // The banner: a wide bright band across the screen while it shows, gone afterwards.
    const auto telop = layout.position("telop");
    ASSERT_TRUE(telop);
    auto changed = [&](const Picture& shot) {
        return shot.share(*telop, 110, 16, [&](const Color3B& c, Vec2 p) {
            return colourDistance(c, before->at(p)) > 60;
        });
    };
    EXPECT_GE(changed(*banner), 0.6f) << "no banner at " << telop->x << "," << telop->y;
    // Well outside the banner nothing has moved yet.
    EXPECT_LE(banner->share(
                  *telop - Vec2(0, 70), 110, 6,
                  [&](const Color3B& c, Vec2 p) { return colourDistance(c, before->at(p)) > 60; }),
              0.1f);
    auto bannerOrange = [](const Color3B& c, Vec2) {
        return c.r > 220 && c.g > 90 && c.g < 200 && c.b < 90;
    };
    EXPECT_GE(banner->share(*telop, 110, 16, bannerOrange), 0.3f);
    EXPECT_LE(after->share(*telop, 110, 16, bannerOrange), 0.05f) << "the banner stayed";

    // The score, 0 at the start, in digits over the top bar.
    const auto score = layout.position("scoreParent");
    ASSERT_TRUE(score);
    EXPECT_GE(
        after->share(*score, 8, 9, [](const Color3B& c, Vec2) { return c.r > 200 && c.b < 110; }),
        0.15f)
        << "no score digits at " << score->x << "," << score->y;
}

INSTANTIATE_TEST_SUITE_P(DesignsAndResolutions, PlayScreenshotTest,
                         ::testing::Values(PlayCase{"320x480", "en"}, PlayCase{"640x960", "ja"},
                                           PlayCase{"320x568", "ja"}, PlayCase{"640x1136", "en"}),
                         [](const auto& info) {
                             return std::string(info.param.size) + "_" + info.param.lang;
                         });

}  // namespace
