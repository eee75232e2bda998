// Particle drawing: one quad per live particle, turned and tinted.
#include "engine/ui/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

// Builds reference-counted particle systems and turns their live particles into textured quads.
// Creation loads the emitter through the base class and yields either an autoreleased system or
// nullptr. Simulation stays in the base class: draw only reads the particles, texture region and
// blend function held there, and issues one drawQuad per particle.
ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plist) {
    auto* system = new ParticleSystemQuad();
    if (!system->initWithFile(plist)) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystemQuad* ParticleSystemQuad::createWithDictionary(const ValueMap& dictionary,
                                                             const std::string& source) {
    auto* system = new ParticleSystemQuad();
    if (!system->initWithDictionary(dictionary, source)) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

void ParticleSystemQuad::draw(Renderer& renderer, const AffineTransform& transform, uint32_t) {
    if (mParticles.empty()) return;
    // FREE particles are kept in world space while the quads go through this node's transform, so
    // the inverse cancels the emitter's own movement.
    AffineTransform worldToNode = transform.inverse();
    for (const Particle& p : mParticles) {
        Vec2 centre;
        switch (mPositionType) {
            case PositionType::FREE:
                centre = worldToNode.apply(p.startPos + p.pos);
                break;
            case PositionType::RELATIVE:
                // Takes off the node's position, which the transform adds again when the quad is
                // placed.
                centre = p.startPos + p.pos - getPosition();
                break;
            default:
                centre = p.pos;
                break;
        }
        float radians = p.rotation * 3.14159265358979f / 180;
        float c = std::cos(radians), s = std::sin(radians);
        // Clockwise turn about the particle's centre, then the move to it.
        AffineTransform local{c, -s, s, c, centre.x, centre.y};
        float half = p.size / 2;
        // NaN reads as 0 (std::clamp would pass it on to an undefined cast).
        auto byte = [](float v) {
            // Adding 0.5 rounds instead of truncating: 0.5 becomes 128, and anything above 1
            // becomes 255.
            return static_cast<uint8_t>((v > 0 ? (v < 1 ? v : 1.f) : 0.f) * 255 + 0.5f);
        };
        // The node's opacity scales alpha only; the particle's red, green and blue pass through
        // unchanged.
        Color4B color(byte(p.color.r), byte(p.color.g), byte(p.color.b),
                      byte(p.color.a * getDisplayedOpacity() / 255.f));
        renderer.drawQuad(Quad::make(transform.concat(local), Rect(-half, -half, p.size, p.size),
                                     color, mTextureRegion, mTextureRegionRotated),
                          mTexture.get(), mBlendFunc);
    }
}

}  // namespace engine
