// Texture sizes and the pixels waiting for upload.
#include "engine/render/Texture2D.h"

#include <algorithm>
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
// Starts out empty, which setPixels tests before calling, so textures work with no renderer
// present.
Texture2D::PixelsListener& pixelsListener() {
    static auto* listener = new Texture2D::PixelsListener();
    return *listener;
}
}  // namespace

void Texture2D::setPixelsListener(PixelsListener listener) {
    pixelsListener() = std::move(listener);
}

void Texture2D::setDestroyListener(DestroyListener listener) {
    destroyListener() = std::move(listener);
}

// A handle of 0 means no renderer holds a copy, so nothing is reported. The listener runs while
// the texture is being destroyed: it may still read it during the call but must not keep the
// pointer.
Texture2D::~Texture2D() {
    if (mRendererHandle != 0 && destroyListener()) destroyListener()(this);
}

// Negative sizes become 0, so -5 by 10 gives a 0x10 texture. The result is autoreleased; whoever
// wants to keep it must hold a reference.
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

// The check comes before any change, so a rejected call keeps the old pixels, generation and
// opacity answers. A 2x3 image needs 2 * 3 * 4 = 24 bytes.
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
    // Must move before the listener runs, because the renderer compares it with the generation it
    // last uploaded.
    ++mGeneration;
    mOpacityKnown = false;
    mAllOpaque = false;
    mOpaqueRowStart.clear();
    mOpaqueRuns.clear();
    mOpaqueAnswers.clear();
    // The listener may upload and call releasePixels, so getPixels can already be empty when
    // setPixels returns.
    if (pixelsListener()) pixelsListener()(this);
    return true;
}

void Texture2D::releasePixels() {
    learnOpacity();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(mPixels);
}

void Texture2D::learnOpacity() {
    if (mOpacityKnown || mPixels.empty()) return;
    // Set before the width test, so a texture that is too wide counts as known with no runs and is
    // not examined again.
    mOpacityKnown = true;
    // Runs are stored in 16 bits: wider textures are taken as having no opaque part.
    if (mPixelsWide > 65535) return;
    const auto w = static_cast<size_t>(mPixelsWide);
    // One entry more than there are rows, so row y ends at entry y + 1 even for the last row.
    // Alphas 255 255 0 255 in row 0 store the runs (0,2) and (3,4) and set entry 1 to 2.
    mOpaqueRowStart.assign(static_cast<size_t>(mPixelsHigh) + 1, 0);
    bool all = w > 0;
    for (int y = 0; y < mPixelsHigh; ++y) {
        const uint8_t* alpha = &mPixels[static_cast<size_t>(y) * w * 4 + 3];
        const size_t rowFirst = mOpaqueRuns.size();
        size_t x = 0;
        while (x < w) {
            while (x < w && alpha[x * 4] != 255) ++x;
            if (x >= w) break;
            const size_t start = x;
            while (x < w && alpha[x * 4] == 255) ++x;
            mOpaqueRuns.push_back(static_cast<uint16_t>(start));
            mOpaqueRuns.push_back(static_cast<uint16_t>(x));
        }
        const bool whole = mOpaqueRuns.size() == rowFirst + 2 && mOpaqueRuns[rowFirst] == 0 &&
                           mOpaqueRuns[rowFirst + 1] == w;
        all = all && whole;
        mOpaqueRowStart[static_cast<size_t>(y) + 1] = static_cast<uint32_t>(mOpaqueRuns.size() / 2);
    }
    mAllOpaque = all && mPixelsHigh > 0;
    if (mAllOpaque) {
        mOpaqueRowStart.clear();
        mOpaqueRuns.clear();
    }
    mOpaqueRuns.shrink_to_fit();
}

bool Texture2D::isOpaqueRegion(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, mPixelsWide);
    y1 = std::min(y1, mPixelsHigh);
    if (x0 >= x1 || y0 >= y1) return false;
    learnOpacity();
    if (!mOpacityKnown) return false;
    if (mAllOpaque) return true;
    if (mOpaqueRuns.empty()) return false;
    const uint64_t key = static_cast<uint64_t>(x0) | static_cast<uint64_t>(y0) << 16 |
                         static_cast<uint64_t>(x1) << 32 | static_cast<uint64_t>(y1) << 48;
    if (auto it = mOpaqueAnswers.find(key); it != mOpaqueAnswers.end()) return it->second;
    bool opaque = true;
    for (int y = y0; y < y1 && opaque; ++y) {
        const uint16_t* first = mOpaqueRuns.data() + 2 * mOpaqueRowStart[static_cast<size_t>(y)];
        const uint16_t* last = mOpaqueRuns.data() + 2 * mOpaqueRowStart[static_cast<size_t>(y) + 1];
        // The last run starting at or before x0 must reach x1.
        size_t lo = 0, hi = static_cast<size_t>(last - first) / 2;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (first[2 * mid] <= x0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        // Runs in a row are sorted with a gap between them, so one run must cover the whole span.
        // With runs (0,2) and (3,4), the span 1..4 finds (0,2), whose end 2 falls short of 4.
        opaque = lo > 0 && first[2 * (lo - 1) + 1] >= x1;
    }
    // Boxes asked are few (sprite frames and their sizes); keep the memory bounded all the same.
    if (mOpaqueAnswers.size() > 4096) mOpaqueAnswers.clear();
    mOpaqueAnswers.emplace(key, opaque);
    return opaque;
}

// At a content scale factor of 2, a 200x100 pixel texture measures 100x50.
Size Texture2D::getContentSize() const {
    return getContentSizeInPixels() * (1 / Director::getInstance()->getContentScaleFactor());
}

}  // namespace engine
