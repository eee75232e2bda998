// Particle emission and motion, configured from particle property lists.
#include "engine/ui/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"

namespace engine {

namespace {
constexpr float PI = 3.14159265358979f;

// A uniform number in [-1, 1) from the seeded C generator.
float randomMinus1To1() {
    return static_cast<float>(static_cast<double>(lrand48()) / 2147483648.0 * 2.0 - 1.0);
}

float num(const ValueMap& map, const char* key, float fallback = 0) {
    const Value& v = valueAt(map, key);
    return v.isNull() ? fallback : v.asFloat();
}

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

Color4F colorOf(const ValueMap& map, const std::string& prefix) {
    return Color4F(num(map, (prefix + "Red").c_str()), num(map, (prefix + "Green").c_str()),
                   num(map, (prefix + "Blue").c_str()), num(map, (prefix + "Alpha").c_str()));
}

// A frame of a loaded sprite sheet named like the texture file, with or without its extension.
SpriteFrame* frameForTextureName(const std::string& name) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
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
    // Effects are created on every erase: read each particle file once.
    static std::unordered_map<std::string, ValueMap> sParsed;
    auto it = sParsed.find(path);
    if (it == sParsed.end()) {
        ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(path);
        if (dictionary.empty()) return false;  // FileUtils logged why
        it = sParsed.emplace(path, std::move(dictionary)).first;
    }
    return initWithDictionary(it->second, path);
}

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& source) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    mTotalParticles = static_cast<unsigned>(std::max(0.f, num(d, "maxParticles")));
    if (mTotalParticles == 0) {
        logError("particle \"%s\": \"maxParticles\" missing or zero", source.c_str());
        return false;
    }
    mParticles.reserve(mTotalParticles);
    mAngle = num(d, "angle");
    mAngleVar = num(d, "angleVariance");
    mDuration = num(d, "duration", DURATION_INFINITY);
    mBlendFunc.src = blendFactorFromGl(static_cast<int>(num(d, "blendFuncSource", 0x302)),
                                       BlendFactor::SRC_ALPHA);
    mBlendFunc.dst = blendFactorFromGl(static_cast<int>(num(d, "blendFuncDestination", 0x303)),
                                       BlendFactor::ONE_MINUS_SRC_ALPHA);
    mStartColor = colorOf(d, "startColor");
    mStartColorVar = colorOf(d, "startColorVariance");
    mEndColor = colorOf(d, "finishColor");
    mEndColorVar = colorOf(d, "finishColorVariance");
    mStartSize = num(d, "startParticleSize");
    mStartSizeVar = num(d, "startParticleSizeVariance");
    mEndSize = num(d, "finishParticleSize");
    mEndSizeVar = num(d, "finishParticleSizeVariance");
    mPosVar = Vec2(num(d, "sourcePositionVariancex"), num(d, "sourcePositionVariancey"));
    mStartSpin = num(d, "rotationStart");
    mStartSpinVar = num(d, "rotationStartVariance");
    mEndSpin = num(d, "rotationEnd");
    mEndSpinVar = num(d, "rotationEndVariance");
    mMode = static_cast<int>(num(d, "emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    mGravity = Vec2(num(d, "gravityx"), num(d, "gravityy"));
    mSpeed = num(d, "speed");
    mSpeedVar = num(d, "speedVariance");
    mRadialAccel = num(d, "radialAcceleration");
    mRadialAccelVar = num(d, "radialAccelVariance");
    mTangentialAccel = num(d, "tangentialAcceleration");
    mTangentialAccelVar = num(d, "tangentialAccelVariance");
    mStartRadius = num(d, "maxRadius");
    mStartRadiusVar = num(d, "maxRadiusVariance");
    mEndRadius = num(d, "minRadius");
    mEndRadiusVar = num(d, "minRadiusVariance");
    mRotatePerSecond = num(d, "rotatePerSecond");
    mRotatePerSecondVar = num(d, "rotatePerSecondVariance");
    mLife = num(d, "particleLifespan");
    mLifeVar = num(d, "particleLifespanVariance");
    float rate = num(d, "emissionRate");
    mEmissionRate = rate > 0 ? rate : (mLife > 0 ? static_cast<float>(mTotalParticles) / mLife : 0);

    std::string textureName = valueAt(d, "textureFileName").asString();
    SpriteFrame* frame = textureName.empty() ? nullptr : frameForTextureName(textureName);
    if (frame && frame->getTexture()) {
        setTextureWithFrame(frame);
    } else if (!textureName.empty()) {
        std::string folder;
        size_t slash = source.find_last_of('/');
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
    if (!mTexture && !valueAt(d, "textureImageData").asString().empty()) {
        logInfo("particle \"%s\": embedded texture data is not supported, ignored", source.c_str());
    }
    // Our textures keep straight alpha: the premultiplied default would darken edges.
    if (mBlendFunc == BlendFunc::ALPHA_PREMULTIPLIED &&
        (!mTexture || !mTexture->hasPremultipliedAlpha())) {
        mBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
    scheduleUpdate();
    return true;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    mTexture = texture;
    mTextureRegion = Rect(0, 0, 1, 1);
    mTextureRegionRotated = false;
}

void ParticleSystem::setTextureWithFrame(SpriteFrame* frame) {
    Texture2D* texture = frame ? frame->getTexture() : nullptr;
    const float texW = texture ? static_cast<float>(texture->getPixelsWide()) : 0;
    const float texH = texture ? static_cast<float>(texture->getPixelsHigh()) : 0;
    if (texW <= 0 || texH <= 0) {
        setTexture(texture);
        return;
    }
    const Rect& px = frame->getRectInPixels();
    // A turned frame covers height x width in the texture.
    float w = px.size.width, h = px.size.height;
    if (frame->isRotated()) std::swap(w, h);
    mTexture = texture;
    mTextureRegion = Rect(px.origin.x / texW, px.origin.y / texH, w / texW, h / texH);
    mTextureRegionRotated = frame->isRotated();
}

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

void ParticleSystem::initParticle(Particle& p) {
    p.timeToLive = std::max(0.f, mLife + mLifeVar * randomMinus1To1());
    float ttl = p.timeToLive;
    auto perSecond = [ttl](float delta) { return ttl > 0 ? delta / ttl : 0.f; };

    p.pos = Vec2(mPosVar.x * randomMinus1To1(), mPosVar.y * randomMinus1To1());

    Color4F start(clamp01(mStartColor.r + mStartColorVar.r * randomMinus1To1()),
                  clamp01(mStartColor.g + mStartColorVar.g * randomMinus1To1()),
                  clamp01(mStartColor.b + mStartColorVar.b * randomMinus1To1()),
                  clamp01(mStartColor.a + mStartColorVar.a * randomMinus1To1()));
    Color4F end(clamp01(mEndColor.r + mEndColorVar.r * randomMinus1To1()),
                clamp01(mEndColor.g + mEndColorVar.g * randomMinus1To1()),
                clamp01(mEndColor.b + mEndColorVar.b * randomMinus1To1()),
                clamp01(mEndColor.a + mEndColorVar.a * randomMinus1To1()));
    p.color = start;
    p.deltaColor = Color4F(perSecond(end.r - start.r), perSecond(end.g - start.g),
                           perSecond(end.b - start.b), perSecond(end.a - start.a));

    float startSize = std::max(0.f, mStartSize + mStartSizeVar * randomMinus1To1());
    p.size = startSize;
    if (mEndSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.f, mEndSize + mEndSizeVar * randomMinus1To1());
        p.deltaSize = perSecond(endSize - startSize);
    }

    float startSpin = mStartSpin + mStartSpinVar * randomMinus1To1();
    float endSpin = mEndSpin + mEndSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = perSecond(endSpin - startSpin);

    p.startPos = emitterOrigin();
    float angle = (mAngle + mAngleVar * randomMinus1To1()) * PI / 180;
    if (mMode == Mode::GRAVITY) {
        float speed = mSpeed + mSpeedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = mRadialAccel + mRadialAccelVar * randomMinus1To1();
        p.tangentialAccel = mTangentialAccel + mTangentialAccelVar * randomMinus1To1();
    } else {
        float startRadius = mStartRadius + mStartRadiusVar * randomMinus1To1();
        float endRadius = mEndRadius + mEndRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius =
            mEndRadius == START_SIZE_EQUAL_TO_END_SIZE ? 0 : perSecond(endRadius - startRadius);
        p.angle = angle;
        p.degreesPerSecond =
            (mRotatePerSecond + mRotatePerSecondVar * randomMinus1To1()) * PI / 180;
    }
}

void ParticleSystem::addParticle() {
    if (mParticles.size() >= mTotalParticles) return;
    mParticles.emplace_back();
    initParticle(mParticles.back());
}

void ParticleSystem::update(float dt) {
    if (mActive && mEmissionRate > 0) {
        float interval = 1.0f / mEmissionRate;
        if (mParticles.size() < mTotalParticles) mEmitCounter += dt;
        while (mParticles.size() < mTotalParticles && mEmitCounter > interval) {
            addParticle();
            mEmitCounter -= interval;
        }
        mElapsed += dt;
        if (mDuration != DURATION_INFINITY && mDuration < mElapsed) stopSystem();
    }

    for (size_t i = 0; i < mParticles.size();) {
        Particle& p = mParticles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = mParticles.back();
            mParticles.pop_back();
            continue;
        }
        if (mMode == Mode::GRAVITY) {
            Vec2 radial;
            float length = p.pos.length();
            if (length > 0) radial = p.pos / length;
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + mGravity;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (!mActive && mParticles.empty() && mAutoRemoveOnFinish) {
        unscheduleUpdate();
        if (getParent()) {
            RefPtr<ParticleSystem> keep(this);
            removeFromParentAndCleanup(true);
        }
    }
}

void ParticleSystem::stopSystem() {
    mActive = false;
    mElapsed = mDuration;
    mEmitCounter = 0;
}

void ParticleSystem::resetSystem() {
    mActive = true;
    mElapsed = 0;
    mEmitCounter = 0;
    mParticles.clear();
}

}  // namespace engine
