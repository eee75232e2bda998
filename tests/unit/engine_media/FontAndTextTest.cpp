// Font resolution through fontconfig and text layout with real metrics, headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "MediaTestSupport.h"
#include "engine/media/FontLibrary.h"
#include "engine/media/TextRenderer.h"

using engine::FontFace;
using engine::FontLibrary;
using engine::Size;
using engine::TextHAlignment;
using engine::TextImage;
using engine::TextRenderer;
using engine::TextStyle;
using engine::TextVAlignment;

namespace mediatest {
namespace {

// Drops the folders, so a directory that happens to contain "CJK" cannot satisfy the checks on the
// font file.
std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename();
}

TEST(FontLibraryTest, ResolvesTheGamesSystemFontNames) {
    struct Case {
        const char* name;
        bool cjk;
        bool bold;
    };
    // The last name matches no font on purpose: an unknown name must still resolve to an existing
    // file, here neither bold nor CJK.
    for (const Case& c :
         {Case{"GillSans-Bold", false, true}, Case{"HiraKakuProN-W3", true, false},
          Case{"HiraKakuProN-W6", true, true}, Case{"NoSuchFont-Regular", false, false}}) {
        SCOPED_TRACE(c.name);
        FontFace face = FontLibrary::getInstance()->resolve(c.name);
        ASSERT_FALSE(face.path.empty());
        EXPECT_TRUE(std::filesystem::exists(face.path)) << face.path;
        EXPECT_EQ(fileName(face.path).find("CJK") != std::string::npos, c.cjk) << face.path;
        EXPECT_EQ(face.bold, c.bold) << face.path;
        // Asking twice must give the same face, or text measured with one face could be drawn with
        // another.
        EXPECT_EQ(FontLibrary::getInstance()->resolve(c.name), face);
    }
    // The two weights have to come from different files, so bold is a real face and not the
    // regular one with a flag set.
    EXPECT_NE(FontLibrary::getInstance()->resolve("HiraKakuProN-W3").path,
              FontLibrary::getInstance()->resolve("HiraKakuProN-W6").path);
}

TextStyle style(float fontSize = 20) {
    TextStyle s;
    s.fontName = "GillSans-Bold";
    s.fontSize = fontSize;
    return s;
}

// Leftmost and topmost columns/rows with any visible pixel; -1 when the image is blank.
int firstOpaqueColumn(const TextImage& image) {
    for (int x = 0; x < image.pixelWidth; ++x) {
        for (int y = 0; y < image.pixelHeight; ++y) {
            if (image.rgba[(static_cast<size_t>(y) * image.pixelWidth + x) * 4 + 3] > 0) return x;
        }
    }
    return -1;
}

// Starts at byte 3, the first alpha, and steps by 4; the comparison adds 1 for each pixel that is
// not fully transparent.
int opaquePixels(const TextImage& image) {
    int count = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4) count += image.rgba[i] > 0;
    return count;
}

TEST(TextRendererTest, SizeFollowsLinesWidthAndFontSize) {
    TextRenderer* text = TextRenderer::getInstance();
    Size one = text->measure("Score", style());
    EXPECT_GT(one.width, 0);
    EXPECT_GT(one.height, 0);
    Size two = text->measure("Score\nScore", style());
    // The factor 1.5 leaves room for line spacing that differs between fonts, while still failing
    // if the second line adds little or nothing.
    EXPECT_GT(two.height, one.height * 1.5f);
    EXPECT_FLOAT_EQ(two.width, one.width);
    EXPECT_GT(text->measure("Score Score", style()).width, one.width);
    EXPECT_GT(text->measure("Score", style(40)).height, one.height * 1.5f);
    // Empty text has no height either, not even that of one blank line.
    EXPECT_EQ(text->measure("", style()), Size::ZERO);

    TextStyle spaced = style();
    spaced.lineHeight = 50;
    // Subtracting the one-line height cancels the first line, leaving the distance from one line
    // to the next, which lineHeight sets to exactly 50.
    EXPECT_FLOAT_EQ(text->measure("a\nb", spaced).height - text->measure("a", spaced).height, 50);
}

TEST(TextRendererTest, WrapsToTheBoxWidth) {
    TextRenderer* text = TextRenderer::getInstance();
    TextStyle boxed = style();
    float word = text->measure("bubble", boxed).width;
    // One and a half words fit one word per line but never two, so three words need three lines. A
    // height of 0 does not limit the number of lines.
    boxed.dimensions = Size(word * 1.5f, 0);
    auto layout = text->layout("bubble bubble bubble", boxed);
    ASSERT_EQ(layout.lines.size(), 3u);
    for (const auto& line : layout.lines) {
        // The space at which a line breaks belongs to neither line, so the text is the bare word.
        EXPECT_EQ(line.text, "bubble");
        EXPECT_LE(line.rect.size.width, boxed.dimensions.width);
    }
    // With a box set, the layout is as wide as the box and not as its longest line.
    EXPECT_FLOAT_EQ(layout.size.width, boxed.dimensions.width);

    // A word longer than the box is cut rather than overflowing.
    boxed.dimensions = Size(word / 2, 0);
    layout = text->layout("bubble", boxed);
    EXPECT_GE(layout.lines.size(), 2u);
    for (const auto& line : layout.lines) EXPECT_LE(line.rect.size.width, word / 2 + 0.01f);

    // Japanese has no spaces: it breaks between characters.
    TextStyle ja = style();
    ja.fontName = "HiraKakuProN-W3";
    float glyph = text->measure("ぷ", ja).width;
    // Room for three and a half full-width glyphs holds three per line, so the eight characters
    // split into 3, 3 and 2.
    ja.dimensions = Size(glyph * 3.5f, 0);
    EXPECT_EQ(text->layout("ぷよぷよぷよぷよ", ja).lines.size(), 3u);
}

