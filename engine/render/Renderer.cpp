// Quad building and the opacity modulation shared by every back end.
#include "engine/render/Renderer.h"

#include <algorithm>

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
        q.bl.texCoord = {u0, v1};
        q.br.texCoord = {u1, v1};
        q.tl.texCoord = {u0, v0};
        q.tr.texCoord = {u1, v0};
    }
    return q;
}

void Renderer::drawQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) {
    const float m = getOpacityModulation();
    if (m >= 1.f) {
        submitQuad(quad, texture, blend);
        return;
    }
    Quad q = quad;
    for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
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
    mOpacityStack.push_back(getOpacityModulation() * factor);
}

void Renderer::popOpacity() {
    if (!mOpacityStack.empty()) mOpacityStack.pop_back();
}

}  // namespace engine
