// fontconfig look-ups for the font names the game uses.
#include "engine/media/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/io/FileUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#define DP_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang's way of saying it
#define DP_LEAK_CHECKED 1
#endif
#endif
#if defined(DP_LEAK_CHECKED)
// fontconfig 2.14 loses a few bytes while parsing its configuration files, once per process;
// keep the leak checker of sanitizer builds quiet about it (it is not ours to fix). Weak: a program
// with a longer list of its own (artc and the art tests, for librsvg's libraries) keeps that one.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace engine {

namespace {

struct Request {
    std::vector<std::string> families;  // first installed wins
    int weight = FC_WEIGHT_REGULAR;
    const char* lang = nullptr;
};

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isFontFileName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return endsWith(lower, ".ttf") || endsWith(lower, ".otf") || endsWith(lower, ".ttc");
}

// The phones' system font names are PostScript-style ("Family-Style"); fontconfig knows fonts by
// family and weight, so translate the names the game uses and guess the rest.
Request requestFor(const std::string& name) {
    if (name == "HiraKakuProN-W3") {
        return {{"Hiragino Kaku Gothic ProN", "Noto Sans CJK JP"}, FC_WEIGHT_REGULAR, "ja"};
    }
    if (name == "HiraKakuProN-W6") {
        return {{"Hiragino Kaku Gothic ProN", "Noto Sans CJK JP"}, FC_WEIGHT_BOLD, "ja"};
    }
    if (name == "GillSans-Bold") {
        return {{"Gill Sans", "DejaVu Sans", "sans-serif"}, FC_WEIGHT_BOLD, nullptr};
    }
    Request request;
    std::string family = name;
    size_t dash = name.rfind('-');
    if (dash != std::string::npos && dash > 0) {
        std::string style = name.substr(dash + 1);
        family = name.substr(0, dash);
        if (style.find("Bold") != std::string::npos || style == "W6" || style == "W7" ||
            style == "W8" || style == "Heavy" || style == "Black") {
            request.weight = FC_WEIGHT_BOLD;
        }
    }
    if (family.empty()) family = "DejaVu Sans";
    request.families = {family, "DejaVu Sans", "sans-serif"};
    return request;
}

FontFace match(const Request& request) {
    FontFace face;
    if (!FcInit()) return face;
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : request.families) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, request.weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    if (request.lang) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(request.lang));
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    if (found) {
        FcChar8* file = nullptr;
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
            face.path = reinterpret_cast<const char*>(file);
        }
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch) {
            face.bold = weight >= FC_WEIGHT_DEMIBOLD;
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return face;
}

}  // namespace

std::mutex FontLibrary::sMutex;

FontLibrary* FontLibrary::getInstance() {
    // One per thread, as the text renderer that asks it.
    return &perThread<FontLibrary>();
}

bool FontLibrary::isJapaneseFontName(const std::string& fontName) {
    return fontName.rfind("HiraKaku", 0) == 0 || fontName.rfind("HiraMin", 0) == 0;
}

FontFace FontLibrary::resolve(const std::string& fontName) {
    std::lock_guard lock(sMutex);
    auto it = mCache.find(fontName);
    if (it != mCache.end()) return it->second;
    FontFace face = lookUp(fontName);
    mCache[fontName] = face;
    return face;
}

FontFace FontLibrary::resolveFallback(bool bold) {
    return resolve(bold ? "HiraKakuProN-W6" : "HiraKakuProN-W3");
}

void FontLibrary::clearCache() {
    std::lock_guard lock(sMutex);
    mCache.clear();
}

FontFace FontLibrary::lookUp(const std::string& fontName) {
    if (isFontFileName(fontName)) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(fontName);
        if (!full.empty() && FileUtils::getInstance()->isFileExist(full)) {
            return FontFace{full, 0, fontName.find("Bold") != std::string::npos};
        }
        logError("fonts: font file %s not found; using the default font", fontName.c_str());
        return lookUp("DejaVu Sans");
    }
    FontFace face = match(requestFor(fontName));
    if (face.path.empty()) {
        logError("fonts: no installed font for \"%s\"", fontName.c_str());
    }
    return face;
}

}  // namespace engine
