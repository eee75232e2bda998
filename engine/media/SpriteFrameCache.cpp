// Sprite-sheet reading and the frame cache.
#include "engine/media/SpriteFrameCache.h"

#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/base/StartupTrace.h"
#include "engine/io/FileUtils.h"
#include "engine/io/PropertyList.h"
#include "engine/media/TextureCache.h"

namespace engine {

namespace {

// Reads sprite sheets into named frames that share one texture, and keeps track of which sheet
// each name came from. The file loaders find the sheet and its image, then hand the parsed
// dictionary to addSpriteFramesWithDictionary, which checks each entry and skips bad ones. mFrames
// holds the frames, mFrameSheet and mSheets record the link between name and sheet in both
// directions, and forgetName keeps those two in step. Frames cleaned up as unused can leave a note
// in mDropped, which getSpriteFrameByName uses with mSheetFiles to read the sheet again when one
// is wanted.
std::unique_ptr<SpriteFrameCache>& spriteFrameCacheSlot() {
    // One per thread.
    return perThread<std::unique_ptr<SpriteFrameCache>>();
}

// Number of numbers in a geometry text such as "{{1,2},{3,4}}", or -1 when something between
// the braces and commas is not a number. Lets a bad entry be reported with its sheet and frame.
// A sheet of the game holds a few hundred frames of at most a texture's size; past these limits
// it is damaged.
constexpr size_t MAX_FRAMES_PER_SHEET = 4096;
constexpr float MAX_EXTENT = 16384;

// Both ends are allowed, and a NaN gives false because both comparisons with it fail.
bool withinExtent(float v) {
    return v >= -MAX_EXTENT && v <= MAX_EXTENT;
}

// Splits the text at braces, commas and blanks and requires strtod to use up each piece.
// "{{1,2},{3,4}}" gives 4, an empty text 0, and "{1,2px}" -1 because "px" is left over. Nesting is
// not checked, and strtod accepts "nan" and "inf", so callers still have to test the values.
int countNumbers(const std::string& text) {
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        size_t end = text.find_first_of("{}, \t", i);
        std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        char* stop = nullptr;
        std::strtod(token.c_str(), &stop);
        if (stop == token.c_str() || *stop != '\0') return -1;
        ++count;
        i = end == std::string::npos ? text.size() : end;
    }
    return count;
}

// Keeps the final slash so a file name can be appended directly: "ui/menu.plist" gives "ui/", and
// a bare "menu.plist" gives an empty string.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The keys of one frame entry, by sheet format.
struct FrameKeys {
    const char* frame;
    const char* offset;
    const char* rotated;
    const char* sourceSize;
};

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    auto& slot = spriteFrameCacheSlot();
    if (!slot) slot = std::make_unique<SpriteFrameCache>();
    return slot.get();
}

void SpriteFrameCache::destroyInstance() {
    spriteFrameCacheSlot().reset();
}

// Sheets are recorded under their full path, so that the name a caller uses and the path it
// resolves to share an entry; with no resolved path the name itself is the key.
std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, std::string());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFileName) {
    StartupTrace::Scope timed("sheets");
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        logError("sprite frames: sheet not found: %s", plist.c_str());
        return false;
    }
    // A sheet whose record is still complete is not read again, even when another texture name is
    // given.
    if (isSpriteFramesWithFileLoaded(fullPath)) return true;
    ValueMap sheet = files->getValueMapFromFile(fullPath);
    if (sheet.empty()) {
        logError("sprite frames: %s has nothing to read", fullPath.c_str());
        return false;
    }

    std::string textureName = textureFileName;
    if (textureName.empty()) {
        textureName =
            valueAt(valueAt(sheet, "metadata").asValueMap(), "textureFileName").asString();
    }
    std::string texturePath;
    if (!textureName.empty()) {
        // Sheets name their image relative to themselves; fall back to the search paths.
        std::string besideSheet = directoryOf(fullPath) + textureName;
        texturePath = FileUtils::isAbsolutePath(textureName) || !files->isFileExist(besideSheet)
                          ? textureName
                          : besideSheet;
    } else {
        size_t dot = fullPath.rfind('.');
        size_t slash = fullPath.rfind('/');
        // A dot counts as an extension only after the last slash: "ui/hero.plist" becomes
        // "ui/hero.png", while "v1.2/hero" has none and becomes "v1.2/hero.png".
        bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        texturePath = (hasExtension ? fullPath.substr(0, dot) : fullPath) + ".png";
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(texturePath);
    if (!texture) {
        logError("sprite frames: %s: cannot load its texture %s", fullPath.c_str(),
                 texturePath.c_str());
        return false;
    }
    addSpriteFramesWithDictionary(sheet, texture, fullPath);
    // Stores the texture name as the caller gave it, empty included, so a later reread picks the
    // image by the same steps.
    mSheetFiles[fullPath] = SheetSource{textureFileName};
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (!texture) return addSpriteFramesWithFile(plist);
    std::string fullPath = sheetKey(plist);
    if (isSpriteFramesWithFileLoaded(fullPath)) return true;
    ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (sheet.empty()) {
        logError("sprite frames: %s has nothing to read", plist.c_str());
        return false;
    }
    // This path adds no entry to mSheetFiles, because the texture came from the caller and brings
    // no file name to load it by. Without such an entry, cleaned-up frames cannot be brought back
    // on demand.
    addSpriteFramesWithDictionary(sheet, texture, fullPath);
    return true;
}

