// Texture sizes and the pixels waiting for upload.
#include "engine/render/Texture2D.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace engine {

namespace {
// Never destroyed: textures held by static caches may go after the end of main().
Texture2D::DestroyListener& destroyListener() {
    static auto* listener = new Texture2D::DestroyListener();
    return *listener;
}
}  // namespace

void Texture2D::setDestroyListener(DestroyListener listener) {
    destroyListener() = std::move(listener);
}

Texture2D::~Texture2D() {
    if (mRendererHandle != 0 && destroyListener()) destroyListener()(this);
}

Texture2D* Texture2D::create(int pixelsWide, int pixelsHigh) {
    auto* texture = new Texture2D();
    texture->mPixelsWide = pixelsWide > 0 ? pixelsWide : 0;
    texture->mPixelsHigh = pixelsHigh > 0 ? pixelsHigh : 0;
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithPixels(int pixelsWide, int pixelsHigh, std::vector<uint8_t> rgba) {
    Texture2D* texture = create(pixelsWide, pixelsHigh);
    texture->setPixels(pixelsWide, pixelsHigh, std::move(rgba));
    return texture;
}

bool Texture2D::setPixels(int pixelsWide, int pixelsHigh, std::vector<uint8_t> rgba) {
    if (pixelsWide <= 0 || pixelsHigh <= 0 ||
        rgba.size() != static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * 4) {
        logError("Texture2D: %zu bytes of pixels do not fit a %dx%d RGBA image", rgba.size(),
                 pixelsWide, pixelsHigh);
        return false;
    }
    mPixelsWide = pixelsWide;
    mPixelsHigh = pixelsHigh;
    mPixels = std::move(rgba);
    ++mGeneration;
    return true;
}

void Texture2D::releasePixels() {
    std::vector<uint8_t>().swap(mPixels);
}

Size Texture2D::getContentSize() const {
    return getContentSizeInPixels() * (1 / Director::getInstance()->getContentScaleFactor());
}

}  // namespace engine
