// The draw pass's only way to the screen: nodes hand over textured quads already in design
// coordinates (world space); a back end (GLES2 on devices and the desktop, the null renderer when
// headless) turns them into draw calls. Consecutive quads of one texture, blend mode and stencil
// state form a batch, so a back end can draw each batch with one call.
#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/render/BlendFunc.h"

namespace engine {

class Texture2D;

// One corner of a quad: design-space position, straight-alpha colour, texture coordinate
// (0..1, v down the image).
struct QuadVertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

struct Quad {
    QuadVertex bl, br, tl, tr;

    // The rectangle `local` (node space) under `transform`, one colour, texture region `uv`
    // (origin = top-left of the region in 0..1 texture space). `uvRotated` means the region is
    // stored turned 90 degrees clockwise in the texture, as sprite-sheet packers do.
    static Quad make(const AffineTransform& transform, const Rect& local, Color4B color,
                     const Rect& uv = Rect(0, 0, 1, 1), bool uvRotated = false);
};

// What a frame draws into: the design area and where it lands in the window.
struct FrameViewport {
    Size designSize;  // design points
    Rect viewport;    // window pixels, origin bottom-left
    Size frameSize;   // window pixels
    Color4F clearColor{0, 0, 0, 1};
};

// The window pixels `quad` fills: its area, cut to the design area (and to `clip`, design space,
// when given), in window pixels. Overdraw counts add this up over a frame.
double filledPixels(const Quad& quad, const FrameViewport& frame, const Rect* clip = nullptr);
// The quad's bounding box in design space.
Rect quadBounds(const Quad& quad);
// The texels a quad's fragments read from a texture of `width` x `height` pixels: x0 <= x < x1,
// y0 <= y < y1, rows from the top, cut to the texture. Linear filtering reads half a texel around
// each sample: an edge whose first fragments sample at least half a texel inside the region
// (minified art, or an edge on the screen's border) reads nothing past it; other edges, and quads
// that are turned, are given a texel more.
struct TexelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
TexelBox sampledTexels(const Quad& quad, int width, int height, bool linear,
                       const FrameViewport& frame);
// The overlap of two rectangles; an empty rectangle (zero size) when they do not meet.
Rect intersectRects(const Rect& a, const Rect& b);

class Renderer {
  public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const FrameViewport& frame) = 0;
    virtual void endFrame() = 0;
    // Lets go of the textures a renderer keeps from earlier frames (a cached backdrop), so a
    // screen being replaced can free its sheets before the next one loads its own.
    virtual void releaseCachedFrame() {}

    // Draws `quad` with `texture` (nullptr: a solid colour) and `blend`. The colour is first
    // multiplied by the current opacity modulation (transitions fade whole scenes with it).
    void drawQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend);

    // Clipping: quads between beginStencil and beginStencilContent only build the mask (pixels
    // whose alpha exceeds `alphaThreshold`; `inverted` keeps the outside instead); quads between
    // beginStencilContent and endStencil are drawn where the mask allows. Nesting is allowed, each
    // level clipping within the levels around it.
    virtual void beginStencil(float alphaThreshold, bool inverted) = 0;
    virtual void beginStencilContent() = 0;
    virtual void endStencil() = 0;

    // Rectangular clipping (scroll views): quads until the matching end are cut to `designRect`
    // (design space, axis-aligned), intersected with any enclosing scissor.
    virtual void beginScissor(const Rect& designRect) = 0;
    virtual void endScissor() = 0;

    // Multiplies every colour drawn until the matching pop by `factor` (0..1), nested.
    void pushOpacity(float factor);
    void popOpacity();
    float getOpacityModulation() const {
        return mOpacityStack.empty() ? 1.f : mOpacityStack.back();
    }

  protected:
    // Receives each quad after modulation.
    virtual void submitQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) = 0;

  private:
    std::vector<float> mOpacityStack;
};

}  // namespace engine
