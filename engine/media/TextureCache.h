// The process-wide cache of textures decoded from image files, keyed by full path. Decoding needs
// no GPU: a texture keeps its RGBA8 pixels until the renderer uploads them.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

// Loads images (PNG, JPEG, ... through SDL2_image) into Texture2D objects and keeps them until
// they are removed. Main thread only.
class TextureCache {
  public:
    static TextureCache* getInstance();
    // Drops the instance and every texture it holds (tests).
    static void destroyInstance();

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of an image file, decoded on first use. `path` goes through
    // FileUtils::fullPathForFilename. A missing or undecodable file gives nullptr and one logged
    // error naming it. The cache holds the texture; callers that keep it retain it.
    Texture2D* addImage(const std::string& path);
    // Stores `texture` under `key` (replacing what was there).
    void addTexture(Texture2D* texture, const std::string& key);
    // The texture stored under `key`, or under its full path; nullptr when there is none.
    Texture2D* getTextureForKey(const std::string& key) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures that nobody but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();

    size_t getTextureCount() const { return mTextures.size(); }

  private:
    std::map<std::string, RefPtr<Texture2D>> mTextures;
};

}  // namespace engine
