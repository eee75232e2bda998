// Image decoding (SDL2_image, no video subsystem) and the texture cache.
#include "engine/media/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/base/StartupTrace.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SdlSurfacePtr.h"

namespace engine {

namespace {

std::unique_ptr<TextureCache>& textureCacheSlot() {
    // One per thread.
    return perThread<std::unique_ptr<TextureCache>>();
}

// SDL_image's set-up keeps process-wide state: it runs under this lock. Decoding itself keeps
// its state in each image's own decoder and surfaces (SDL guards its shared pixel formats), so
// threads bringing up games side by side decode their sheets at once.
std::mutex& decoderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Decodes an encoded image into straight-alpha RGBA8 rows, top row first. On failure returns
// false and sets `error`.
bool decodeImage(const std::vector<uint8_t>& data, int& width, int& height,
                 std::vector<uint8_t>& rgba, std::string& error) {
    StartupTrace::Scope timed("image decoding");
    if (data.empty()) {
        error = "empty file";
        return false;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!stream) {
        error = SDL_GetError();
        return false;
    }
    SdlSurfacePtr decoded(IMG_Load_RW(stream, 1));
    if (!decoded) {
        error = IMG_GetError();
        return false;
    }
    // Sheets are large: at most two copies of the pixels live at once (the decoder's and ours).
    SdlSurfacePtr converted;
    if (decoded->format->format == SDL_PIXELFORMAT_RGBA32) {
        converted = std::move(decoded);
    } else {
        converted.reset(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        decoded.reset();
    }
    if (!converted) {
        error = SDL_GetError();
        return false;
    }
    width = converted->w;
    height = converted->h;
    if (width <= 0 || height <= 0) {
        error = "image has no pixels";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<size_t>(height));
    SDL_LockSurface(converted.get());
    const auto* source = static_cast<const uint8_t*>(converted->pixels);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rgba[rowBytes * static_cast<size_t>(y)],
                    source + static_cast<ptrdiff_t>(y) * converted->pitch, rowBytes);
    }
    SDL_UnlockSurface(converted.get());
    return true;
}

}  // namespace

TextureCache* TextureCache::getInstance() {
    auto& slot = textureCacheSlot();
    if (!slot) slot = std::make_unique<TextureCache>();
    return slot.get();
}

void TextureCache::destroyInstance() {
    textureCacheSlot().reset();
}

TextureCache::TextureCache() {
    // Only the decoders: decoding needs neither a window nor the video subsystem.
    std::lock_guard<std::mutex> lock(decoderMutex());
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

TextureCache::~TextureCache() = default;

Texture2D* TextureCache::addImage(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    // A loaded texture needs no look at the disk.
    if (auto it = mTextures.find(fullPath); !fullPath.empty() && it != mTextures.end()) {
        return it->second.get();
    }
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        logError("textures: image file not found: %s", path.c_str());
        return nullptr;
    }

    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!decodeImage(files->getDataFromFile(fullPath), width, height, rgba, error)) {
        logError("textures: cannot decode image %s: %s", fullPath.c_str(), error.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithPixels(width, height, std::move(rgba));
    if (!texture) {
        logError("textures: cannot create a texture for %s", fullPath.c_str());
        return nullptr;
    }
    mTextures[fullPath] = texture;
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    mTextures[key] = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = mTextures.find(key);
    if (it != mTextures.end()) return it->second.get();
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(key);
    it = mTextures.find(fullPath);
    return it != mTextures.end() ? it->second.get() : nullptr;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    std::erase_if(mTextures,
                  [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (mTextures.erase(key) > 0) return;
    mTextures.erase(FileUtils::getInstance()->fullPathForFilename(key));
}

void TextureCache::removeUnusedTextures() {
    // A texture stored under several keys counts one reference per key.
    std::map<Texture2D*, uint32_t> cacheReferences;
    for (const auto& [key, texture] : mTextures) ++cacheReferences[texture.get()];
    std::erase_if(mTextures, [&](const auto& entry) {
        Texture2D* texture = entry.second.get();
        return texture->getReferenceCount() <= cacheReferences[texture];
    });
}

void TextureCache::removeAllTextures() {
    mTextures.clear();
}

}  // namespace engine
