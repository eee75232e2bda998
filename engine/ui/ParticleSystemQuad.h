// A particle system drawn as one textured quad per particle.
#pragma once

#include <string>

#include "engine/ui/ParticleSystem.h"

namespace engine {

class ParticleSystemQuad : public ParticleSystem {
  public:
    // From a particle plist found through FileUtils; nullptr (logged) when it cannot be read.
    static ParticleSystemQuad* create(const std::string& plist);
    static ParticleSystemQuad* createWithDictionary(const ValueMap& dictionary,
                                                    const std::string& source);

    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;
};

}  // namespace engine
