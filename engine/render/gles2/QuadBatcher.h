// Gathers consecutive quads that share a texture and a blend mode into one run, so the GL back end
// draws each run with a single call. Free of GL, so its rules are checked without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"

namespace engine {

class Texture2D;

// What two quads must share to go into one draw call. Stencil and scissor changes are not part
// of it: the renderer flushes before it changes them.
struct BatchKey {
    Texture2D* texture = nullptr;  // nullptr: solid colour
    BlendFunc blend;
    bool operator==(const BatchKey&) const = default;
};

class QuadBatcher {
  public:
    // 16-bit indices address 65536 vertices, four per quad.
    static constexpr size_t MAX_QUADS = 16384;

    // Receives each finished run: its key and its quads (valid only during the call).
    using DrawFunc = std::function<void(const BatchKey& key, const Quad* quads, size_t count)>;

    explicit QuadBatcher(DrawFunc draw, size_t maxQuads = MAX_QUADS);

    // Appends `quad`; a different key (or a full run) first hands the pending run over. `flags`
    // are the quad's properties (the back end's bits); a run carries those all its quads share.
    void add(const Quad& quad, const BatchKey& key, uint8_t flags = 0);
    // Hands the pending run over now (before a state change, and at the end of a frame).
    void flush();
    // Drops the pending run without drawing it (a lost context, a test).
    void discard();

    size_t getPendingCount() const { return mPending.size(); }
    // The key of the pending run; meaningless while nothing is pending.
    const BatchKey& getPendingKey() const { return mKey; }
    // The flags every quad of the pending run has (read it in the draw function for its run).
    uint8_t getRunFlags() const { return mRunFlags; }
    // Runs handed over and quads added since the last resetCounters().
    size_t getDrawCallCount() const { return mDrawCalls; }
    size_t getQuadCount() const { return mQuads; }
    void resetCounters();

  private:
    DrawFunc mDraw;
    size_t mMaxQuads;
    std::vector<Quad> mPending;
    BatchKey mKey;
    uint8_t mRunFlags = 0;
    size_t mDrawCalls = 0;
    size_t mQuads = 0;
};

}  // namespace engine
