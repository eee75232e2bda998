// Particle emission and motion, configured from particle property lists.
#include "engine/ui/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"

namespace engine {

namespace {
// Reads a particle property list into a Description, then uses it to emit, move and retire
// particles. initWithFile() and initWithDictionary() both go through describe(), which checks the
// values, and initWithDescription(), which copies them, finds a texture and schedules update().
// Each update() emits what is due through addParticle() and initParticle(), then ages and moves
// every live particle. mActive governs emission only: after stopSystem() the particles already
// alive run out their lives, and resetSystem() starts again with none.
constexpr float PI = 3.14159265358979f;

// A uniform number in [-1, 1) from the effects' own sequence.
float randomMinus1To1() {
    // The division is done in double because a float cannot hold every 31-bit integer. A draw of
    // 1073741824 gives 0.
    return static_cast<float>(static_cast<double>(nextEffectRandom()) / 2147483648.0 * 2.0 - 1.0);
}

// What a particle file may ask for. The game's effects stay far inside these; past them a file
// is damaged (a count of 2e9 would reserve hundreds of gigabytes).
constexpr float MAX_PARTICLES = 10000;
// Points: sizes, radii, positions, speeds and accelerations.
constexpr float MAX_EXTENT = 100000;
// Bounds both angles and turning speeds, in either direction.
constexpr float MAX_DEGREES = 1e6f;
constexpr float MAX_SECONDS = 3600;
// Particles per second. The count limit still caps how many are alive at once, whatever the rate.
constexpr float MAX_EMISSION_RATE = 1e6f;
// Colour components are 0 to 1 (start plus or minus variance is clamped there).
constexpr float MAX_COLOUR = 10;

// Maps OpenGL blend constants to the engine's factors. An unlisted number gives back the fallback,
// which is how the caller notices it.
BlendFactor blendFactorFromGl(int gl, BlendFactor fallback) {
    switch (gl) {
        case 0:
            return BlendFactor::ZERO;
        case 1:
            return BlendFactor::ONE;
        case 0x300:
            return BlendFactor::SRC_COLOR;
        case 0x301:
            return BlendFactor::ONE_MINUS_SRC_COLOR;
        case 0x302:
            return BlendFactor::SRC_ALPHA;
        case 0x303:
            return BlendFactor::ONE_MINUS_SRC_ALPHA;
        case 0x304:
            return BlendFactor::DST_ALPHA;
        case 0x305:
            return BlendFactor::ONE_MINUS_DST_ALPHA;
        case 0x306:
            return BlendFactor::DST_COLOR;
        case 0x307:
            return BlendFactor::ONE_MINUS_DST_COLOR;
        default:
            return fallback;
    }
}

// A frame of a loaded sprite sheet named like the texture file, with or without its extension.
SpriteFrame* frameForTextureName(const std::string& name) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // The full name is tried first: "fire.png" looks for "fire.png" and then "fire". A name whose
    // only dot comes first has nothing left to look for without its extension.
    if (SpriteFrame* frame = frames->getSpriteFrameByName(name)) return frame;
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return nullptr;
    return frames->getSpriteFrameByName(name.substr(0, dot));
}

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithFile(const std::string& plist) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    if (path.empty()) {
        logError("particle \"%s\": file not found", plist.c_str());
        return false;
    }
    // Effects are created on every erase: read and describe each particle file once. A file that
    // cannot be read is tried again next time (and logged again).
    thread_local std::unordered_map<std::string, Description> tDescribed;
    // Keyed by the resolved path, so different names that lead to the same file share one
    // description.
    auto it = tDescribed.find(path);
    if (it == tDescribed.end()) {
        ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(path);
        if (dictionary.empty()) return false;  // FileUtils logged why
        Description description;
        // Returning before the emplace keeps a refused file out of the cache.
        if (!describe(dictionary, path, description)) return false;
        it = tDescribed.emplace(path, std::move(description)).first;
    }
    // The resolved path goes along as the source, so a texture can be looked for beside the
    // particle file. The cached description is copied, so changes to one system do not reach the
    // next.
    return initWithDescription(it->second, path);
}

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& source) {
    Description description;
    return describe(d, source, description) && initWithDescription(description, source);
}

