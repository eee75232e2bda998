// A particle emitter configured from a particle property list (the common emitter keys): gravity
// or radius mode, colours, sizes, spin and life with their variances. Randomness is lrand48, so a
// seeded run is reproducible. Drawing is left to ParticleSystemQuad.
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

    ParticleSystem();
    ~ParticleSystem() override;

    // Reads the emitter from a parsed property list; `source` names it in messages and locates
    // its texture. False (logged) when the dictionary has no particles to give.
    bool initWithDictionary(const ValueMap& dictionary, const std::string& source);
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

    float mAngle = 0, mAngleVar = 0;
    float mLife = 0, mLifeVar = 0;
    Vec2 mPosVar;
    Color4F mStartColor, mStartColorVar, mEndColor, mEndColorVar;
    float mStartSize = 0, mStartSizeVar = 0, mEndSize = 0, mEndSizeVar = 0;
    float mStartSpin = 0, mStartSpinVar = 0, mEndSpin = 0, mEndSpinVar = 0;
    // Gravity mode.
    Vec2 mGravity;
    float mSpeed = 0, mSpeedVar = 0;
    float mRadialAccel = 0, mRadialAccelVar = 0, mTangentialAccel = 0, mTangentialAccelVar = 0;
    // Radius mode.
    float mStartRadius = 0, mStartRadiusVar = 0, mEndRadius = 0, mEndRadiusVar = 0;
    float mRotatePerSecond = 0, mRotatePerSecondVar = 0;
};

}  // namespace engine
