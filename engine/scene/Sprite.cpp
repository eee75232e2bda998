// A textured rectangle node.
#include "engine/scene/Sprite.h"

#include <utility>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Draws a rectangle of a texture as one quad. The create functions pass a different init step to
// this helper, which hands out an autoreleased sprite, or releases it and returns null when the
// step fails. The setters funnel into the three-argument setTextureRect, which stores the rect in
// points and drops the remembered frame. At draw time, getQuadRect places the image in the content
// rectangle and draw turns the rect into texture coordinates.
template <class Init>
Sprite* createSprite(Init init) {
    auto* sprite = new Sprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    sprite->release();
    return nullptr;
}

}  // namespace

Sprite* Sprite::create() {
    return createSprite([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createSprite([texture](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createSprite([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return createSprite([frame](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite::Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Sprite::init() {
    // Calls the three-argument form directly because the one-argument form refuses a null texture.
    return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    mTexture = texture;
    mSpriteFrame = nullptr;
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) return false;
    if (!Node::init()) return false;
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    mTexture = texture;
    mSpriteFrame = nullptr;
    mFrameOffset = Vec2::ZERO;
    Rect rect = texture ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO;
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    mRect = rect;
    mRectRotated = rotated;
    // A remembered frame describes the old rect, so it is dropped here; getSpriteFrame builds a
    // new one when asked.
    mSpriteFrame = nullptr;
    setContentSize(untrimmedSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) return;
    // The frame may be the one mSpriteFrame holds, perhaps by its last reference, and
    // setTextureRect clears that member. This extra reference keeps the frame alive until it is
    // stored again below.
    RefPtr<SpriteFrame> keep(frame);
    mTexture = frame->getTexture();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    mFrameOffset = frame->getOffset();
    // Must come after setTextureRect, which would reset it to null.
    mSpriteFrame = frame;
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (!mSpriteFrame && mTexture) {
        const float f = Director::getInstance()->getContentScaleFactor();
        // The sprite keeps points but a SpriteFrame stores pixels, so each value is multiplied by
        // the scale factor: at factor 2, a 50 x 30 point rect becomes 100 x 60 pixels. The result
        // is cached until the texture or rect changes.
        Rect pixels(mRect.origin * f, mRect.size * f);
        SpriteFrame* frame = SpriteFrame::create(mTexture.get(), pixels, mRectRotated,
                                                 mFrameOffset * f, getContentSize() * f);
        mSpriteFrame = frame;
    }
    return mSpriteFrame.get();
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) return false;
    // Compares values, not pointers, so a clone of the shown frame matches too. Offset and
    // original size are not compared.
    return frame->getTexture() == mTexture.get() && frame->getRect() == mRect &&
           frame->isRotated() == mRectRotated;
}

Rect Sprite::getQuadRect() const {
    const Size content = getContentSize();
    // Centres the trimmed image, then shifts it by the offset. With content 100 x 80, rect 60 x 40
    // and offset (10, 5), x is 20 + 10 = 30 and y is 20 + 5 = 25; flipping horizontally mirrors x
    // to 100 - 30 - 60 = 10.
    float x = (content.width - mRect.size.width) / 2 + mFrameOffset.x;
    float y = (content.height - mRect.size.height) / 2 + mFrameOffset.y;
    if (mFlippedX) x = content.width - x - mRect.size.width;
    if (mFlippedY) y = content.height - y - mRect.size.height;
    return {x, y, mRect.size.width, mRect.size.height};
}

Color4B Sprite::getQuadColor() const {
    const Color3B c = getDisplayedColor();
    return {c.r, c.g, c.b, getDisplayedOpacity()};
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform, uint32_t) {
    if (!mTexture || mRect.size.width <= 0 || mRect.size.height <= 0) return;
    // The rect in texture space: a turned frame covers height x width there.
    const float f = Director::getInstance()->getContentScaleFactor();
    const float texW = static_cast<float>(mTexture->getPixelsWide());
    const float texH = static_cast<float>(mTexture->getPixelsHigh());
    // Both sizes are divisors below.
    if (texW <= 0 || texH <= 0) return;
    float w = mRect.size.width * f, h = mRect.size.height * f;
    if (mRectRotated) std::swap(w, h);
    Rect uv(mRect.origin.x * f / texW, mRect.origin.y * f / texH, w / texW, h / texH);

    Quad quad = Quad::make(transform, getQuadRect(), getQuadColor(), uv, mRectRotated);
    // getQuadRect has already mirrored the position; swapping the corners' texture coordinates
    // mirrors the picture inside it, along the node's own axes even for a turned frame.
    if (mFlippedX) {
        std::swap(quad.bl.texCoord, quad.br.texCoord);
        std::swap(quad.tl.texCoord, quad.tr.texCoord);
    }
    if (mFlippedY) {
        std::swap(quad.bl.texCoord, quad.tl.texCoord);
        std::swap(quad.br.texCoord, quad.tr.texCoord);
    }
    renderer.drawQuad(quad, mTexture.get(), mBlendFunc);
}

}  // namespace engine
