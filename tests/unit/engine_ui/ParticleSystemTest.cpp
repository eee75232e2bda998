// Particle systems in virtual time: emission, motion modes, auto-removal, reproducibility.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "UiTestSupport.h"
#include "engine/base/Random.h"
#include "engine/render/NullRenderer.h"
#include "engine/ui/ParticleSystemQuad.h"

using namespace engine;

namespace {

// Runs particle systems built from a plist or an inline dictionary in virtual time and checks what
// they emit, draw and report. The usual path is to create a system, add it to the scene, advance
// the director's clock, then read the particles directly or visit the scene with a NullRenderer
// and read its quads. Emission draws on a shared random stream, so a test that depends on exact
// values seeds it first. Load errors are collected in mErrors and counted.
class ParticleSystemTest : public uitest::UiTest {};

TEST_F(ParticleSystemTest, EmitsThenRemovesItselfAfterItsDuration) {
    engine::seedEffectRandom(7);
    ParticleSystemQuad* system = ParticleSystemQuad::create("spark.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
    system->setAutoRemoveOnFinish(true);
    system->setPosition(Vec2(100, 100));
    scene()->addChild(system);
    // Keeps the system alive past its own removal from the scene; without it the reads after the
    // last advance could use a freed object.
    RefPtr<ParticleSystemQuad> watch(system);

    Director::getInstance()->advance(0.2f);
    EXPECT_TRUE(system->isActive());
    EXPECT_GT(system->getParticleCount(), 3u);
    EXPECT_LE(system->getParticleCount(), 20u);
    // Thrown upwards (angle 90 +- 30): every particle is above its start.
    for (const auto& p : system->getParticles()) EXPECT_GT(p.pos.y, 0);

    // The clock now stands at 0.6 s: emission stopped at 0.5 s, and a particle born just before
    // that with the longest life lasts until about 0.9 s.
    Director::getInstance()->advance(0.4f);  // past the 0.5 s duration
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParent(), scene());  // the last particles still live
    Director::getInstance()->advance(0.5f);   // longest life 0.4 s
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->getParent(), nullptr);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [&] {
        // Seeding inside the lambda restarts the stream for both runs; seeding once outside would
        // let the second run continue where the first stopped.
        engine::seedEffectRandom(42);
        ParticleSystemQuad* system = ParticleSystemQuad::create("spark.plist");
        scene()->addChild(system);
        Director::getInstance()->advance(0.25f);
        std::vector<float> xs;
        for (const auto& p : system->getParticles()) xs.push_back(p.pos.x);
        // A system left in the scene would keep drawing from the same stream during the second run
        // and shift its numbers.
        system->removeFromParent();
        return xs;
    };
    std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

TEST_F(ParticleSystemTest, RadiusModeCirclesAtTheStartRadius) {
    // Start and end radius are both 50, so the distance stays constant while 90 degrees per second
    // turn each particle: a particle 0.5 s old has moved 45 degrees along the circle.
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

    // Stopping first means that the system being active below is the work of resetSystem, which
    // also drops the living particles.
    system->stopSystem();
    system->resetSystem();
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, ATextureNamedLikeASheetFrameDrawsThatFrame) {
    // A 64x32 sheet whose frame "spark" sits at (32, 0), 16x8; a turned one at (0, 16).
    RefPtr<Texture2D> sheet(Texture2D::create(64, 32));
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFrame(
        SpriteFrame::create(sheet.get(), Rect(32, 0, 16, 8), false, Vec2(), Size(16, 8)), "spark");
    frames->addSpriteFrame(
        SpriteFrame::create(sheet.get(), Rect(0, 16, 16, 8), true, Vec2(), Size(16, 8)),
        "turned.png");
    // Regions are fractions of the 64x32 sheet: spark gives 32/64, 0, 16/64 and 8/32; the turned
    // one gives 0, 16/32, 8/64 and 16/32, with width and height swapped.
    const struct {
        const char* textureFileName;
        Rect region;
        bool rotated;
    } cases[] = {
        {"spark.png", Rect(0.5f, 0, 0.25f, 0.25f), false},  // the extension is not needed
        {"turned.png", Rect(0, 0.5f, 0.125f, 0.5f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textureFileName);
        ValueMap d{{"maxParticles", 3},
                   {"particleLifespan", 1.0},
                   {"startParticleSize", 4.0},
                   {"duration", -1.0},
                   {"textureFileName", c.textureFileName}};
        ParticleSystemQuad* system = ParticleSystemQuad::createWithDictionary(d, "inline");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTexture(), sheet.get());
        EXPECT_EQ(system->getTextureRegion(), c.region);
        EXPECT_EQ(system->isTextureRegionRotated(), c.rotated);
        scene()->addChild(system);
        Director::getInstance()->advance(0.5f);
        NullRenderer renderer;
        renderer.beginFrame({});
        scene()->visit(renderer, AffineTransform::IDENTITY);
        renderer.endFrame();
        ASSERT_GT(renderer.getQuadCount(), 0u);
        // Only texture coordinates are compared, so a unit rectangle and default colour will do
        // for the expected quad.
        const Quad expected =
            Quad::make(AffineTransform::IDENTITY, Rect(0, 0, 1, 1), Color4B(), c.region, c.rotated);
        for (const auto& drawn : renderer.getQuads()) {
            EXPECT_EQ(drawn.texture.get(), sheet.get());
            EXPECT_EQ(drawn.quad.bl.texCoord, expected.bl.texCoord);
            EXPECT_EQ(drawn.quad.tr.texCoord, expected.tr.texCoord);
        }
        // Otherwise the next case would also draw this system's quads and compare them with the
        // wrong region.
        system->removeFromParent();
    }
    // Back to a file: the whole texture again.
    ParticleSystemQuad* file = ParticleSystemQuad::create("spark.plist");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->getTexture(), sheet.get());
    EXPECT_EQ(file->getTextureRegion(), Rect(0, 0, 1, 1));
    // Covers all the loads above, so resolving a frame name must not log a failed file lookup on
    // the way.
    EXPECT_TRUE(mErrors.empty());
}

