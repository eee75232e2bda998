// Run building for the GL back end.
#include "engine/render/gles2/QuadBatcher.h"

#include <algorithm>
#include <utility>

namespace engine {

// Quads collect in mPending under one key until the key changes, the run is full or flush() is
// called; the draw function then receives them in one call. The limit is at least 1, so a run can
// always take a quad.
QuadBatcher::QuadBatcher(DrawFunc draw, size_t maxQuads)
    : mDraw(std::move(draw)), mMaxQuads(std::clamp<size_t>(maxQuads, 1, MAX_QUADS)) {
    mPending.reserve(std::min<size_t>(mMaxQuads, 1024));
}

void QuadBatcher::add(const Quad& quad, const BatchKey& key, uint8_t flags) {
    if (!mPending.empty() && (!(key == mKey) || mPending.size() >= mMaxQuads)) flush();
    // The first quad sets the flags afresh; later ones can only clear bits: 3, then 1, leaves 1.
    mRunFlags = mPending.empty() ? flags : static_cast<uint8_t>(mRunFlags & flags);
    mKey = key;
    mPending.push_back(quad);
    ++mQuads;
}

void QuadBatcher::flush() {
    if (mPending.empty()) return;
    ++mDrawCalls;
    if (mDraw) mDraw(mKey, mPending.data(), mPending.size());
    mPending.clear();
}

void QuadBatcher::discard() {
    mPending.clear();
}

void QuadBatcher::resetCounters() {
    mDrawCalls = 0;
    mQuads = 0;
}

}  // namespace engine