size_t SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& sheet, Texture2D* texture,
                                                       const std::string& source) {
    const Value& frames = valueAt(sheet, "frames");
    if (frames.getType() == Value::Type::MAP && frames.asValueMap().size() > MAX_FRAMES_PER_SHEET) {
        logError("sprite frames: %s: %zu frames, more than the %zu a sheet may hold",
                 source.c_str(), frames.asValueMap().size(), MAX_FRAMES_PER_SHEET);
        return 0;
    }
    if (frames.getType() != Value::Type::MAP) {
        logError("sprite frames: %s: no \"frames\" dict", source.c_str());
        return 0;
    }
    if (!texture) {
        logError("sprite frames: %s: no texture", source.c_str());
        return 0;
    }
    const Value& formatValue = valueAt(valueAt(sheet, "metadata").asValueMap(), "format");
    // A sheet without a format number is read as format 2. Formats 1 and 2 share their key names,
    // but the rotated flag is ignored for 1.
    const int format = formatValue.isNull() ? 2 : formatValue.asInt();
    FrameKeys keys{"frame", "offset", "rotated", "sourceSize"};
    if (format == 3) {
        keys = {"textureRect", "spriteOffset", "textureRotated", "spriteSourceSize"};
    } else if (format != 1 && format != 2) {
        logError("sprite frames: %s: unsupported sheet format %d", source.c_str(), format);
        return 0;
    }

    const float textureWidth = static_cast<float>(texture->getPixelsWide());
    const float textureHeight = static_cast<float>(texture->getPixelsHigh());
    // Reading a sheet again (after some of its frames were dropped) starts its record afresh.
    auto previous = mSheets.find(source);
    // If the old record stayed, adding each name again would go through forgetName and leave the
    // sheet marked incomplete, so each later request to load it would read the file again.
    if (previous != mSheets.end()) {
        for (const std::string& name : previous->second.names) mFrameSheet.erase(name);
        mSheets.erase(previous);
    }
    size_t added = 0;
    for (const auto& item : frames.asValueMap()) {
        const std::string& name = item.first;
        const Value& entryValue = item.second;
        auto bad = [&](const char* why) {
            logError("sprite frames: %s: frame \"%s\": %s; skipped", source.c_str(), name.c_str(),
                     why);
        };
        if (entryValue.getType() != Value::Type::MAP) {
            bad("not a dict");
            continue;
        }
        const ValueMap& entry = entryValue.asValueMap();
        std::string frameText = valueAt(entry, keys.frame).asString();
        if (countNumbers(frameText) != 4) {
            bad("bad or missing frame rectangle");
            continue;
        }
        Rect rect = PropertyList::parseRect(frameText);
        // Written so that a NaN fails each test.
        if (!(rect.size.width > 0) || !(rect.size.height > 0) || !(rect.origin.x >= 0) ||
            !(rect.origin.y >= 0)) {
            bad("empty or negative frame rectangle");
            continue;
        }
        const bool rotated = format != 1 && valueAt(entry, keys.rotated).asBool();
        // A turned frame covers height x width in the texture.
        const float coveredWidth = rotated ? rect.size.height : rect.size.width;
        const float coveredHeight = rotated ? rect.size.width : rect.size.height;
        // A rotated 30 by 50 frame at x 20 covers 50 across, so it ends at 70 and is refused in a
        // texture 64 pixels wide, though its unrotated width would fit.
        if (!(rect.origin.x + coveredWidth <= textureWidth) ||
            !(rect.origin.y + coveredHeight <= textureHeight)) {
            bad("outside its texture");
            continue;
        }
        Vec2 offset;
        const Value& offsetValue = valueAt(entry, keys.offset);
        if (!offsetValue.isNull()) {
            if (countNumbers(offsetValue.asString()) != 2) {
                bad("bad offset");
                continue;
            }
            offset = PropertyList::parseVec2(offsetValue.asString());
            if (!withinExtent(offset.x) || !withinExtent(offset.y)) {
                bad("offset out of range");
                continue;
            }
        }
        Size sourceSize = rect.size;
        const Value& sourceValue = valueAt(entry, keys.sourceSize);
        if (!sourceValue.isNull()) {
            if (countNumbers(sourceValue.asString()) != 2) {
                bad("bad source size");
                continue;
            }
            sourceSize = PropertyList::parseSize(sourceValue.asString());
            if (!withinExtent(sourceSize.width) || !withinExtent(sourceSize.height) ||
                sourceSize.width < 0 || sourceSize.height < 0) {
                bad("source size out of range");
                continue;
            }
        }
        SpriteFrame* frame = SpriteFrame::create(texture, rect, rotated, offset, sourceSize);
        if (!frame) {
            bad("cannot create the frame");
            continue;
        }
        // Comes before the two records below, because it calls forgetName, which would otherwise
        // wipe them out.
        addSpriteFrame(frame, name);
        mFrameSheet[name] = source;
        mSheets[source].names.insert(name);
        ++added;
    }
    return added;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    // Unlinks the name from the sheet that supplied it before, so removing that sheet later does
    // not take the new frame with it. The dropped note goes too, since the name has a frame again.
    forgetName(name);
    mDropped.erase(name);
    mFrames[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto it = mFrames.find(name);
    if (it != mFrames.end()) return it->second.get();
    // A screen loads its sheets once and asks for some frames only later (a bubble, a banner):
    // a clean-up between scenes must not take those away for good.
    auto dropped = mDropped.find(name);
    if (dropped == mDropped.end()) return nullptr;
    // Copied because the next line destroys the entry it lives in. Erasing the note before reading
    // means a failed reload is not repeated on every later request.
    const std::string sheet = dropped->second;
    mDropped.erase(dropped);
    auto source = mSheetFiles.find(sheet);
    if (source == mSheetFiles.end()) return nullptr;
    // A copy again: the reload assigns a new SheetSource to this very entry while still using the
    // name.
    const std::string textureFile = source->second.textureFile;
    log(LogLevel::DEBUG, "sprite frames: reading " + sheet + " again for \"" + name + "\"");
    addSpriteFramesWithFile(sheet, textureFile);
    it = mFrames.find(name);
    return it != mFrames.end() ? it->second.get() : nullptr;
}

void SpriteFrameCache::forgetName(const std::string& name) {
    auto it = mFrameSheet.find(name);
    if (it == mFrameSheet.end()) return;
    auto sheet = mSheets.find(it->second);
    if (sheet != mSheets.end()) {
        sheet->second.names.erase(name);
        // With a frame gone the sheet no longer counts as loaded, so a later request to load it
        // reads the file again. A record with no names left is removed, which has the same effect.
        sheet->second.complete = false;
        if (sheet->second.names.empty()) mSheets.erase(sheet);
    }
    mFrameSheet.erase(it);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    forgetName(name);
    mDropped.erase(name);
    mFrames.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string key = sheetKey(plist);
    // Also clears the means of reloading, so a lookup by name does not bring back a sheet that was
    // removed on purpose.
    mSheetFiles.erase(key);
    std::erase_if(mDropped, [&key](const auto& entry) { return entry.second == key; });
    auto sheet = mSheets.find(key);
    if (sheet == mSheets.end()) return;
    for (const std::string& name : sheet->second.names) {
        mFrames.erase(name);
        mFrameSheet.erase(name);
    }
    mSheets.erase(sheet);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = mFrames.begin(); it != mFrames.end();) {
        // A count of 1 is the cache's own reference, so nobody else holds the frame.
        if (it->second->getReferenceCount() <= 1) {
            auto sheet = mFrameSheet.find(it->first);
            if (sheet != mFrameSheet.end() && mSheetFiles.count(sheet->second) > 0) {
                // Noted before forgetName, which erases the mFrameSheet entry read here. A frame
                // with no sheet file on record gets no note and cannot be reloaded by name.
                mDropped[it->first] = sheet->second;
            }
            forgetName(it->first);
            it = mFrames.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    mFrames.clear();
    mFrameSheet.clear();
    mSheets.clear();
    mSheetFiles.clear();
    mDropped.clear();
}

// An incomplete sheet answers false, which is what lets the loaders read it again after a
// clean-up.
bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    auto sheet = mSheets.find(sheetKey(plist));
    return sheet != mSheets.end() && sheet->second.complete;
}

}  // namespace engine
