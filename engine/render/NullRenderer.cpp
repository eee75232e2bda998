// Records the frame instead of drawing it.
#include "engine/render/NullRenderer.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

Rect NullRenderer::DrawnQuad::bounds() const {
    return quadBounds(quad);
}

// The screen's pixels come from the viewport given to the last beginFrame; a viewport without area
// gives 0 instead of a division by zero. With 960 x 640 window pixels and 1228800 filled, the
// result is 2.
double NullRenderer::getOverdraw() const {
    const double screen =
        static_cast<double>(mFrame.viewport.size.width) * mFrame.viewport.size.height;
    return screen > 0 ? mFilledPixels / screen : 0;
}

// Dropping the recorded quads also lets go of the texture references they hold. The frame count,
// the viewport and the open stencil and scissor levels stay as they are.
void NullRenderer::clear() {
    mQuads.clear();
    mQuadCount = 0;
    mBatches = 0;
    mStencils = 0;
    mFilledPixels = 0;
    mBatchOpen = false;
    mBatchTexture = nullptr;
}

void NullRenderer::beginFrame(const FrameViewport& frame) {
    mFrame = frame;
    if (mClearEachFrame) clear();
    // Even when the counts carry over from earlier frames, the first quad of a frame starts a new
    // batch.
    mBatchOpen = false;
    mStencilStack.clear();
    mScissorStack.clear();
}

// Open levels are reported but left in place, so getOpenStencilDepth still shows them until the
// next beginFrame empties the stacks.
void NullRenderer::endFrame() {
    ++mFrames;
    if (!mScissorStack.empty()) {
        logError("NullRenderer: %zu scissor levels left open at the end of the frame",
                 mScissorStack.size());
    }
    if (!mStencilStack.empty()) {
        logError("NullRenderer: %zu stencil levels left open at the end of the frame",
                 mStencilStack.size());
    }
}

void NullRenderer::beginStencil(float, bool) {
    breakBatch();
    mStencilStack.push_back({true});
    ++mStencils;
}

void NullRenderer::beginStencilContent() {
    breakBatch();
    if (mStencilStack.empty()) {
        logError("NullRenderer: beginStencilContent without beginStencil");
        return;
    }
    mStencilStack.back().writingMask = false;
}

void NullRenderer::endStencil() {
    breakBatch();
    if (mStencilStack.empty()) {
        logError("NullRenderer: endStencil without beginStencil");
        return;
    }
    mStencilStack.pop_back();
}

void NullRenderer::beginScissor(const Rect& designRect) {
    breakBatch();
    Rect clip = designRect;
    if (!mScissorStack.empty()) {
        const Rect& outer = mScissorStack.back();
        float minX = std::max(outer.getMinX(), clip.getMinX());
        float minY = std::max(outer.getMinY(), clip.getMinY());
        float maxX = std::min(outer.getMaxX(), clip.getMaxX());
        float maxY = std::min(outer.getMaxY(), clip.getMaxY());
        // Without overlap the maximum lies below the minimum, so the size is held at 0: an outer 0
        // to 100 and an inner 120 to 150 give width 0 at x 120.
        clip = Rect(minX, minY, std::max(0.f, maxX - minX), std::max(0.f, maxY - minY));
    }
    // The stored clip is already cut to the levels around it, so the top entry alone is the clip
    // in force and a pop brings back the enclosing one.
    mScissorStack.push_back(clip);
}

void NullRenderer::endScissor() {
    breakBatch();
    if (mScissorStack.empty()) {
        logError("NullRenderer: endScissor without beginScissor");
        return;
    }
    mScissorStack.pop_back();
}

void NullRenderer::submitQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) {
    // Only neighbours can share a batch: quads with textures A, A, B, A and one blend count as 3.
    // A closed batch forces a new one even when texture and blend match.
    if (!mBatchOpen || texture != mBatchTexture || !(blend == mBatchBlend)) {
        ++mBatches;
        mBatchOpen = true;
        mBatchTexture = texture;
        mBatchBlend = blend;
    }
    ++mQuadCount;
    const bool maskOnly = !mStencilStack.empty() && mStencilStack.back().writingMask;
    // Mask quads count too: their fragments are shaded like any other.
    mFilledPixels +=
        filledPixels(quad, mFrame, mScissorStack.empty() ? nullptr : &mScissorStack.back());
    // The counts are complete by this point, so they come out the same with recording off.
    if (!mRecordQuads) return;
    DrawnQuad drawn;
    drawn.quad = quad;
    drawn.texture = texture;
    drawn.blend = blend;
    drawn.stencilDepth = static_cast<int>(mStencilStack.size());
    drawn.stencilMask = maskOnly;
    if (!mScissorStack.empty()) {
        drawn.scissored = true;
        drawn.scissor = mScissorStack.back();
    }
    mQuads.push_back(std::move(drawn));
}

}  // namespace engine