TEST(TextRendererTest, AlignsLinesInsideTheBox) {
    TextRenderer* text = TextRenderer::getInstance();
    // Measured without a box, this gives the free space that the expected positions below are
    // computed from.
    Size natural = text->measure("Hi", style());
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        // The expected top left corner of the line, with y growing downwards: TOP gives 0 and
        // BOTTOM gives the box height less the text height.
        float x, y;
    };
    const float w = 200, h = 100;
    for (const Case& c : {Case{TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
                          Case{TextHAlignment::CENTER, TextVAlignment::CENTER,
                               (w - natural.width) / 2, (h - natural.height) / 2},
                          Case{TextHAlignment::RIGHT, TextVAlignment::BOTTOM, w - natural.width,
                               h - natural.height}}) {
        SCOPED_TRACE(static_cast<int>(c.h));
        TextStyle boxed = style();
        boxed.dimensions = Size(w, h);
        boxed.hAlignment = c.h;
        boxed.vAlignment = c.v;
        auto layout = text->layout("Hi", boxed);
        EXPECT_EQ(layout.size, Size(w, h));
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_NEAR(layout.lines[0].rect.origin.x, c.x, 1.0f);
        EXPECT_NEAR(layout.lines[0].rect.origin.y, c.y, 1.0f);

        // The pixels follow the layout.
        TextImage image;
        ASSERT_TRUE(text->render("Hi", boxed, image));
        int left = firstOpaqueColumn(image);
        // The first inked column may lie a little right of the line's start because glyphs have
        // side bearings, but it must not lie before it, nor beyond the middle of the text.
        EXPECT_GE(left, static_cast<int>(c.x));
        EXPECT_LE(left, static_cast<int>(c.x + natural.width / 2));
    }
}

TEST(TextRendererTest, OutlineGrowsTheTextOnEverySideAndDrawsItsColour) {
    TextRenderer* text = TextRenderer::getInstance();
    TextStyle plain = style();
    plain.color = {255, 255, 255, 255};
    TextStyle outlined = plain;
    outlined.outlineSize = 3;
    outlined.outlineColor = {255, 0, 0, 255};
    Size a = text->measure("Go", plain);
    Size b = text->measure("Go", outlined);
    // An outline of 3 is added on both sides of each axis, so width and height grow by 6.
    EXPECT_FLOAT_EQ(b.width, a.width + 6);
    EXPECT_FLOAT_EQ(b.height, a.height + 6);

    TextImage image;
    ASSERT_TRUE(text->render("Go", outlined, image));
    int red = 0, white = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // Half-transparent edge pixels are skipped, since their colours may be blends and would
        // blur the count.
        if (image.rgba[i + 3] < 200) continue;
        // Green tells the two colours apart, as red is high in both: outline pixels have almost
        // none, fill pixels have a lot.
        if (image.rgba[i] > 200 && image.rgba[i + 1] < 60) ++red;
        if (image.rgba[i] > 200 && image.rgba[i + 1] > 200) ++white;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(white, 0);
}

TEST(TextRendererTest, JapaneseTextRendersWithTheCjkFaceEvenInALatinFont) {
    TextRenderer* text = TextRenderer::getInstance();
    // The second font is a Latin one, so the renderer has to switch faces by looking at the text;
    // fontPath reports the face it really used.
    for (const char* font : {"HiraKakuProN-W6", "GillSans-Bold"}) {
        SCOPED_TRACE(font);
        TextStyle ja = style();
        ja.fontName = font;
        auto layout = text->layout("アプリ終了", ja);
        EXPECT_NE(fileName(layout.fontPath).find("CJK"), std::string::npos) << layout.fontPath;
        TextImage image;
        ASSERT_TRUE(text->render("アプリ終了", ja, image));
        EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.pixelWidth * image.pixelHeight * 4));
        // Five full-width glyphs: a good share of the box is ink.
        EXPECT_GT(opaquePixels(image), image.pixelWidth * image.pixelHeight / 20);
    }
}

TEST(TextRendererTest, ScaleRendersMorePixelsForTheSamePoints) {
    TextRenderer* text = TextRenderer::getInstance();
    TextStyle hd = style();
    hd.scale = 2;
    TextImage one, two;
    ASSERT_TRUE(text->render("Level", style(), one));
    ASSERT_TRUE(text->render("Level", hd, two));
    // The size is in points and must stay the same, while the bitmap doubles. The tolerances allow
    // for rounding to whole pixels and for glyph widths that do not scale exactly.
    EXPECT_NEAR(two.size.width, one.size.width, 2.0f);
    EXPECT_NEAR(two.pixelWidth, one.pixelWidth * 2, 4);
}

}  // namespace
}  // namespace mediatest
