// SDL2_ttf text layout and rasterisation.
#include "engine/media/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/base/StartupTrace.h"
#include "engine/media/FontLibrary.h"
#include "engine/media/SdlSurfacePtr.h"

namespace engine {

namespace {

// Decodes the code point at `i`; sets `length` to its byte count (1 for a broken sequence).
char32_t decodeUtf8(const std::string& text, size_t i, size_t& length) {
    // The caller keeps `i` below text.size(). The cast keeps bytes from 0x80 up positive for the
    // shifts and comparisons below.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start a
    // sequence, such as a stray continuation byte.
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    // A bad lead byte, or a sequence cut off by the end of the text, counts as one broken byte, so
    // the callers' loops still advance.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
        length = 1;
        return extra == 0 ? c : 0xFFFD;
    }
    // The mask leaves the payload bits of the lead byte, and each continuation byte then adds six
    // more. For E3 81 82: 0xE3 & 0x0F is 3, then 3 << 6 | 1 is 0xC1, then 0xC1 << 6 | 2 is U+3042.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    length = static_cast<size_t>(extra) + 1;
    return cp;
}

bool isCjk(char32_t cp) {
    // These ranges take in kana, ideographs, Hangul syllables and full-width forms; wrap() may
    // break a line on either side of such a character without a space.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Characters a Japanese line must not start with (closing marks, small kana, the long vowel).
bool mustNotStartLine(char32_t cp) {
    static const std::u32string closers =
        U"、。，．・：；？！ー」』）】〕〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ,.!?)";
    return closers.find(cp) != std::u32string::npos;
}

std::string trimTrailingSpaces(const std::string& text) {
    // Strips ' ' and no other whitespace; a text of nothing but spaces becomes empty.
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// SDL2_ttf keeps one FreeType library for the process: starting, stopping and opening or
// closing faces is one thread at a time (a face itself is only used by the thread that opened it).
std::mutex& ttfMutex() {
    static std::mutex mutex;
    return mutex;
}

// A layout in whole pixels, shared by layout() and render().
struct PixelLine {
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
};
// `font` is borrowed from Impl::fonts and lasts until that cache is cleared, so a layout is used
// up before the next open() and is not kept.
struct PixelLayout {
    int width = 0, height = 0;
    int outline = 0;
    TTF_Font* font = nullptr;
    std::string fontPath;
    std::vector<PixelLine> lines;
};

}  // namespace

// Holds one renderer's open fonts and the layout steps built on them: layOut() picks a font
// through open() and providesAll(), splits the text with wrap() and places the lines using
// width().
struct TextRenderer::Impl {
    struct FontCloser {
        // Takes ttfMutex() itself. The mutex is not recursive, so code that erases or clears
        // `fonts` must not already hold it.
        void operator()(TTF_Font* font) const {
            std::lock_guard<std::mutex> lock(ttfMutex());
            TTF_CloseFont(font);
        }
    };

    // Set once TTF_Init() has succeeded; layout() and render() give up early without it.
    bool ready = false;
    // Keyed by file path, face index and pixel size, so the same face at two sizes takes two
    // entries. The map owns the fonts.
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<TTF_Font, FontCloser>> fonts;
    std::set<std::tuple<std::string, int, int>> failed;

    // Returns a font owned by the cache, or nullptr for an empty path or a face that will not
    // open. A call that misses the cache may clear it first, which invalidates pointers handed out
    // earlier.
    TTF_Font* open(const FontFace& face, int pixelSize) {
        if (face.path.empty()) return nullptr;
        auto key = std::make_tuple(face.path, face.index, pixelSize);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second.get();
        if (failed.count(key)) return nullptr;
        // Labels come in a handful of sizes; if something churns through many, start over
        // rather than keep every face open.
        if (fonts.size() >= 48) fonts.clear();
        TTF_Font* font = nullptr;
        {
            // The lock covers just the opening call; clearing the cache above stays outside it,
            // because the closer locks the same mutex.
            std::lock_guard<std::mutex> lock(ttfMutex());
            font = TTF_OpenFontIndex(face.path.c_str(), pixelSize, face.index);
        }
        if (!font) {
            logError("text: cannot open font %s: %s", face.path.c_str(), TTF_GetError());
            failed.insert(key);  // reported once, not on every label
            return nullptr;
        }
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        fonts.emplace(key, std::unique_ptr<TTF_Font, FontCloser>(font));
        return font;
    }

    // Control characters and spaces are skipped, so a newline or tab does not force a change of
    // font. Broken bytes decode to U+FFFD and are looked up as that character.
    static bool providesAll(TTF_Font* font, const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            size_t length = 1;
            char32_t cp = decodeUtf8(text, i, length);
            i += length;
            if (cp < 0x20 || cp == ' ') continue;
            if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) return false;
        }
        return true;
    }

