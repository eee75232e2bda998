// Picture names: image files versus sprite frames.
#include "engine/ui/PictureName.h"

#include <cctype>

#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

// Sorts picture names into image files and sheet frames by their last four characters, then
// fetches the frame from the matching cache. Failed lookups come back as nullptr.
bool isImageFileName(const std::string& name) {
    // Keeps size() - 4 from wrapping around below zero.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower is undefined for negative char values, hence the unsigned cast.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

SpriteFrame* spriteFrameFromImage(const std::string& file) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) return nullptr;
    SpriteFrame* frame = SpriteFrame::create(texture);
    return frame;
}

SpriteFrame* spriteFrameForPicture(const std::string& name) {
    if (name.empty()) return nullptr;
    if (isImageFileName(name)) return spriteFrameFromImage(name);
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

}  // namespace engine
