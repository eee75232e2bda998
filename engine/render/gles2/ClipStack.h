// The stencil and scissor bookkeeping of the GL back end, free of GL: which stencil bits each
// clipping level owns, the stencil test every quad gets, and the scissor box in window pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Renderer.h"

namespace engine {

// One level of clipping takes one bit of the 8-bit stencil buffer, so levels nest up to eight
// deep. While a level builds its mask, quads write its bit (colour writes off) where their alpha
// passes the threshold; while its content draws, a pixel passes when every open level agrees
// (bit set, or clear for an inverted level).
class ClipStack {
  public:
    static constexpr int MAX_STENCIL_LEVELS = 8;

    // The stencil state the renderer applies to the quads that follow.
    struct StencilState {
        bool testEnabled = false;
        bool writingMask = false;  // colour writes off, the level's bit is written
        uint8_t writeMask = 0;     // glStencilMask
        uint8_t ref = 0;           // glStencilFunc(func, ref, funcMask)
        uint8_t funcMask = 0;
        bool funcAlways = false;  // GL_ALWAYS while writing a mask, else GL_EQUAL
        // Fragments at or below this alpha are discarded; negative: none are.
        float alphaThreshold = -1;
        bool operator==(const StencilState&) const = default;
    };

    // Pixel box (origin bottom-left of the window).
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const PixelRect&) const = default;
    };

    // Forgets every level (start of a frame) and takes the frame's mapping for scissor boxes.
    void reset(const FrameViewport& frame);

    // A new level; false (logged) past eight levels, and the level then clips nothing.
    bool pushStencil(float alphaThreshold, bool inverted);
    // The open level stops writing its mask and starts clipping.
    void beginContent();
    void popStencil();
    int getStencilDepth() const { return static_cast<int>(mLevels.size()); }
    // The bit the newest real level writes (the renderer clears it before drawing the mask); 0
    // when the newest level is over the limit or there is none.
    uint8_t getNewestBit() const;
    StencilState getStencilState() const;

    // A scissor level: `designRect` mapped into window pixels (rounded outwards), cut to the
    // enclosing box.
    void pushScissor(const Rect& designRect);
    void popScissor();
    std::optional<PixelRect> getScissor() const;

    // Levels left open (the frame's end logs them).
    size_t getOpenScissorCount() const { return mScissors.size(); }

  private:
    struct Level {
        uint8_t bit = 0;  // 0: over the limit, clips nothing
        bool inverted = false;
        bool writingMask = true;
        float alphaThreshold = 0;
    };
    std::vector<Level> mLevels;
    std::vector<PixelRect> mScissors;
    FrameViewport mFrame;
};

}  // namespace engine
