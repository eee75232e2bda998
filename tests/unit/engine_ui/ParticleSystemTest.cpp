// Particle systems in virtual time: emission, motion modes, auto-removal, reproducibility.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UiTestSupport.h"
#include "engine/render/NullRenderer.h"
#include "engine/ui/ParticleSystemQuad.h"

using namespace engine;

namespace {

class ParticleSystemTest : public uitest::UiTest {};

TEST_F(ParticleSystemTest, EmitsThenRemovesItselfAfterItsDuration) {
    srand48(7);
    ParticleSystemQuad* system = ParticleSystemQuad::create("spark.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
    system->setAutoRemoveOnFinish(true);
    system->setPosition(Vec2(100, 100));
    scene()->addChild(system);
    RefPtr<ParticleSystemQuad> watch(system);

    Director::getInstance()->advance(0.2f);
    EXPECT_TRUE(system->isActive());
    EXPECT_GT(system->getParticleCount(), 3u);
    EXPECT_LE(system->getParticleCount(), 20u);
    // Thrown upwards (angle 90 +- 30): every particle is above its start.
    for (const auto& p : system->getParticles()) EXPECT_GT(p.pos.y, 0);

    Director::getInstance()->advance(0.4f);  // past the 0.5 s duration
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParent(), scene());  // the last particles still live
    Director::getInstance()->advance(0.5f);   // longest life 0.4 s
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->getParent(), nullptr);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [&] {
        srand48(42);
        ParticleSystemQuad* system = ParticleSystemQuad::create("spark.plist");
        scene()->addChild(system);
        Director::getInstance()->advance(0.25f);
        std::vector<float> xs;
        for (const auto& p : system->getParticles()) xs.push_back(p.pos.x);
        system->removeFromParent();
        return xs;
    };
    std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

TEST_F(ParticleSystemTest, RadiusModeCirclesAtTheStartRadius) {
    ValueMap d{{"maxParticles", 5},        {"emitterType", 1},        {"maxRadius", 50.0},
               {"minRadius", 50.0},        {"particleLifespan", 1.0}, {"rotatePerSecond", 90.0},
               {"startParticleSize", 4.0}, {"duration", -1.0}};
    ParticleSystemQuad* system = ParticleSystemQuad::createWithDictionary(d, "inline");
    ASSERT_NE(system, nullptr);
    scene()->addChild(system);
    Director::getInstance()->advance(0.5f);
    ASSERT_GT(system->getParticleCount(), 0u);
    for (const auto& p : system->getParticles()) EXPECT_NEAR(p.pos.length(), 50, 1e-3);
    EXPECT_TRUE(system->isActive());  // endless

    // Drawing gives one quad per particle, without a texture.
    NullRenderer renderer;
    renderer.beginFrame({});
    scene()->visit(renderer, AffineTransform::IDENTITY);
    renderer.endFrame();
    EXPECT_EQ(renderer.getQuadCount(), system->getParticleCount());
    EXPECT_EQ(renderer.getQuads().front().texture, nullptr);

    system->stopSystem();
    system->resetSystem();
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, BadFilesGiveNullAndAnError) {
    EXPECT_EQ(ParticleSystemQuad::create("missing.plist"), nullptr);
    EXPECT_EQ(ParticleSystemQuad::createWithDictionary(ValueMap{{"duration", 1.0}}, "empty"),
              nullptr);
    EXPECT_EQ(mErrors.size(), 2u);
}

}  // namespace
