// A texture: its size in pixels, the RGBA8 pixels kept until a renderer uploads them, and the
// renderer's handle once it has.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture2D : public Ref {
  public:
    // A texture of the given pixel size without pixels (headless runs, tests).
    static Texture2D* create(int pixelsWide, int pixelsHigh);
    // `rgba` holds pixelsWide * pixelsHigh * 4 bytes, rows top to bottom, straight alpha. A buffer
    // of the wrong size is logged and dropped (the texture keeps its size).
    static Texture2D* createWithPixels(int pixelsWide, int pixelsHigh, std::vector<uint8_t> rgba);

    int getPixelsWide() const { return mPixelsWide; }
    int getPixelsHigh() const { return mPixelsHigh; }
    Size getContentSizeInPixels() const {
        return {static_cast<float>(mPixelsWide), static_cast<float>(mPixelsHigh)};
    }
    // Pixels divided by the director's content scale factor.
    Size getContentSize() const;

    bool hasPixels() const { return !mPixels.empty(); }
    const std::vector<uint8_t>& getPixels() const { return mPixels; }
    // Replaces the pixels (same rules as createWithPixels) and marks the texture for re-upload.
    bool setPixels(int pixelsWide, int pixelsHigh, std::vector<uint8_t> rgba);
    // A renderer may free the CPU copy once uploaded; what is opaque stays known.
    void releasePixels();

    // True when every pixel of the box x0 <= x < x1, y0 <= y < y1 (pixels, rows from the top;
    // cut to the texture) has alpha 255. Known from the pixels, and after they are released from
    // what was learnt of them before; false when unknown or the box is empty.
    bool isOpaqueRegion(int x0, int y0, int x1, int y1);
    // Learns which pixels are opaque while the pixels are here (releasePixels does it too).
    void learnOpacity();

    // The renderer's own id for the uploaded texture; 0 while not uploaded.
    unsigned getRendererHandle() const { return mRendererHandle; }
    void setRendererHandle(unsigned handle) { mRendererHandle = handle; }
    // Bumped each time the pixels change, so a renderer knows to upload again.
    unsigned getGeneration() const { return mGeneration; }

    // Told about every texture destroyed while it holds a renderer handle, so the renderer can
    // free its copy without keeping textures alive itself. One listener (the renderer's);
    // nullptr removes it.
    using DestroyListener = std::function<void(Texture2D* texture)>;
    static void setDestroyListener(DestroyListener listener);
    // Told about every texture that has just been given pixels, so a renderer can upload them at
    // once and free the CPU copy (a decoded sheet is then never held twice). One listener;
    // nullptr removes it.
    using PixelsListener = std::function<void(Texture2D* texture)>;
    static void setPixelsListener(PixelsListener listener);
    ~Texture2D() override;

    bool hasPremultipliedAlpha() const { return mPremultipliedAlpha; }
    void setPremultipliedAlpha(bool premultiplied) { mPremultipliedAlpha = premultiplied; }

    // Linear filtering unless switched off (pixel-art digits may want nearest).
    bool isAntiAlias() const { return mAntiAlias; }
    void setAntiAlias(bool antiAlias) { mAntiAlias = antiAlias; }

  protected:
    Texture2D() = default;

  private:
    int mPixelsWide = 0;
    int mPixelsHigh = 0;
    std::vector<uint8_t> mPixels;
    // The opaque runs of each row: row y has the [start, end) pairs mOpaqueRuns[2 * i ...] for i
    // in mOpaqueRowStart[y] .. mOpaqueRowStart[y + 1].
    bool mOpacityKnown = false;
    bool mAllOpaque = false;
    std::vector<uint32_t> mOpaqueRowStart;
    std::vector<uint16_t> mOpaqueRuns;
    std::unordered_map<uint64_t, bool> mOpaqueAnswers;  // boxes asked before
    unsigned mRendererHandle = 0;
    unsigned mGeneration = 0;
    bool mPremultipliedAlpha = false;
    bool mAntiAlias = true;
};

}  // namespace engine
