// One image inside a texture (a whole image or a sprite-sheet cell): where it sits, whether the
// packer turned it, and how it was trimmed from its original size.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

class SpriteFrame : public Ref {
  public:
    // All in texture pixels. `rect` is the frame's unturned size at its place in the texture (a
    // turned frame covers rect.height x rect.width there); `offset` moves the trimmed image from
    // the centre of `originalSize` (y up).
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    // The whole texture, untrimmed.
    static SpriteFrame* create(Texture2D* texture);

    Texture2D* getTexture() const { return mTexture.get(); }
    void setTexture(Texture2D* texture) { mTexture = texture; }
    bool isRotated() const { return mRotated; }

    const Rect& getRectInPixels() const { return mRectInPixels; }
    const Vec2& getOffsetInPixels() const { return mOffsetInPixels; }
    const Size& getOriginalSizeInPixels() const { return mOriginalSizeInPixels; }
    // The same in points (pixels over the director's content scale factor).
    Rect getRect() const;
    Vec2 getOffset() const;
    Size getOriginalSize() const;

    SpriteFrame* clone() const;

  protected:
    SpriteFrame() = default;

  private:
    RefPtr<Texture2D> mTexture;
    Rect mRectInPixels;
    bool mRotated = false;
    Vec2 mOffsetInPixels;
    Size mOriginalSizeInPixels;
};

}  // namespace engine
