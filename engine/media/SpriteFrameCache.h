// The process-wide cache of sprite frames by name, filled from sprite-sheet property lists.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

class Texture2D;

// Reads sprite sheets (a property list with a "frames" dict of name -> frame geometry and a
// "metadata" dict naming the texture) and hands out their frames by name. A bad frame entry is
// logged with the file and the frame name and skipped; the rest of the sheet is kept.
// Dropping unused frames is never seen by a caller: a frame dropped that way comes back, with
// its sheet read again, the next time it is asked for. Main thread only.
class SpriteFrameCache {
  public:
    static SpriteFrameCache* getInstance();
    // Drops the instance and every frame it holds (tests).
    static void destroyInstance();

    SpriteFrameCache() = default;
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Adds the frames of a sheet. The texture is the metadata's "textureFileName" (relative to
    // the sheet's folder when it has no folder of its own), else the sheet's base name + ".png".
    // False (with a logged error) when the sheet or its texture cannot be read. Loading a sheet
    // that is already loaded does nothing and returns true.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The same with an explicit texture file or texture.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Adds the frames of an already parsed sheet; `source` names it in messages and removal.
    // Returns the number of frames added.
    size_t addSpriteFramesWithDictionary(const ValueMap& sheet, Texture2D* texture,
                                         const std::string& source);

    // Stores `frame` under `name` (replacing what was there).
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // nullptr when there is no frame of that name. A frame dropped as unused is read again from
    // its sheet file.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrameByName(const std::string& name);
    // Drops the frames that came from `plist`.
    void removeSpriteFramesFromFile(const std::string& plist);
    // Drops the frames that nobody but the cache holds (they come back when asked for).
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    size_t getSpriteFrameCount() const { return mFrames.size(); }

  private:
    // What one sheet added; a sheet that lost a frame is loaded again in full on the next add.
    struct SheetRecord {
        std::set<std::string> names;
        bool complete = true;
    };
    // How a sheet read from a file is read again: its texture file ("" for the sheet's own).
    struct SheetSource {
        std::string textureFile;
    };

    std::string sheetKey(const std::string& plist) const;
    // Detaches `name` from the sheet that added it (the frame itself stays).
    void forgetName(const std::string& name);

    // Looked up by name for every piece and digit a move changes: hashed, not ordered.
    std::unordered_map<std::string, RefPtr<SpriteFrame>> mFrames;
    std::map<std::string, std::string> mFrameSheet;  // frame name -> sheet key
    std::map<std::string, SheetRecord> mSheets;      // sheet key (full path) -> its frames
    std::map<std::string, SheetSource> mSheetFiles;  // sheet key -> how to read it again
    std::map<std::string, std::string> mDropped;     // frame dropped as unused -> its sheet key
};

}  // namespace engine
