// Particle files: any file builds an emitter or is refused, and an emitter built runs and draws
// for a while without fault, however odd its numbers.
#include <filesystem>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/io/PropertyList.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ParticleSystemQuad.h"
#include "fuzz/FuzzSupport.h"

// Parses the input as a property list, builds an emitter from it and steps the director with the
// emitter in a scene shared by all inputs. An empty map or a null emitter ends the attempt without
// a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    // Built once, after setUp has created the scratch folder the image is copied into. The extra
    // retain keeps the scene through the pool clearing below.
    static engine::Scene* scene = [] {
        std::filesystem::copy_file(DP_SOURCE_DIR "/tests/unit/engine_ui/fixtures/dot.png",
                                   fuzz::scratchDir() + "particle_star.png",
                                   std::filesystem::copy_options::overwrite_existing);
        engine::Scene* s = engine::Scene::create();
        s->retain();
        engine::Director::getInstance()->runWithScene(s);
        engine::Director::getInstance()->step(1.0f / 60);
        return s;
    }();
    engine::ValueMap map =
        engine::PropertyList::parseMap(fuzz::bytesOf(data, size), "fuzz_particle.plist");
    if (map.empty()) {
        fuzz::takeErrorCount();
        return 0;
    }
    engine::ParticleSystemQuad* system =
        engine::ParticleSystemQuad::createWithDictionary(map, fuzz::scratchDir() + "fuzz.plist");
    if (system) {
        scene->addChild(system);
        engine::Director* director = engine::Director::getInstance();
        director->step(1.0f / 60);
        // A half-second jump between two normal frames exercises a large time step.
        director->step(0.5f);
        director->step(1.0f / 60);
        // The scene outlives this input, so emitters would otherwise pile up and run during later
        // ones.
        system->removeFromParent();
    }
    engine::AutoreleasePool::getInstance().clear();
    fuzz::takeErrorCount();
    return 0;
}
