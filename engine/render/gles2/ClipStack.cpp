// Stencil bits and scissor boxes for nested clipping.
#include "engine/render/gles2/ClipStack.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {

// Keeps a stack of stencil levels and a stack of scissor boxes, and works out from them the state
// a renderer should set. A stencil level goes through pushStencil, beginContent and popStencil,
// and getStencilState combines the open levels into one test. Scissor boxes are cut to their
// parent when pushed, so the top one alone is enough. Calls without a matching begin are logged
// and ignored. The frame given to reset maps design units to pixels, so it must come before the
// first pushScissor.
void ClipStack::reset(const FrameViewport& frame) {
    mFrame = frame;
    mLevels.clear();
    mScissors.clear();
}

// The bit follows from the number of real levels: with three open, the next gets 1 << 3 = 8. A
// level over the limit is still pushed, with bit 0, so that its popStencil removes it and not the
// level around it.
bool ClipStack::pushStencil(float alphaThreshold, bool inverted) {
    Level level;
    level.inverted = inverted;
    level.alphaThreshold = alphaThreshold;
    int realLevels = 0;
    for (const Level& l : mLevels) realLevels += l.bit != 0;
    const bool fits =
        realLevels == static_cast<int>(mLevels.size()) && realLevels < MAX_STENCIL_LEVELS;
    if (fits) {
        level.bit = static_cast<uint8_t>(1u << realLevels);
    } else {
        logError("GLES2Renderer: clipping nested deeper than %d levels is drawn unclipped",
                 MAX_STENCIL_LEVELS);
    }
    mLevels.push_back(level);
    return fits;
}

void ClipStack::beginContent() {
    if (mLevels.empty()) {
        logError("GLES2Renderer: beginStencilContent without beginStencil");
        return;
    }
    mLevels.back().writingMask = false;
}

void ClipStack::popStencil() {
    if (mLevels.empty()) {
        logError("GLES2Renderer: endStencil without beginStencil");
        return;
    }
    mLevels.pop_back();
}

uint8_t ClipStack::getNewestBit() const {
    return mLevels.empty() ? 0 : mLevels.back().bit;
}

// While content draws, each real level adds its bit to the mask, and to ref unless inverted. A
// normal level with bit 1 around an inverted one with bit 2 gives funcMask 3 and ref 1.
ClipStack::StencilState ClipStack::getStencilState() const {
    StencilState state;
    // Levels over the limit take no part: their quads draw as if they were not clipped.
    uint8_t mask = 0, ref = 0;
    const Level* newest = nullptr;
    for (const Level& l : mLevels) {
        if (l.bit == 0) continue;
        newest = &l;
    }
    if (!newest) return state;
    state.testEnabled = true;
    for (const Level& l : mLevels) {
        if (l.bit == 0 || &l == newest) continue;
        mask |= l.bit;
        if (!l.inverted) ref |= l.bit;
    }
    if (newest->writingMask) {
        // The mask is written everywhere the stencil draws; the enclosing levels still clip the
        // content later, so the mask needs no test of its own.
        state.writingMask = true;
        state.funcAlways = true;
        state.writeMask = newest->bit;
        state.ref = newest->bit;
        state.funcMask = newest->bit;
        state.alphaThreshold = newest->alphaThreshold;
    } else {
        mask |= newest->bit;
        if (!newest->inverted) ref |= newest->bit;
        state.writeMask = 0;
        state.ref = ref;
        state.funcMask = mask;
    }
    return state;
}

// With a scale of 2 and the viewport at 0, a rect from 10.25 to 30.25 covers 20.5 to 60.5 and
// becomes pixels 20 to 61.
void ClipStack::pushScissor(const Rect& designRect) {
    const Rect& vp = mFrame.viewport;
    const float sx = mFrame.designSize.width > 0 ? vp.size.width / mFrame.designSize.width : 1;
    const float sy = mFrame.designSize.height > 0 ? vp.size.height / mFrame.designSize.height : 1;
    // Outwards to whole pixels, but an edge that float arithmetic put a hair past a pixel
    // boundary stays on it.
    constexpr float SLACK = 1e-3f;
    auto down = [](float v) { return static_cast<int>(std::floor(v + SLACK)); };
    auto up = [](float v) { return static_cast<int>(std::ceil(v - SLACK)); };
    int x0 = down(vp.origin.x + designRect.getMinX() * sx);
    int y0 = down(vp.origin.y + designRect.getMinY() * sy);
    int x1 = up(vp.origin.x + designRect.getMaxX() * sx);
    int y1 = up(vp.origin.y + designRect.getMaxY() * sy);
    if (!mScissors.empty()) {
        const PixelRect& outer = mScissors.back();
        x0 = std::max(x0, outer.x);
        y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.width);
        y1 = std::min(y1, outer.y + outer.height);
    }
    // Boxes that do not overlap give a size of 0, not a negative one, which glScissor would
    // refuse; boxes nested inside then stay empty too.
    PixelRect box{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    mScissors.push_back(box);
}

void ClipStack::popScissor() {
    if (mScissors.empty()) {
        logError("GLES2Renderer: endScissor without beginScissor");
        return;
    }
    mScissors.pop_back();
}

std::optional<ClipStack::PixelRect> ClipStack::getScissor() const {
    if (mScissors.empty()) return std::nullopt;
    return mScissors.back();
}

}  // namespace engine