// Checks every value before it is used and writes only to out, so the result can be shared between
// systems. A refused particle count returns before out is touched.
bool ParticleSystem::describe(const ValueMap& d, const std::string& source, Description& out) {
    // A value outside its limit is an error of the file: logged with the file and the key, and
    // the default used instead; only a bad particle count refuses the file.
    auto number = [&](const char* key, float fallback, float lo, float hi) {
        const Value& v = valueAt(d, key);
        // A missing key is normal and takes the default without a log line.
        if (v.isNull()) return fallback;
        const double x = v.asDouble();
        // Both limits are allowed values. The test runs on the double, before the narrowing to
        // float, and isfinite() turns away NaN and infinity.
        if (std::isfinite(x) && x >= lo && x <= hi) return static_cast<float>(x);
        logError("particle \"%s\": \"%s\" is %g, outside %g to %g; using %g", source.c_str(), key,
                 x, static_cast<double>(lo), static_cast<double>(hi),
                 static_cast<double>(fallback));
        return fallback;
    };
    auto extent = [&](const char* key) { return number(key, 0, -MAX_EXTENT, MAX_EXTENT); };
    auto degrees = [&](const char* key) { return number(key, 0, -MAX_DEGREES, MAX_DEGREES); };
    auto colour = [&](const std::string& prefix) {
        auto part = [&](const char* name) {
            return number((prefix + name).c_str(), 0, -MAX_COLOUR, MAX_COLOUR);
        };
        return Color4F(part("Red"), part("Green"), part("Blue"), part("Alpha"));
    };
    auto blend = [&](const char* key, int fallbackGl, BlendFactor fallback) {
        // An out-of-range number has already been logged and replaced by fallbackGl here, so the
        // check below does not log it a second time.
        const int gl = static_cast<int>(number(key, static_cast<float>(fallbackGl), 0, 0xffff));
        BlendFactor factor = blendFactorFromGl(gl, fallback);
        // Getting the fallback for a number other than its own means the number was not
        // recognised. For the source, 0x302 passes quietly while 5 is logged.
        if (factor == fallback && gl != fallbackGl) {
            logError("particle \"%s\": \"%s\" %d is no blend factor; using the default",
                     source.c_str(), key, gl);
        }
        return factor;
    };

    const Value& count = valueAt(d, "maxParticles");
    const double total = count.isNull() ? 0 : count.asDouble();
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // fraction is dropped later: 2.7 gives 2 particles, while 0.5 is refused.
    if (!(total >= 1 && total <= MAX_PARTICLES)) {
        if (total == 0) {
            logError("particle \"%s\": \"maxParticles\" missing or zero", source.c_str());
        } else {
            logError("particle \"%s\": \"maxParticles\" is %g, outside 1 to %g", source.c_str(),
                     total, static_cast<double>(MAX_PARTICLES));
        }
        return false;
    }
    out.totalParticles = static_cast<unsigned>(total);
    out.angle = degrees("angle");
    out.angleVar = degrees("angleVariance");
    // DURATION_INFINITY is both the default and the lowest value accepted, so a file may also ask
    // for endless emission outright.
    out.duration = number("duration", DURATION_INFINITY, DURATION_INFINITY, MAX_SECONDS);
    out.blendFunc.src = blend("blendFuncSource", 0x302, BlendFactor::SRC_ALPHA);
    out.blendFunc.dst = blend("blendFuncDestination", 0x303, BlendFactor::ONE_MINUS_SRC_ALPHA);
    out.startColor = colour("startColor");
    out.startColorVar = colour("startColorVariance");
    out.endColor = colour("finishColor");
    out.endColorVar = colour("finishColorVariance");
    out.startSize = extent("startParticleSize");
    out.startSizeVar = extent("startParticleSizeVariance");
    out.endSize = extent("finishParticleSize");
    out.endSizeVar = extent("finishParticleSizeVariance");
    out.posVar = Vec2(extent("sourcePositionVariancex"), extent("sourcePositionVariancey"));
    out.startSpin = degrees("rotationStart");
    out.startSpinVar = degrees("rotationStartVariance");
    out.endSpin = degrees("rotationEnd");
    out.endSpinVar = degrees("rotationEndVariance");
    // Only exactly 1 selects the radius mode; a fraction such as 0.5 gives gravity.
    out.mode = number("emitterType", 0, 0, 1) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    out.gravity = Vec2(extent("gravityx"), extent("gravityy"));
    out.speed = extent("speed");
    out.speedVar = extent("speedVariance");
    out.radialAccel = extent("radialAcceleration");
    out.radialAccelVar = extent("radialAccelVariance");
    out.tangentialAccel = extent("tangentialAcceleration");
    out.tangentialAccelVar = extent("tangentialAccelVariance");
    // Particles travel from the file's maximum radius to its minimum, hence start from max and end
    // from min.
    out.startRadius = extent("maxRadius");
    out.startRadiusVar = extent("maxRadiusVariance");
    out.endRadius = extent("minRadius");
    out.endRadiusVar = extent("minRadiusVariance");
    out.rotatePerSecond = degrees("rotatePerSecond");
    out.rotatePerSecondVar = degrees("rotatePerSecondVariance");
    out.life = number("particleLifespan", 0, 0, MAX_SECONDS);
    out.lifeVar = number("particleLifespanVariance", 0, -MAX_SECONDS, MAX_SECONDS);
    const float rate = number("emissionRate", 0, 0, MAX_EMISSION_RATE);
    // Without a rate of its own, the system emits just fast enough to keep the count full: 100
    // particles living 2 seconds give 50 a second. With no lifespan either, the rate is 0 and
    // update() emits nothing.
    out.emissionRate =
        rate > 0 ? rate : (out.life > 0 ? static_cast<float>(out.totalParticles) / out.life : 0);
    out.textureName = valueAt(d, "textureFileName").asString();
    out.hasImageData = !valueAt(d, "textureImageData").asString().empty();
    return true;
}

