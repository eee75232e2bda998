// Finds the installed font file for a font name the game asks for (names of the phones' system
// fonts such as "GillSans-Bold" or "HiraKakuProN-W3") through fontconfig.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace engine {

// One face of an installed font: its file and the face index inside it (.ttc collections).
struct FontFace {
    std::string path;
    int index = 0;
    bool bold = false;
    bool operator==(const FontFace&) const = default;
};

// Resolves font names to installed faces and caches the answers. Japanese system fonts map to
// Noto Sans CJK JP (W3 regular, W6 bold), "GillSans-Bold" to a bold sans (DejaVu Sans Bold),
// a font file name to that file, and any other name to the closest installed font, DejaVu Sans
// when nothing fits. Thread-safe.
class FontLibrary {
  public:
    static FontLibrary* getInstance();

    // Never empty while any font is installed; "" path (and one logged error) when fontconfig
    // finds nothing at all.
    FontFace resolve(const std::string& fontName);
    // The face used for text the resolved font cannot show (Japanese): Noto Sans CJK JP of the
    // same weight.
    FontFace resolveFallback(bool bold);
    // True when `fontName` is one of the Japanese system fonts.
    static bool isJapaneseFontName(const std::string& fontName);
    void clearCache();

  private:
    FontFace lookUp(const std::string& fontName);

    // Process-wide: fontconfig is asked by one thread at a time, whichever library asks.
    static std::mutex sMutex;
    std::map<std::string, FontFace> mCache;
};

}  // namespace engine
