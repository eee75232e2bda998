// A rectangle of a texture with its trim data.
#include "engine/scene/SpriteFrame.h"

#include "engine/core/Director.h"

namespace engine {

// Holds one image's place and trim data in texture pixels, and converts them to points on each
// read, so a new content scale factor applies from the next call. Both other ways of making a
// frame, from a whole texture or by clone, end in this function, which returns an autoreleased
// object.
SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->mTexture = texture;
    frame->mRectInPixels = rect;
    frame->mRotated = rotated;
    frame->mOffsetInPixels = offset;
    frame->mOriginalSizeInPixels = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(Texture2D* texture) {
    Size size = texture ? texture->getContentSizeInPixels() : Size::ZERO;
    return create(texture, Rect(Vec2::ZERO, size), false, Vec2::ZERO, size);
}

Rect SpriteFrame::getRect() const {
    const float f = Director::getInstance()->getContentScaleFactor();
    // At factor 2, 100 x 60 pixels at (20, 40) read as 50 x 30 points at (10, 20).
    return {mRectInPixels.origin / f, mRectInPixels.size * (1 / f)};
}

Vec2 SpriteFrame::getOffset() const {
    return mOffsetInPixels / Director::getInstance()->getContentScaleFactor();
}

Size SpriteFrame::getOriginalSize() const {
    return mOriginalSizeInPixels * (1 / Director::getInstance()->getContentScaleFactor());
}

SpriteFrame* SpriteFrame::clone() const {
    return create(mTexture.get(), mRectInPixels, mRotated, mOffsetInPixels, mOriginalSizeInPixels);
}

}  // namespace engine
