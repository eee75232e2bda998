// A textured rectangle: a whole texture, part of one, or a sprite frame; flipped and blended as
// asked, tinted by its displayed colour and opacity.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

class Sprite : public Node {
  public:
    // An empty sprite (no texture, zero size); draws nothing until given one.
    static Sprite* create();
    static Sprite* createWithTexture(Texture2D* texture);
    // `rect` in points.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    Sprite();
    bool init() override;
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // Shows the whole new texture (its size becomes the content size); nullptr clears it.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return mTexture.get(); }

    // The part of the texture to show, in points; the content size becomes the rect's size.
    virtual void setTextureRect(const Rect& rect);
    // With the packer's turn and the untrimmed size (the content size).
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return mRect; }
    bool isTextureRectRotated() const { return mRectRotated; }

    // Texture, rect, offset and content size (the frame's original size) from `frame`.
    virtual void setSpriteFrame(SpriteFrame* frame);
    // The frame last set, or one made of the current texture and rect.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { mFlippedX = flipped; }
    void setFlippedY(bool flipped) { mFlippedY = flipped; }
    bool isFlippedX() const { return mFlippedX; }
    bool isFlippedY() const { return mFlippedY; }

    void setBlendFunc(const BlendFunc& blend) { mBlendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return mBlendFunc; }

    // Where the image sits inside the content rectangle (trimmed frames are smaller), in points.
    Rect getQuadRect() const;
    // The colour every corner gets: displayed colour and opacity.
    Color4B getQuadColor() const;

    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

  private:
    RefPtr<Texture2D> mTexture;
    mutable RefPtr<SpriteFrame> mSpriteFrame;
    Rect mRect;  // points
    bool mRectRotated = false;
    Vec2 mFrameOffset;  // points, y up
    bool mFlippedX = false, mFlippedY = false;
    BlendFunc mBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace engine