TEST_F(ParticleSystemTest, BadFilesGiveNullAndAnError) {
    EXPECT_EQ(ParticleSystemQuad::create("missing.plist"), nullptr);
    // A dictionary with only a duration fails as well; each of the two failures logs one line.
    EXPECT_EQ(ParticleSystemQuad::createWithDictionary(ValueMap{{"duration", 1.0}}, "empty"),
              nullptr);
    EXPECT_EQ(mErrors.size(), 2u);
}

TEST_F(ParticleSystemTest, ParticleCountsOutOfRangeRefuseTheFile) {
    // 2e9 once reserved some 200 GB; 1e12 and NaN made the cast to unsigned undefined.
    for (const Value& count : {Value(2e9), Value(1e12), Value(-5.0), Value(10001),
                               Value(std::nan("")), Value(std::string("1e400"))}) {
        SCOPED_TRACE(count.asString());
        mErrors.clear();
        EXPECT_EQ(ParticleSystemQuad::createWithDictionary(ValueMap{{"maxParticles", count}},
                                                           "big.plist"),
                  nullptr);
        // An assertion rather than an expectation, since the next lines index mErrors[0].
        ASSERT_EQ(mErrors.size(), 1u);
        EXPECT_NE(mErrors[0].find("big.plist"), std::string::npos) << mErrors[0];
        EXPECT_NE(mErrors[0].find("maxParticles"), std::string::npos) << mErrors[0];
    }
    // The largest accepted count: 10001 is refused above, 10000 passes unchanged.
    ParticleSystemQuad* most =
        ParticleSystemQuad::createWithDictionary(ValueMap{{"maxParticles", 10000}}, "most.plist");
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(most->getTotalParticles(), 10000u);
}

TEST_F(ParticleSystemTest, ValuesOutOfRangeAreNamedAndGetTheirDefaults) {
    ValueMap d{
        {"maxParticles", 4},       {"particleLifespan", 1.0},
        {"blendFuncSource", 1e12}, {"blendFuncDestination", 12345},
        {"emitterType", -1e12},    {"duration", std::nan("")},
        {"speed", 1e30},           {"startColorRed", std::numeric_limits<double>::infinity()}};
    ParticleSystemQuad* system = ParticleSystemQuad::createWithDictionary(d, "odd.plist");
    ASSERT_NE(system, nullptr);
    // Both blend factors are bad, 12345 although it fits an int, so the default pair applies.
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getDuration(), ParticleSystem::DURATION_INFINITY);
    // Six of the eight entries are bad; maxParticles and particleLifespan must not be reported.
    ASSERT_EQ(mErrors.size(), 6u);
    for (const char* key : {"blendFuncSource", "blendFuncDestination", "emitterType", "duration",
                            "speed", "startColorRed"}) {
        bool named = false;
        for (const std::string& line : mErrors) {
            // The quotes keep a key from matching as part of a longer one, and the file name must
            // be in the same line.
            named = named || (line.find(std::string("\"") + key + "\"") != std::string::npos &&
                              line.find("odd.plist") != std::string::npos);
        }
        EXPECT_TRUE(named) << key;
    }
    // It still runs and draws.
    scene()->addChild(system);
    Director::getInstance()->advance(0.5f);
    NullRenderer renderer;
    renderer.beginFrame({});
    scene()->visit(renderer, AffineTransform::IDENTITY);
    renderer.endFrame();
    EXPECT_GT(renderer.getQuadCount(), 0u);
}

}  // namespace