// Copies the description into this node, then looks for a texture: a loaded sheet frame first,
// then a file beside the source, then a file by its bare name. A missing texture is logged but
// does not fail the call.
bool ParticleSystem::initWithDescription(const Description& description,
                                         const std::string& source) {
    if (!Node::init()) return false;
    // describe() already refuses a zero count, so this catches a description filled in some other
    // way.
    if (description.totalParticles == 0) {
        logError("particle \"%s\": no particles to give", source.c_str());
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    mDesc = description;
    mTotalParticles = description.totalParticles;
    // addParticle() stops at this same count, so emission does not have to grow the storage.
    mParticles.reserve(mTotalParticles);
    mDuration = description.duration;
    mEmissionRate = description.emissionRate;
    mBlendFunc = description.blendFunc;
    mMode = description.mode;

    const std::string& textureName = description.textureName;
    SpriteFrame* frame = textureName.empty() ? nullptr : frameForTextureName(textureName);
    // A frame without a texture is treated as not found, and the file lookup gets its turn.
    if (frame && frame->getTexture()) {
        setTextureWithFrame(frame);
    } else if (!textureName.empty()) {
        std::string folder;
        size_t slash = source.find_last_of('/');
        // The slash is kept: "fx/a.plist" with texture "b.png" tries "fx/b.png" and then "b.png".
        if (slash != std::string::npos) folder = source.substr(0, slash + 1);
        FileUtils* files = FileUtils::getInstance();
        std::string path = files->fullPathForFilename(folder + textureName);
        if (path.empty()) path = files->fullPathForFilename(textureName);
        if (!path.empty()) mTexture = TextureCache::getInstance()->addImage(path);
        if (!mTexture) {
            logError("particle \"%s\": texture \"%s\" not found; drawing plain quads",
                     source.c_str(), textureName.c_str());
        }
    }
    if (!mTexture && description.hasImageData) {
        logInfo("particle \"%s\": embedded texture data is not supported, ignored", source.c_str());
    }
    // Our textures keep straight alpha: the premultiplied default would darken edges.
    if (mBlendFunc == BlendFunc::ALPHA_PREMULTIPLIED &&
        (!mTexture || !mTexture->hasPremultipliedAlpha())) {
        // Only the premultiplied pair is swapped; any other pair the file asked for stays.
        mBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
    scheduleUpdate();
    return true;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    mTexture = texture;
    // The region is in fractions of the texture, so this covers all of it and drops any earlier
    // frame's region and turn.
    mTextureRegion = Rect(0, 0, 1, 1);
    mTextureRegionRotated = false;
}

// Narrows drawing to the frame's part of a sheet by turning its pixel box into fractions of the
// texture.
void ParticleSystem::setTextureWithFrame(SpriteFrame* frame) {
    Texture2D* texture = frame ? frame->getTexture() : nullptr;
    const float texW = texture ? static_cast<float>(texture->getPixelsWide()) : 0;
    const float texH = texture ? static_cast<float>(texture->getPixelsHigh()) : 0;
    // Covers a null frame, a frame with no texture and a texture of zero size, any of which would
    // divide by zero below.
    if (texW <= 0 || texH <= 0) {
        setTexture(texture);
        return;
    }
    const Rect& px = frame->getRectInPixels();
    // A turned frame covers height x width in the texture.
    float w = px.size.width, h = px.size.height;
    if (frame->isRotated()) std::swap(w, h);
    mTexture = texture;
    // A turned 20 x 10 frame at (64, 32) in a 256 x 128 texture gives origin (0.25, 0.25), width
    // 10/256 and height 20/128.
    mTextureRegion = Rect(px.origin.x / texW, px.origin.y / texH, w / texW, h / texH);
    mTextureRegionRotated = frame->isRotated();
}

// Gives the point stored in a particle at birth: in world space for FREE, in the parent's space
// for RELATIVE, and zero for anything else.
Vec2 ParticleSystem::emitterOrigin() const {
    switch (mPositionType) {
        case PositionType::FREE:
            return convertToWorldSpace(Vec2::ZERO);
        case PositionType::RELATIVE:
            return getPosition();
        default:
            return Vec2::ZERO;
    }
}

// Draws each starting value as base plus variance times a random number, and turns each end value
// into a change per second over this particle's own life. The lifespan has to be drawn first
// because those rates divide by it.
void ParticleSystem::initParticle(Particle& p) {
    // A life of 2 with variance 0.5 gives between 1.5 and 2.5 seconds. A negative result becomes
    // 0, and the particle then goes in the next pass over the list.
    p.timeToLive = std::max(0.f, mDesc.life + mDesc.lifeVar * randomMinus1To1());
    float ttl = p.timeToLive;
    // A zero life gives a rate of 0 instead of a division by zero.
    auto perSecond = [ttl](float delta) { return ttl > 0 ? delta / ttl : 0.f; };

    // An offset from the emitter's origin, which is kept apart in startPos. In radius mode
    // update() replaces it with a point worked out from the angle and radius.
    p.pos = Vec2(mDesc.posVar.x * randomMinus1To1(), mDesc.posVar.y * randomMinus1To1());

    Color4F start(clamp01(mDesc.startColor.r + mDesc.startColorVar.r * randomMinus1To1()),
                  clamp01(mDesc.startColor.g + mDesc.startColorVar.g * randomMinus1To1()),
                  clamp01(mDesc.startColor.b + mDesc.startColorVar.b * randomMinus1To1()),
                  clamp01(mDesc.startColor.a + mDesc.startColorVar.a * randomMinus1To1()));
    Color4F end(clamp01(mDesc.endColor.r + mDesc.endColorVar.r * randomMinus1To1()),
                clamp01(mDesc.endColor.g + mDesc.endColorVar.g * randomMinus1To1()),
                clamp01(mDesc.endColor.b + mDesc.endColorVar.b * randomMinus1To1()),
                clamp01(mDesc.endColor.a + mDesc.endColorVar.a * randomMinus1To1()));
    p.color = start;
    // Both ends were clamped first, so the colour moves between two valid values: red from 1 to 0
    // over 2 seconds changes by -0.5 a second.
    p.deltaColor = Color4F(perSecond(end.r - start.r), perSecond(end.g - start.g),
                           perSecond(end.b - start.b), perSecond(end.a - start.a));

    float startSize = std::max(0.f, mDesc.startSize + mDesc.startSizeVar * randomMinus1To1());
    p.size = startSize;
    // The marker is compared with the configured size, before any variance, and means that the
    // size stays as it started.
    if (mDesc.endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.f, mDesc.endSize + mDesc.endSizeVar * randomMinus1To1());
        p.deltaSize = perSecond(endSize - startSize);
    }

    float startSpin = mDesc.startSpin + mDesc.startSpinVar * randomMinus1To1();
    float endSpin = mDesc.endSpin + mDesc.endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = perSecond(endSpin - startSpin);

    p.startPos = emitterOrigin();
    // The file gives degrees; cos() and sin() need radians.
    float angle = (mDesc.angle + mDesc.angleVar * randomMinus1To1()) * PI / 180;
    if (mMode == Mode::GRAVITY) {
        float speed = mDesc.speed + mDesc.speedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = mDesc.radialAccel + mDesc.radialAccelVar * randomMinus1To1();
        p.tangentialAccel = mDesc.tangentialAccel + mDesc.tangentialAccelVar * randomMinus1To1();
    } else {
        float startRadius = mDesc.startRadius + mDesc.startRadiusVar * randomMinus1To1();
        float endRadius = mDesc.endRadius + mDesc.endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        // The same marker keeps the radius constant, and the end variance then has no effect.
        p.deltaRadius = mDesc.endRadius == START_SIZE_EQUAL_TO_END_SIZE
                            ? 0
                            : perSecond(endRadius - startRadius);
        p.angle = angle;
        // Despite its name, the field holds radians per second after this conversion, matching
        // p.angle.
        p.degreesPerSecond =
            (mDesc.rotatePerSecond + mDesc.rotatePerSecondVar * randomMinus1To1()) * PI / 180;
    }
}

void ParticleSystem::addParticle() {
    // At the limit the call does nothing, so a particle has to die before another can be born.
    if (mParticles.size() >= mTotalParticles) return;
    mParticles.emplace_back();
    initParticle(mParticles.back());
}

// Emits first and moves afterwards, so a new particle is already aged and moved by dt in the call
// that created it.
void ParticleSystem::update(float dt) {
    // With a rate of 0 the elapsed time stands still as well, so the duration does not end the
    // system.
    if (mActive && mEmissionRate > 0) {
        float interval = 1.0f / mEmissionRate;
        // Time is not saved up while the system is full, or freed places would be refilled in a
        // burst.
        if (mParticles.size() < mTotalParticles) mEmitCounter += dt;
        // The remainder carries over to the next call, which keeps the rate steady at any frame
        // time. At 10 a second, a dt of 0.35 from zero emits 3 particles and leaves about 0.05.
        while (mParticles.size() < mTotalParticles && mEmitCounter > interval) {
            addParticle();
            mEmitCounter -= interval;
        }
        mElapsed += dt;
        // Checked after emission, so even a system with a very short duration can emit in its
        // first update.
        if (mDuration != DURATION_INFINITY && mDuration < mElapsed) stopSystem();
    }

    for (size_t i = 0; i < mParticles.size();) {
        Particle& p = mParticles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Fills the gap with the last particle instead of shifting the rest, so order is not
            // kept. The index stays put because the particle moved in has not been updated yet.
            p = mParticles.back();
            mParticles.pop_back();
            continue;
        }
        if (mMode == Mode::GRAVITY) {
            Vec2 radial;
            float length = p.pos.length();
            // A particle exactly on the origin has no outward direction, and dividing by its
            // length would give NaN.
            if (length > 0) radial = p.pos / length;
            // The outward direction turned a quarter anticlockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + mDesc.gravity;
            // Velocity changes before position, so the move uses the new velocity.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The minus signs put the particle opposite its angle: angle 0 with radius 10 gives
            // (-10, 0).
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        // Held at zero because the last step can overshoot an end size of 0.
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Waits for the last particle to die, so stopping does not cut the effect off.
    if (!mActive && mParticles.empty() && mAutoRemoveOnFinish) {
        unscheduleUpdate();
        if (getParent()) {
            // The parent may hold the last reference, and this object has to outlive the removal
            // call.
            RefPtr<ParticleSystem> keep(this);
            removeFromParentAndCleanup(true);
        }
    }
}

// Ends emission only. Clearing the counter stops leftover time from emitting a particle early if
// the system becomes active again.
void ParticleSystem::stopSystem() {
    mActive = false;
    mElapsed = mDuration;
    mEmitCounter = 0;
}

void ParticleSystem::resetSystem() {
    mActive = true;
    mElapsed = 0;
    mEmitCounter = 0;
    // Clearing a vector keeps its capacity, so the space reserved at init serves the next run.
    mParticles.clear();
}

}  // namespace engine