    // Width in pixels without any outline, which layOut() adds itself. This relies on the font's
    // outline being 0 between draws. An empty text, or one that cannot be measured, gives 0.
    static int width(TTF_Font* font, const std::string& text) {
        if (text.empty()) return 0;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    // Greedy wrapping at spaces and around CJK characters; a word longer than the line is cut.
    static void wrap(TTF_Font* font, const std::string& paragraph, int maxWidth,
                     std::vector<std::string>& out) {
        // A limit of 0 or less turns wrapping off. An empty paragraph is pushed as an empty line,
        // so blank lines keep their height.
        if (maxWidth <= 0 || width(font, paragraph) <= maxWidth) {
            out.push_back(paragraph);
            return;
        }
        // `start` and the break positions are byte offsets into `paragraph`, and they fall on the
        // character boundaries found by decodeUtf8().
        size_t start = 0;
        size_t breakEnd = std::string::npos;  // the line may end here...
        size_t breakNext = 0;                 // ...and the next one start here
        bool previousCjk = false;
        size_t i = 0;
        while (i < paragraph.size()) {
            size_t length = 1;
            char32_t cp = decodeUtf8(paragraph, i, length);
            size_t next = i + length;
            bool cjk = isCjk(cp);
            // Recorded before the width test, so the character that overflows can itself begin the
            // next line. A closing mark gets no break before it and stays with the character it
            // follows.
            if (i > start && (cjk || previousCjk) && cp != ' ' && !mustNotStartLine(cp)) {
                breakEnd = i;
                breakNext = i;
            }
            // Trailing spaces are left out of the measurement, so a space after the last word that
            // fits does not push that word down.
            std::string candidate = trimTrailingSpaces(paragraph.substr(start, next - start));
            // Requiring i > start leaves at least one character on each line, so the loop ends
            // even when a single glyph is wider than the limit. With 10-pixel glyphs and a limit
            // of 40, "ab cd" reaches 50 at 'd', so "ab" is pushed and the scan restarts at 'c'.
            if (i > start && width(font, candidate) > maxWidth && cp != ' ') {
                // A break at `start` itself, as left by a leading space, would give an empty line
                // and is passed over for a cut inside the word.
                if (breakEnd != std::string::npos && breakEnd > start) {
                    out.push_back(trimTrailingSpaces(paragraph.substr(start, breakEnd - start)));
                    start = breakNext;
                } else {
                    out.push_back(paragraph.substr(start, i - start));
                    start = i;
                }
                while (start < paragraph.size() && paragraph[start] == ' ') ++start;
                // The old break lies at or before the new start, so it is dropped and the scan
                // resumes from there; characters carried over to the new line are measured again.
                breakEnd = std::string::npos;
                previousCjk = false;
                i = start;
                continue;
            }
            if (cp == ' ') {
                // The line ends before the space and the next one starts after it, so the space
                // appears on neither.
                breakEnd = i;
                breakNext = next;
            }
            previousCjk = cjk;
            i = next;
        }
        // Nothing is left when the last break was followed by spaces alone, and then no empty line
        // is added.
        if (start < paragraph.size()) out.push_back(trimTrailingSpaces(paragraph.substr(start)));
    }

    // Works in whole pixels from sizes in points times the scale. False means that not even the
    // last-resort font could be opened, and `result` is then left untouched.
    bool layOut(const std::string& text, const TextStyle& style, PixelLayout& result) {
        const float scale = style.scale > 0 ? style.scale : 1.0f;
        // Rounded to the nearest pixel and at least 1: 12 points at scale 2 opens a 24-pixel font.
        const int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize * scale)));
        FontLibrary* library = FontLibrary::getInstance();
        FontFace face = library->resolve(style.fontName);
        TTF_Font* font = open(face, pixelSize);
        if (font && !providesAll(font, text)) {
            // Japanese in a Latin font: the CJK face has Latin too, so switch the whole text
            // and keep one set of metrics.
            FontFace fallback = library->resolveFallback(face.bold);
            // When the fallback is the face already in use, opening it again would gain nothing.
            if (!(fallback == face)) {
                if (TTF_Font* other = open(fallback, pixelSize)) {
                    font = other;
                    face = fallback;
                }
            }
        }
        // Reached when neither the requested face nor the fallback opened. This font is not
        // checked for missing characters.
        if (!font) {
            face = library->resolve("DejaVu Sans");
            font = open(face, pixelSize);
        }
        if (!font) return false;
        result.font = font;
        result.fontPath = face.path;
        // A thin outline can round away: 0.2 points at scale 1 gives 0 pixels and no outline pass.
        result.outline = std::max(0, static_cast<int>(std::lround(style.outlineSize * scale)));
        const int o = result.outline;
        const int fontHeight = TTF_FontHeight(font);
        const int lineSkip =
            style.lineHeight > 0
                ? std::max(1, static_cast<int>(std::lround(style.lineHeight * scale)))
                : TTF_FontLineSkip(font);
        // Rounded up so that the pixel box is not smaller than the one asked for; 0 means that the
        // text sets the width.
        const int boxWidth = style.dimensions.width > 0
                                 ? static_cast<int>(std::ceil(style.dimensions.width * scale))
                                 : 0;
        const int boxHeight = style.dimensions.height > 0
                                  ? static_cast<int>(std::ceil(style.dimensions.height * scale))
                                  : 0;

        std::vector<std::string> lines;
        if (!text.empty()) {
            size_t from = 0;
            while (true) {
                size_t newline = text.find('\n', from);
                std::string paragraph = text.substr(
                    from, newline == std::string::npos ? std::string::npos : newline - from);
                // Drops the carriage return of a "\r\n" ending so that it is neither measured nor
                // drawn.
                if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
                // The outline takes `o` pixels on both sides of a line, so the glyphs get that
                // much less room.
                wrap(font, paragraph, boxWidth > 0 ? boxWidth - 2 * o : 0, lines);
                // Tested after the paragraph is wrapped, so a text ending in a newline yields a
                // final empty line.
                if (newline == std::string::npos) break;
                from = newline + 1;
            }
        }

        // Each line is measured once (shaping a line is most of a layout's cost).
        std::vector<int> lineWidths;
        lineWidths.reserve(lines.size());
        int textWidth = 0;
        for (const std::string& line : lines) {
            lineWidths.push_back(width(font, line));
            textWidth = std::max(textWidth, lineWidths.back());
        }
        const int n = static_cast<int>(lines.size());
        // Line distance counts between lines and the full font height once. Three lines with a
        // skip of 20, a font height of 18 and an outline of 2 take 2 * 20 + 18 + 4 = 62 pixels.
        const int textHeight = n == 0 ? 0 : (n - 1) * lineSkip + fontHeight + 2 * o;
        if (n > 0) textWidth += 2 * o;
        result.width = boxWidth > 0 ? boxWidth : textWidth;
        result.height = boxHeight > 0 ? boxHeight : textHeight;

        // `top` goes negative when the text is taller than the box: 62 pixels centred in 50 start
        // at -6, and composite() clips what falls outside.
        int top = 0;
        if (style.vAlignment == TextVAlignment::CENTER) top = (result.height - textHeight) / 2;
        if (style.vAlignment == TextVAlignment::BOTTOM) top = result.height - textHeight;
        result.lines.clear();
        for (int k = 0; k < n; ++k) {
            PixelLine line;
            line.text = lines[static_cast<size_t>(k)];
            // The line box includes the outline on both sides, so alignment places the outlined
            // shape rather than the bare glyphs.
            line.width = lineWidths[static_cast<size_t>(k)] + 2 * o;
            line.height = fontHeight + 2 * o;
            if (style.hAlignment == TextHAlignment::CENTER)
                line.x = (result.width - line.width) / 2;
            if (style.hAlignment == TextHAlignment::RIGHT) line.x = result.width - line.width;
            line.y = top + k * lineSkip;
            result.lines.push_back(std::move(line));
        }
        return true;
    }
};

