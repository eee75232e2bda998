// The pieces must be told apart by colour AND by shape, so that colour-blind players can play:
// read from the built hd sheet, every ordinary piece has its own colour, and no two pieces (nor
// a piece and a special piece) look alike in grey.
#include <array>
#include <cmath>
#include <map>

#include "engine/base/Log.h"
#include "tests/unit/art/ArtTestSupport.h"
#include "tools/artc/SvgRasterizer.h"

namespace {

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<float> grey;                   // composited over white, 0..1
    std::array<double, 3> boxColour{0, 0, 0};  // mean colour of the box front
};

class PieceArtTest : public arttest::BuiltArtTest {
  protected:
    Picture cut(const std::string& name) {
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        Picture p;
        p.name = name;
        if (!frame || !frame->getTexture() || !frame->getTexture()->hasPixels()) return p;
        const engine::Texture2D* texture = frame->getTexture();
        const engine::Rect r = frame->getRectInPixels();
        p.width = static_cast<int>(r.size.width);
        p.height = static_cast<int>(r.size.height);
        const std::vector<uint8_t>& px = texture->getPixels();
        const int stride = texture->getPixelsWide() * 4;
        int counted = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = &px[(static_cast<int>(r.origin.y) + y) * stride +
                                       (static_cast<int>(r.origin.x) + x) * 4];
                const float a = c[3] / 255.f;
                const float lum = (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]) / 255.f;
                p.grey.push_back(lum * a + (1 - a));
                // The box front beside its mark (x 22..29 and 51..58, y 47..62 of 80).
                const float u = x * 80.f / p.width, v = y * 80.f / p.height;
                const bool besideMark = (u >= 22 && u < 29) || (u >= 51 && u < 58);
                if (besideMark && v >= 47 && v < 62 && c[3] == 255) {
                    for (int k = 0; k < 3; ++k) p.boxColour[k] += c[k];
                    ++counted;
                }
            }
        }
        for (double& k : p.boxColour) k /= std::max(counted, 1);
        return p;
    }

    std::vector<Picture> load(const std::vector<std::string>& names) {
        useResolution(arttest::RESOLUTIONS[1]);
        EXPECT_TRUE(
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("playScene.plist"));
        std::vector<Picture> pictures;
        for (const std::string& n : names) {
            pictures.push_back(cut(n));
            EXPECT_FALSE(pictures.back().grey.empty()) << n << " has no pixels";
        }
        return pictures;
    }
};

// A grey picture straight from the rasteriser (cairo keeps premultiplied ARGB).
Picture fromSurface(cairo_surface_t* surface) {
    Picture p;
    p.width = cairo_image_surface_get_width(surface);
    p.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const float a = (argb >> 24) / 255.f;
            const float r = ((argb >> 16) & 255) / 255.f, g = ((argb >> 8) & 255) / 255.f,
                        b = (argb & 255) / 255.f;
            p.grey.push_back(0.299f * r + 0.587f * g + 0.114f * b + (1 - a));
        }
    }
    return p;
}

std::vector<std::string> ordinaryPieces() {
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i) names.push_back(engine::formatString("block20_%02d", i));
    return names;
}

// Where the drawing has lines: pixels whose grey changes sharply. A fill colour moves grey
// levels but keeps the lines, so two pieces that differ only in colour share nearly all of them.
std::vector<bool> lines(const Picture& p) {
    std::vector<bool> edge(p.grey.size(), false);
    auto at = [&](int x, int y) { return p.grey[y * p.width + x]; };
    for (int y = 1; y + 1 < p.height; ++y) {
        for (int x = 1; x + 1 < p.width; ++x) {
            const float gx = at(x + 1, y) - at(x - 1, y);
            const float gy = at(x, y + 1) - at(x, y - 1);
            edge[y * p.width + x] = gx * gx + gy * gy > 0.15f * 0.15f;
        }
    }
    return edge;
}

// Recolouring a piece moves about 5% of its lines (anti-aliased edges); changing only its box
// mark moves about 16%.
constexpr double SAME_DRAWING = 0.08;
constexpr double OTHER_DRAWING = 0.12;

// Share of the two drawings' lines that only one of them has (0 = the same lines).
double lineDifference(const Picture& a, const Picture& b) {
    std::vector<bool> la = lines(a), lb = lines(b);
    size_t either = 0, onlyOne = 0;
    for (size_t i = 0; i < la.size(); ++i) {
        either += la[i] || lb[i];
        onlyOne += la[i] != lb[i];
    }
    return either ? static_cast<double>(onlyOne) / either : 0;
}

TEST_F(PieceArtTest, EveryOrdinaryPieceHasItsOwnColour) {
    std::vector<Picture> pieces = load(ordinaryPieces());
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            double d = 0;
            for (int k = 0; k < 3; ++k) {
                d += std::pow(pieces[i].boxColour[k] - pieces[j].boxColour[k], 2);
            }
            EXPECT_GT(std::sqrt(d), 60)
                << pieces[i].name << " and " << pieces[j].name << " are too close in colour";
        }
    }
}

// The measure itself: the same drawing in other colours must count as alike, or the test
// below could pass pieces that differ only in colour.
TEST_F(PieceArtTest, LineDifferenceIgnoresColourAlone) {
    artc::SvgTemplate svgTemplate(arttest::sourceDir() + "/resources/art");
    std::map<std::string, std::string> red = {
        {"BOX", "#E8413C"}, {"BOX_LINE", "#8E1B18"}, {"BOX_LIGHT", "#F57A75"},
        {"FUR", "#FFFFFF"}, {"FUR_LINE", "#6B5A5E"}, {"INK", "#3A2E3C"},
        {"FACE", "dots"},   {"MARK", "heart"},       {"MARK_FILL", "#FFFFFF"}};
    std::map<std::string, std::string> blue = red;
    blue["BOX"] = "#3FA9F5";
    blue["BOX_LINE"] = "#135E96";
    blue["BOX_LIGHT"] = "#8CCBFA";
    std::map<std::string, std::string> otherMark = red;
    otherMark["MARK"] = "triangle";
    std::vector<Picture> pictures;
    for (const auto* params : {&red, &blue, &otherMark}) {
        std::string svg, error;
        ASSERT_TRUE(svgTemplate.expand("pieces/piece.svg", *params, svg, error)) << error;
        artc::Surface surface = artc::SvgRasterizer::render(svg, 160, 160, error);
        ASSERT_TRUE(surface) << error;
        pictures.push_back(fromSurface(surface.get()));
    }
    EXPECT_LT(lineDifference(pictures[0], pictures[1]), SAME_DRAWING);
    EXPECT_GT(lineDifference(pictures[0], pictures[2]), OTHER_DRAWING);
}

TEST_F(PieceArtTest, NoTwoPiecesLookAlikeInGrey) {
    std::vector<std::string> names = ordinaryPieces();
    for (const char* special :
         {"block_sp_colorchange", "block_sp_line_horizontal", "block_sp_line_vertical",
          "block_sp_bomb1", "block_sp_bomb2", "block_sp_colorbomb"}) {
        names.push_back(special);
    }
    std::vector<Picture> pictures = load(names);
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            ASSERT_EQ(pictures[i].grey.size(), pictures[j].grey.size());
            // Colour alone does not count: the drawings themselves must differ.
            EXPECT_GT(lineDifference(pictures[i], pictures[j]), OTHER_DRAWING)
                << pictures[i].name << " and " << pictures[j].name << " look alike in grey";
        }
    }
}

}  // namespace
