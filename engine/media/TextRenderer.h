// Lays out and rasterises UTF-8 text with SDL2_ttf: several lines, wrapping to a width,
// alignment inside a box, outline and line height. Works headless (no display needed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/media/TextAlignment.h"

namespace engine {

// How to draw a text. Sizes are in points; `scale` is pixels per point of the rendered image.
struct TextStyle {
    std::string fontName = "GillSans-Bold";
    float fontSize = 12.0f;
    // Box to align in. width > 0 wraps lines to it; height > 0 fixes the height (text that does
    // not fit is clipped). Zero takes the text's own extent.
    Size dimensions;
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    Color4B color{255, 255, 255, 255};
    Color4B outlineColor{0, 0, 0, 255};
    // Outline thickness in points; 0 for none. The outline adds this much on every side.
    float outlineSize = 0.0f;
    // Distance between baselines in points; 0 takes the font's own.
    float lineHeight = 0.0f;
    float scale = 1.0f;
};

// One laid-out line: its text and its box in points, origin at the top left of the image.
struct TextLine {
    std::string text;
    Rect rect;
};

struct TextLayout {
    // Size of the whole image in points.
    Size size;
    std::vector<TextLine> lines;
    // The face chosen for the text (Japanese text falls back to the CJK face).
    std::string fontPath;
};

// A rendered text: straight (not premultiplied) RGBA8 rows, top row first.
struct TextImage {
    Size size;  // points
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::vector<uint8_t> rgba;
};

// Text measuring and drawing with real font metrics. Open fonts are cached. Main thread only.
class TextRenderer {
  public:
    static TextRenderer* getInstance();

    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Splits the text into lines ("\n" and wrapping) and places them in the box. An empty text
    // has no lines and the size of the box (zero without one).
    TextLayout layout(const std::string& text, const TextStyle& style);
    Size measure(const std::string& text, const TextStyle& style) {
        return layout(text, style).size;
    }
    // Layout and pixels. False (with a logged error) when no font could be opened; an empty
    // text gives true and no pixels.
    bool render(const std::string& text, const TextStyle& style, TextImage& image);

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine
