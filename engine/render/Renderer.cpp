// Quad building and the opacity modulation shared by every back end.
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quad Quad::make(const AffineTransform& t, const Rect& local, Color4B color, const Rect& uv,
                bool uvRotated) {
    Quad q;
    q.bl.position = t.apply(Vec2(local.getMinX(), local.getMinY()));
    q.br.position = t.apply(Vec2(local.getMaxX(), local.getMinY()));
    q.tl.position = t.apply(Vec2(local.getMinX(), local.getMaxY()));
    q.tr.position = t.apply(Vec2(local.getMaxX(), local.getMaxY()));
    q.bl.color = q.br.color = q.tl.color = q.tr.color = color;
    const float u0 = uv.getMinX(), u1 = uv.getMaxX(), v0 = uv.getMinY(), v1 = uv.getMaxY();
    if (uvRotated) {
        // Stored turned clockwise: the image's left edge is the region's top edge.
        q.bl.texCoord = {u0, v0};
        q.br.texCoord = {u0, v1};
        q.tl.texCoord = {u1, v0};
        q.tr.texCoord = {u1, v1};
    } else {
        // Design space has y going up while v goes down the image, so the bottom corners take v1,
        // the larger v.
        q.bl.texCoord = {u0, v1};
        q.br.texCoord = {u1, v1};
        q.tl.texCoord = {u0, v0};
        q.tr.texCoord = {u1, v0};
    }
    return q;
}

// Starts at one corner and widens over the other three, so turned and mirrored quads also give a
// box whose size is not negative.
Rect quadBounds(const Quad& quad) {
    float minX = quad.bl.position.x, maxX = minX, minY = quad.bl.position.y, maxY = minY;
    for (const QuadVertex* v : {&quad.br, &quad.tl, &quad.tr}) {
        minX = std::min(minX, v->position.x);
        maxX = std::max(maxX, v->position.x);
        minY = std::min(minY, v->position.y);
        maxY = std::max(maxY, v->position.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect intersectRects(const Rect& a, const Rect& b) {
    const float minX = std::max(a.getMinX(), b.getMinX());
    const float minY = std::max(a.getMinY(), b.getMinY());
    const float maxX = std::min(a.getMaxX(), b.getMaxX());
    const float maxY = std::min(a.getMaxY(), b.getMaxY());
    // Rectangles that merely touch count as apart: 0 to 10 and 10 to 20 give zero size. Both sizes
    // become 0 even when just one axis misses, so the area is 0 and no size is negative.
    if (maxX <= minX || maxY <= minY) return {minX, minY, 0, 0};
    return {minX, minY, maxX - minX, maxY - minY};
}

namespace {

// Along one axis: the quad spans window pixels [low, high] (the visible part [visibleLow,
// visibleHigh]) and texels [tLow, tHigh] in the same direction or reversed. Whether each end of
// the texel range needs a margin texel.
void edgeMargins(double low, double high, double visibleLow, double visibleHigh, double texels,
                 bool& marginLow, bool& marginHigh) {
    const double span = high - low;
    // With no span or no texels there is no scale to work with, so both ends get the margin, which
    // is the larger answer.
    if (span <= 0 || texels <= 0) {
        marginLow = marginHigh = true;
        return;
    }
    const double texelsPerPixel = texels / span;
    // Fragment centres sit at k + 0.5; the first and last that the quad may cover (a centre on
    // the edge itself counted in, whichever way the rasteriser decides it).
    const double firstCentre = std::ceil(visibleLow - 0.5) + 0.5;
    const double lastCentre = std::floor(visibleHigh - 0.5) + 0.5;
    // Linear filtering reaches half a texel to each side, so a centre nearer the edge than that
    // reads past it. At low 0, 64 texels over 32 pixels put the first centre 0.5 * 2 = 1 texel in:
    // no margin. With 16 texels it is 0.25 in: margin. At one texel per pixel it is exactly 0.5,
    // which needs none, but moving the quad to low 0.25 leaves 0.25 and brings the margin back.
    marginLow = (firstCentre - low) * texelsPerPixel < 0.5;
    marginHigh = (high - lastCentre) * texelsPerPixel < 0.5;
}

}  // namespace

TexelBox sampledTexels(const Quad& q, int width, int height, bool linear,
                       const FrameViewport& frame) {
    const QuadVertex* corners[] = {&q.bl, &q.br, &q.tl, &q.tr};
    // The range is taken over all four corners because mirrored and rotated regions put the
    // smallest u or v at different ones.
    float u0 = q.bl.texCoord.x, u1 = u0, v0 = q.bl.texCoord.y, v1 = v0;
    for (const QuadVertex* v : corners) {
        u0 = std::min(u0, v->texCoord.x);
        u1 = std::max(u1, v->texCoord.x);
        v0 = std::min(v0, v->texCoord.y);
        v1 = std::max(v1, v->texCoord.y);
    }
    const double w = width, h = height;
    // Rounded outwards so that partly used texels are included: u from 0.25 to 0.5 on a width of
    // 256 gives 64 to 128. Without linear filtering this range is only cut to the texture below.
    double x0 = std::floor(u0 * w), x1 = std::ceil(u1 * w);
    double y0 = std::floor(v0 * h), y1 = std::ceil(v1 * h);
    if (linear) {
        // Margins start out as needed on all sides and are dropped just where the upright case
        // below can show that nothing is read there.
        bool left = true, right = true, top = true, bottom = true;  // margins at u0, u1, v0, v1
        // Window x must depend on u alone and window y on v alone, since edgeMargins works along
        // one axis at a time. Regions stored rotated fail this test and keep all their margins.
        // The comparison is exact, so a tiny turn costs extra texels but loses none.
        const bool upright =
            q.bl.position.x == q.tl.position.x && q.br.position.x == q.tr.position.x &&
            q.bl.position.y == q.br.position.y && q.tl.position.y == q.tr.position.y &&
            q.bl.texCoord.x == q.tl.texCoord.x && q.br.texCoord.x == q.tr.texCoord.x &&
            q.bl.texCoord.y == q.br.texCoord.y && q.tl.texCoord.y == q.tr.texCoord.y;
        const Size& design = frame.designSize;
        if (upright && design.width > 0 && design.height > 0) {
            // Window pixels as GL maps them: the viewport is whole pixels.
            const double vx = static_cast<int>(frame.viewport.origin.x);
            const double vy = static_cast<int>(frame.viewport.origin.y);
            const double vw = static_cast<int>(frame.viewport.size.width);
            const double vh = static_cast<int>(frame.viewport.size.height);
            const double sx = vw / design.width, sy = vh / design.height;
            const double xa = vx + q.bl.position.x * sx, xb = vx + q.br.position.x * sx;
            const double ya = vy + q.bl.position.y * sy, yb = vy + q.tl.position.y * sy;
            const double lowX = std::min(xa, xb), highX = std::max(xa, xb);
            const double lowY = std::min(ya, yb), highY = std::max(ya, yb);
            bool lowXMargin = true, highXMargin = true, lowYMargin = true, highYMargin = true;
            // The scale comes from the quad's full extent, while the first and last centres come
            // from the part inside the viewport. A quad starting 10 pixels before the viewport has
            // its first centre 10.5 pixels in, so at one texel per pixel that end needs no margin.
            edgeMargins(lowX, highX, std::max(lowX, vx), std::min(highX, vx + vw), (u1 - u0) * w,
                        lowXMargin, highXMargin);
            edgeMargins(lowY, highY, std::max(lowY, vy), std::min(highY, vy + vh), (v1 - v0) * h,
                        lowYMargin, highYMargin);
            // Which texel end lies at which window edge (flipped sprites swap them).
            const bool uRises = (xa < xb) == (q.bl.texCoord.x < q.br.texCoord.x);
            left = uRises ? lowXMargin : highXMargin;
            right = uRises ? highXMargin : lowXMargin;
            const bool vRises = (ya < yb) == (q.bl.texCoord.y < q.tl.texCoord.y);
            top = vRises ? lowYMargin : highYMargin;
            bottom = vRises ? highYMargin : lowYMargin;
        }
        // Each flag counts as 0 or 1 texel: with both margins, 64 to 128 becomes 63 to 129.
        x0 -= left;
        x1 += right;
        y0 -= top;
        y1 += bottom;
    }
    TexelBox box;
    // Clamped before the conversion to int, so a margin at the texture's border, such as -1, falls
    // back to 0.
    box.x0 = static_cast<int>(std::clamp(x0, 0.0, w));
    box.x1 = static_cast<int>(std::clamp(x1, 0.0, w));
    box.y0 = static_cast<int>(std::clamp(y0, 0.0, h));
    box.y1 = static_cast<int>(std::clamp(y1, 0.0, h));
    return box;
}

// Works out the area in design units, scales it by the share left after clipping, then converts it
// to window pixels. A 100 x 50 quad on a 480 x 320 design shown at 960 x 640 has area 5000 and 4
// pixels per unit, so 20000; half off the design area it gives 10000.
double filledPixels(const Quad& quad, const FrameViewport& frame, const Rect* clip) {
    const Size& design = frame.designSize;
    if (design.width <= 0 || design.height <= 0) return 0;
    // Twice the signed area of the two triangles bl-br-tl and tl-br-tr.
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return static_cast<double>(a.x - o.x) * (b.y - o.y) -
               static_cast<double>(a.y - o.y) * (b.x - o.x);
    };
    // Each triangle's area is made positive on its own, so mirrored quads, whose corners run the
    // other way round, count like the rest.
    const double area = (std::abs(cross(quad.bl.position, quad.br.position, quad.tl.position)) +
                         std::abs(cross(quad.tl.position, quad.br.position, quad.tr.position))) /
                        2;
    if (area <= 0) return 0;
    const Rect bounds = quadBounds(quad);
    Rect visible = intersectRects(bounds, Rect(0, 0, design.width, design.height));
    if (clip) visible = intersectRects(visible, *clip);
    const double boundsArea = static_cast<double>(bounds.size.width) * bounds.size.height;
    const double visibleArea = static_cast<double>(visible.size.width) * visible.size.height;
    // The share is measured on the bounding box: exact for upright rectangles, an estimate for
    // turned quads. The limit of 1 keeps rounding from adding pixels.
    const double share = boundsArea > 0 ? std::min(1.0, visibleArea / boundsArea) : 0;
    const double pixelsPerPoint =
        (frame.viewport.size.width / design.width) * (frame.viewport.size.height / design.height);
    return area * share * pixelsPerPoint;
}

void Renderer::drawQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) {
    const float m = getOpacityModulation();
    // At full opacity the quad is passed on without a copy. Below that the colours are changed in
    // a copy, leaving the caller's quad as it was.
    if (m >= 1.f) {
        submitQuad(quad, texture, blend);
        return;
    }
    Quad q = quad;
    for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        // Adding 0.5 rounds to the nearest value: 255 at 0.5 gives 128. The factor lies between 0
        // and 1 because pushOpacity clamps it, so the result fits in a byte.
        v->color.a = static_cast<uint8_t>(v->color.a * m + 0.5f);
        // Premultiplied sources carry the alpha in the colour too.
        if (blend.src == BlendFactor::ONE) {
            v->color.r = static_cast<uint8_t>(v->color.r * m + 0.5f);
            v->color.g = static_cast<uint8_t>(v->color.g * m + 0.5f);
            v->color.b = static_cast<uint8_t>(v->color.b * m + 0.5f);
        }
    }
    submitQuad(q, texture, blend);
}

void Renderer::pushOpacity(float factor) {
    factor = std::clamp(factor, 0.f, 1.f);
    // Stores the product with the levels below, so drawQuad needs just the top entry and a pop
    // restores the previous value. Pushing 0.5 twice gives 0.25.
    mOpacityStack.push_back(getOpacityModulation() * factor);
}

void Renderer::popOpacity() {
    // A pop without a matching push does nothing, and the modulation stays at 1.
    if (!mOpacityStack.empty()) mOpacityStack.pop_back();
}

}  // namespace engine
