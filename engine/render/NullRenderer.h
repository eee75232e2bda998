// The headless renderer: draws nothing, but records what would be drawn (quads, batches, stencil
// use) so tests and the simulator can check a screen.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

class NullRenderer : public Renderer {
  public:
    struct DrawnQuad {
        Quad quad;
        RefPtr<Texture2D> texture;  // null for solid colour
        BlendFunc blend;
        int stencilDepth = 0;      // clipping levels around the quad
        bool stencilMask = false;  // drawn into the mask rather than to the screen
        bool scissored = false;
        Rect scissor;  // the clip in force when `scissored`
        // The quad's bounding box in design space.
        Rect bounds() const;
    };

    void beginFrame(const FrameViewport& frame) override;
    void endFrame() override;
    void beginStencil(float alphaThreshold, bool inverted) override;
    void beginStencilContent() override;
    void endStencil() override;
    void beginScissor(const Rect& designRect) override;
    void endScissor() override;

    // Counts of the last frame (or since the last beginFrame).
    size_t getQuadCount() const { return mQuadCount; }
    size_t getBatchCount() const { return mBatches; }
    size_t getStencilCount() const { return mStencils; }
    // Window pixels the frame's quads fill (each counted as often as it is drawn over), and that
    // over the design area's pixels: the overdraw.
    double getFilledPixels() const { return mFilledPixels; }
    double getOverdraw() const;
    const std::vector<DrawnQuad>& getQuads() const { return mQuads; }
    const FrameViewport& getFrame() const { return mFrame; }
    size_t getFrameCount() const { return mFrames; }
    // Nested stencil levels still open (0 after a well-formed frame).
    int getOpenStencilDepth() const { return static_cast<int>(mStencilStack.size()); }
    // Keeps recorded quads across frames when false (the default drops them at beginFrame).
    void setClearEachFrame(bool clear) { mClearEachFrame = clear; }
    // Counts only, without keeping the quads (benchmarks, the simulator); recording is on by
    // default so tests can look at what was drawn.
    void setRecordQuads(bool record) { mRecordQuads = record; }
    void clear();

  protected:
    void submitQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) override;

  private:
    struct StencilLevel {
        bool writingMask = true;
    };
    void breakBatch() { mBatchOpen = false; }

    std::vector<DrawnQuad> mQuads;
    std::vector<StencilLevel> mStencilStack;
    std::vector<Rect> mScissorStack;
    FrameViewport mFrame;
    size_t mQuadCount = 0;
    size_t mBatches = 0;
    size_t mStencils = 0;
    double mFilledPixels = 0;
    size_t mFrames = 0;
    bool mBatchOpen = false;
    Texture2D* mBatchTexture = nullptr;
    BlendFunc mBatchBlend;
    bool mClearEachFrame = true;
    bool mRecordQuads = true;
};

}  // namespace engine
