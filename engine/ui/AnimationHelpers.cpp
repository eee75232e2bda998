// Frame animations from picture names.
#include "engine/ui/AnimationHelpers.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/ui/PictureName.h"

namespace engine {

namespace {
// Turns a list of picture names into an Animation. The three public functions differ only in the
// Source they pass to build, which decides for each name whether to load an image file or look up
// a cached sprite frame, and collects the frames in list order.
enum class Source { FILES, FRAMES, RULE };

Animation* build(const std::vector<std::string>& names, float delayPerUnit, unsigned loops,
                 Source source) {
    Vector<SpriteFrame*> frames;
    for (const std::string& name : names) {
        // Only RULE looks at the name itself; FILES and FRAMES treat the whole list one way.
        bool isFile = source == Source::FILES || (source == Source::RULE && isImageFileName(name));
        SpriteFrame* frame = nullptr;
        if (isFile) {
            // The path is resolved first, so a missing file is never handed to the image loader.
            if (!FileUtils::getInstance()->fullPathForFilename(name).empty()) {
                frame = spriteFrameFromImage(name);
            }
        } else {
            frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        }
        if (!frame) {
            logError("animation: %s \"%s\" not found", isFile ? "image" : "sprite frame",
                     name.c_str());
            // A missing picture leaves no gap: five names at 0.1 s with one missing play for 0.4 s
            // a loop.
            continue;
        }
        frames.pushBack(frame);
    }
    // Also reached when the list of names is empty.
    if (frames.empty()) return nullptr;
    return Animation::createWithSpriteFrames(frames, delayPerUnit, loops);
}
}  // namespace

Animation* createAnimationFromImages(const std::vector<std::string>& files, float delayPerUnit,
                                     unsigned loops) {
    return build(files, delayPerUnit, loops, Source::FILES);
}

Animation* createAnimationFromFrameNames(const std::vector<std::string>& frameNames,
                                         float delayPerUnit, unsigned loops) {
    return build(frameNames, delayPerUnit, loops, Source::FRAMES);
}

Animation* createAnimationFromPictures(const std::vector<std::string>& pictureNames,
                                       float delayPerUnit, unsigned loops) {
    return build(pictureNames, delayPerUnit, loops, Source::RULE);
}

}  // namespace engine
