// A particle emitter configured from a particle property list (the common emitter keys): gravity
// or radius mode, colours, sizes, spin and life with their variances. Randomness is
// the effects' own sequence (engine::nextEffectRandom), so a seeded run is reproducible and the
// game's numbers do not depend on what is drawn. Drawing is left to ParticleSystemQuad.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;

class ParticleSystem : public Node {
  public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    // FREE: particles stay where they were emitted in the world; RELATIVE: they follow the
    // emitter's parent; GROUPED: they move with the emitter.
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr float DURATION_INFINITY = -1;
    // A finish size of -1 keeps the start size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;

    struct Particle {
        Vec2 pos;       // relative to where it was emitted (see PositionType)
        Vec2 startPos;  // the emitter's place when it was emitted
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // Gravity mode.
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // Radius mode.
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    // An emitter as its particle file gives it, in plain numbers: read once per file, then every
    // system of that file starts from it without looking at the file again.
    struct Description {
        unsigned totalParticles = 0;
        float duration = DURATION_INFINITY;
        float emissionRate = 0;
        BlendFunc blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        Mode mode = Mode::GRAVITY;
        float angle = 0, angleVar = 0;
        float life = 0, lifeVar = 0;
        Vec2 posVar;
        Color4F startColor, startColorVar, endColor, endColorVar;
        float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;
        float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
        // Gravity mode.
        Vec2 gravity;
        float speed = 0, speedVar = 0;
        float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
        // Radius mode.
        float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
        // The texture's name as the file gives it, and whether the file embeds image data.
        std::string textureName;
        bool hasImageData = false;
    };

    ParticleSystem();
    ~ParticleSystem() override;

    // Reads an emitter from a parsed property list; `source` names it in messages. False
    // (logged) when the dictionary has no particles to give.
    static bool describe(const ValueMap& dictionary, const std::string& source, Description& out);
    // Starts from a description; `source` (the file) names it in messages and locates its
    // texture.
    bool initWithDescription(const Description& description, const std::string& source);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& source);
    // Each file is read and described once per thread.
    bool initWithFile(const std::string& plist);

    // Emission runs from the moment the system enters the stage.
    void update(float dt) override;
    // Stops emitting; live particles run out.
    void stopSystem();
    // Starts again from nothing.
    void resetSystem();
    bool isActive() const { return mActive; }
    size_t getParticleCount() const { return mParticles.size(); }
    const std::vector<Particle>& getParticles() const { return mParticles; }
    // Removes itself from its parent once it has stopped and its last particle died.
    void setAutoRemoveOnFinish(bool autoRemove) { mAutoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return mAutoRemoveOnFinish; }
    void setPositionType(PositionType type) { mPositionType = type; }
    PositionType getPositionType() const { return mPositionType; }

    float getDuration() const { return mDuration; }
    void setDuration(float seconds) { mDuration = seconds; }
    unsigned getTotalParticles() const { return mTotalParticles; }
    void setTotalParticles(unsigned count) { mTotalParticles = count; }
    float getEmissionRate() const { return mEmissionRate; }
    void setEmissionRate(float rate) { mEmissionRate = rate; }
    Mode getEmitterMode() const { return mMode; }
    Texture2D* getTexture() const { return mTexture.get(); }
    // The whole texture.
    void setTexture(Texture2D* texture);
    // One frame of a sprite sheet: the particles share the sheet's texture with the sprites
    // around them, so they can be drawn in the same batch.
    void setTextureWithFrame(SpriteFrame* frame);
    // The region of the texture each particle shows (0..1, origin top-left) and whether it is
    // stored turned, as Quad::make takes them.
    const Rect& getTextureRegion() const { return mTextureRegion; }
    bool isTextureRegionRotated() const { return mTextureRegionRotated; }
    const BlendFunc& getBlendFunc() const { return mBlendFunc; }
    void setBlendFunc(const BlendFunc& blend) { mBlendFunc = blend; }
    // Seconds since the last reset.
    float getElapsed() const { return mElapsed; }

  protected:
    void addParticle();
    void initParticle(Particle& p);
    // Where the emitter is for new particles, in the space the position type keeps them in.
    Vec2 emitterOrigin() const;

    std::vector<Particle> mParticles;
    Mode mMode = Mode::GRAVITY;
    PositionType mPositionType = PositionType::FREE;
    RefPtr<Texture2D> mTexture;
    Rect mTextureRegion{0, 0, 1, 1};
    bool mTextureRegionRotated = false;
    BlendFunc mBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

  private:
    bool mActive = true;
    bool mAutoRemoveOnFinish = false;
    float mElapsed = 0;
    float mEmitCounter = 0;
    float mDuration = DURATION_INFINITY;
    unsigned mTotalParticles = 0;
    float mEmissionRate = 0;

    // The emitter's parameters (duration, count, rate, blend and mode live in their members).
    Description mDesc;
};

}  // namespace engine