namespace {

// Draws `surface` (any format) tinted alpha `alpha` over the straight-alpha RGBA `image` at
// (x, y), clipped to the image.
void composite(SDL_Surface* source, uint8_t alpha, std::vector<uint8_t>& image, int imageWidth,
               int imageHeight, int x, int y) {
    // RGBA32 means the byte order R, G, B, A on any platform, which matches the layout of `image`.
    SdlSurfacePtr rgba(SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return;
    SDL_LockSurface(rgba.get());
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int sy = 0; sy < rgba->h; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= imageHeight) continue;
        // Rows are stepped by pitch, as a surface may pad them beyond w * 4 bytes.
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(sy) * rgba->pitch;
        for (int sx = 0; sx < rgba->w; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= imageWidth) continue;
            const uint8_t* s = row + sx * 4;
            // The glyphs are rendered with opaque colours, so the style's own alpha enters here,
            // multiplied by the glyph's coverage.
            float sa = s[3] / 255.0f * (alpha / 255.0f);
            // Skipping empty pixels also keeps outA above 0 for the division below.
            if (sa <= 0) continue;
            uint8_t* d = &image[(static_cast<size_t>(dy) * static_cast<size_t>(imageWidth) +
                                 static_cast<size_t>(dx)) *
                                4];
            float da = d[3] / 255.0f;
            // Source-over for straight alpha: the colours are weighted by alpha, then divided by
            // the resulting alpha. White at sa 0.5 over opaque black gives outA 1 and 127.5,
            // stored as 128. Over an empty pixel the source colour stays as it is, so soft edges
            // do not darken.
            float outA = sa + da * (1 - sa);
            for (int c = 0; c < 3; ++c) {
                float value = (s[c] * sa + d[c] * da * (1 - sa)) / outA;
                d[c] = static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
            }
            d[3] = static_cast<uint8_t>(std::clamp(outA * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
    SDL_UnlockSurface(rgba.get());
}

// The box in points: exactly the given dimensions, else the pixels' extent.
Size pointSize(const TextStyle& style, int pixelWidth, int pixelHeight, float scale) {
    // Given dimensions are returned as they are, so rounding to whole pixels does not leak into
    // the size callers see.
    return Size(style.dimensions.width > 0 ? style.dimensions.width : pixelWidth / scale,
                style.dimensions.height > 0 ? style.dimensions.height : pixelHeight / scale);
}

}  // namespace

TextRenderer* TextRenderer::getInstance() {
    // One per thread (each with its own fonts); opening and closing fonts is serialised, as
    // SDL2_ttf keeps one FreeType library for the process.
    return &perThread<TextRenderer>();
}

TextRenderer::TextRenderer() : mImpl(std::make_unique<Impl>()) {
    // SDL2_ttf needs no video subsystem, so this works without a display.
    std::lock_guard<std::mutex> lock(ttfMutex());
    // Every renderer counts one start, so that the last to go stops SDL2_ttf.
    if (TTF_Init() == 0) {
        // If the start fails, the object still exists, but layout() returns no lines and render()
        // returns false.
        mImpl->ready = true;
    } else {
        logError("text: cannot start SDL2_ttf: %s", TTF_GetError());
    }
}

TextRenderer::~TextRenderer() {
    bool ready = mImpl->ready;
    // The fonts must be closed before TTF_Quit(), and before the lock is taken, because the closer
    // locks the same mutex and would deadlock.
    mImpl->fonts.clear();
    std::lock_guard<std::mutex> lock(ttfMutex());
    if (ready) TTF_Quit();
}

TextLayout TextRenderer::layout(const std::string& text, const TextStyle& style) {
    TextLayout result;
    const float scale = style.scale > 0 ? style.scale : 1.0f;
    PixelLayout pixels;
    if (!mImpl->ready || !mImpl->layOut(text, style, pixels)) {
        // Without a font the result has no lines and the size of the requested box.
        result.size = style.dimensions;
        return result;
    }
    result.size = pointSize(style, pixels.width, pixels.height, scale);
    result.fontPath = pixels.fontPath;
    for (const PixelLine& line : pixels.lines) {
        // Pixel boxes are divided by the scale to give points. They are not clipped, so a line
        // that overflows the box can have a negative origin.
        result.lines.push_back({line.text, Rect(line.x / scale, line.y / scale, line.width / scale,
                                                line.height / scale)});
    }
    return result;
}

bool TextRenderer::render(const std::string& text, const TextStyle& style, TextImage& image) {
    StartupTrace::Scope timed("text");
    // Cleared first, so a failed call does not leave an earlier picture in `image`.
    image = TextImage();
    const float scale = style.scale > 0 ? style.scale : 1.0f;
    PixelLayout layout;
    if (!mImpl->ready || !mImpl->layOut(text, style, layout)) {
        logError("text: no font to draw \"%s\" in %s", text.c_str(), style.fontName.c_str());
        return false;
    }
    // Set before the early return, so a text without lines still reports the size of its box.
    image.size = pointSize(style, layout.width, layout.height, scale);
    if (layout.width <= 0 || layout.height <= 0 || layout.lines.empty()) return true;
    image.pixelWidth = layout.width;
    image.pixelHeight = layout.height;
    // All pixels start fully transparent, the empty background that composite() blends onto.
    image.rgba.assign(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 4,
                      0);

    TTF_Font* font = layout.font;
    const int o = layout.outline;
    // Opaque on purpose: the style's alpha is passed to composite() instead, and putting it here
    // too would apply it twice.
    const SDL_Color fill{style.color.r, style.color.g, style.color.b, 255};
    const SDL_Color edge{style.outlineColor.r, style.outlineColor.g, style.outlineColor.b, 255};
    for (const PixelLine& line : layout.lines) {
        // An empty line keeps its place in the layout but has nothing to draw.
        if (line.text.empty()) continue;
        if (o > 0) {
            // The outlined shape goes down first, so that the fill covers its inner part. The font
            // is shared through the cache, so the outline is set back to 0 straight away for the
            // fill below and for later measuring.
            TTF_SetFontOutline(font, o);
            SdlSurfacePtr outline(TTF_RenderUTF8_Blended(font, line.text.c_str(), edge));
            TTF_SetFontOutline(font, 0);
            if (outline) {
                composite(outline.get(), style.outlineColor.a, image.rgba, image.pixelWidth,
                          image.pixelHeight, line.x, line.y);
            }
        }
        SdlSurfacePtr glyphs(TTF_RenderUTF8_Blended(font, line.text.c_str(), fill));
        if (!glyphs) {
            logError("text: cannot draw \"%s\": %s", line.text.c_str(), TTF_GetError());
            // A line that cannot be drawn is logged and skipped; the others are still drawn and
            // the call returns true.
            continue;
        }
        // The outlined surface extends `o` pixels beyond the glyphs on each side, so the fill is
        // shifted by `o` both ways to sit in its middle.
        composite(glyphs.get(), style.color.a, image.rgba, image.pixelWidth, image.pixelHeight,
                  line.x + o, line.y + o);
    }
    return true;
}

}  // namespace engine
