// Nine-slice drawing: slice geometry and the quads handed to the renderer.
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>

#include "engine/media/SpriteFrameCache.h"
#include "engine/render/Renderer.h"
#include "engine/ui/PictureName.h"

namespace engine {

// Draws a picture as a three by three grid whose corners keep their size while the rest stretches.
// The factories make an autoreleased node and give it a frame and cap insets. The frame sets the
// content size until a caller chooses one. On drawing, computeSlices pairs each destination
// rectangle with a part of the picture in points, and draw converts those parts to texture
// coordinates, allowing for frames stored turned.
Scale9Sprite* Scale9Sprite::create() {
    auto* sprite = new Scale9Sprite();
    sprite->init();
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    SpriteFrame* frame = spriteFrameFromImage(file);
    return frame ? createWithSpriteFrame(frame, capInsets) : nullptr;
}

// A null frame is accepted here: the sprite then has zero original size and draws nothing until a
// frame is set.
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    Scale9Sprite* sprite = create();
    sprite->setSpriteFrame(frame, capInsets);
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name,
                                                      const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame ? createWithSpriteFrame(frame, capInsets) : nullptr;
}

Scale9Sprite::Scale9Sprite() = default;

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Colour and opacity cascade so that a tint on this node also reaches its children.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    mFrame = frame;
    mCapInsets = capInsets;
    if (!mHasPreferredSize) {
        mSettingFrame = true;
        // The qualified call bypasses this class's override, so a size taken from the picture is
        // not recorded as preferred and the next frame can change it again.
        Node::setContentSize(getOriginalSize());
        mSettingFrame = false;
    }
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    mCapInsets = capInsets;
}

Size Scale9Sprite::getOriginalSize() const {
    return mFrame ? mFrame->getRect().size : Size::ZERO;
}

// One positive component is enough for the stored insets to count as given. With all of them zero,
// a 30 by 60 picture yields the rectangle (10, 20, 10, 20).
Rect Scale9Sprite::getCapInsets() const {
    if (mCapInsets.size.width > 0 || mCapInsets.size.height > 0 || mCapInsets.origin.x > 0 ||
        mCapInsets.origin.y > 0) {
        return mCapInsets;
    }
    Size s = getOriginalSize();
    return Rect(s.width / 3, s.height / 3, s.width / 3, s.height / 3);
}

void Scale9Sprite::setContentSize(const Size& size) {
    if (!mSettingFrame) mHasPreferredSize = true;
    Node::setContentSize(size);
}

std::array<Scale9Sprite::Slice, 9> Scale9Sprite::computeSlices() const {
    std::array<Slice, 9> slices{};
    Size original = getOriginalSize();
    Rect insets = getCapInsets();
    // Caps in the picture, clamped to it.
    float left = std::clamp(insets.origin.x, 0.f, original.width);
    float top = std::clamp(insets.origin.y, 0.f, original.height);
    // The upper bound keeps left + right within the picture, so the middle column never gets a
    // negative width. For a picture 30 wide with insets starting at 10 and 10 wide, left and right
    // are both 10.
    float right = std::clamp(original.width - insets.getMaxX(), 0.f, original.width - left);
    float bottom = std::clamp(original.height - insets.getMaxY(), 0.f, original.height - top);

    Size size = getContentSize();
    // Drawn caps: the picture's, shrunk evenly when the node is too small for them.
    float sx = (left + right) > size.width && left + right > 0 ? size.width / (left + right) : 1;
    float sy = (top + bottom) > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1;
    float dl = left * sx, dr = right * sx, dt = top * sy, db = bottom * sy;

    const float srcX[4] = {0, left, original.width - right, original.width};
    const float srcY[4] = {0, top, original.height - bottom, original.height};  // from the top
    const float dstX[4] = {0, dl, size.width - dr, size.width};
    // Runs downwards while srcY runs from the picture's top, so row 0 is the top row in both. With
    // height 50 and caps of 10 the edges are 50, 40, 10 and 0.
    const float dstY[4] = {size.height, size.height - dt, db, 0};  // top edge first, y up
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Slice& s = slices[static_cast<size_t>(row * 3 + col)];
            // The lower edge of a row is the next entry, so row + 1 supplies the origin and the
            // difference is a positive height.
            s.local = Rect(dstX[col], dstY[row + 1], dstX[col + 1] - dstX[col],
                           dstY[row] - dstY[row + 1]);
            s.source =
                Rect(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
        }
    }
    return slices;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& transform, uint32_t) {
    if (!mFrame || !mFrame->getTexture()) return;
    Texture2D* texture = mFrame->getTexture();
    float tw = static_cast<float>(texture->getPixelsWide());
    float th = static_cast<float>(texture->getPixelsHigh());
    if (tw <= 0 || th <= 0) return;
    Rect framePixels = mFrame->getRectInPixels();
    Size points = getOriginalSize();
    // Slices are in points but texture coordinates need pixels. A frame 60 pixels wide that
    // measures 30 points gives 2, which is applied to both axes.
    float scale = points.width > 0 ? framePixels.size.width / points.width : 1;
    bool rotated = mFrame->isRotated();
    Color3B c = getDisplayedColor();
    Color4B color(c.r, c.g, c.b, getDisplayedOpacity());

    for (const Slice& slice : computeSlices()) {
        // Columns or rows without a cap, or a middle squeezed to nothing, produce empty slices
        // that need no quad.
        if (slice.local.size.width <= 0 || slice.local.size.height <= 0) continue;
        if (slice.source.size.width <= 0 || slice.source.size.height <= 0) continue;
        Rect src(slice.source.origin * scale, slice.source.size * scale);
        Rect texRect;
        if (!rotated) {
            texRect = Rect(framePixels.origin.x + src.origin.x, framePixels.origin.y + src.origin.y,
                           src.size.width, src.size.height);
        } else {
            // The packer turned the picture a quarter clockwise: the picture's top edge runs
            // down the right edge of its place in the texture.
            float h = framePixels.size.height;
            // Width and height swap along with the axes. In a frame 40 pixels high, a source at
            // (0, 0) of 20 by 10 lands 30 to the right of the frame's origin, 10 wide and 20 high.
            texRect = Rect(framePixels.origin.x + h - src.getMaxY(),
                           framePixels.origin.y + src.origin.x, src.size.height, src.size.width);
        }
        Rect uv(texRect.origin.x / tw, texRect.origin.y / th, texRect.size.width / tw,
                texRect.size.height / th);
        renderer.drawQuad(Quad::make(transform, slice.local, color, uv, rotated), texture,
                          mBlendFunc);
    }
}

}  // namespace engine
