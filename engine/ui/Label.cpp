// Text labels: real metrics at once, pixels on demand.
#include "engine/ui/Label.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Keeps the measured size and the pixels of a text up to date on demand. requestLayout marks both
// as stale; a read of the size then leads through computeContentSize to updateLayout, which
// measures. getTexture settles the size first and then rasterises, and draw asks it for the
// texture, so drawing drives both steps. mLayoutScale keeps the scale of the last measurement, so
// that a changed director scale is noticed; a scale of zero or less counts as 1.
float currentScale() {
    float scale = Director::getInstance()->getContentScaleFactor();
    return scale > 0 ? scale : 1.0f;
}
}  // namespace

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                   float fontSize, const Size& dimensions,
                                   TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = new Label();
    if (!label->init()) {
        label->release();
        return nullptr;
    }
    // The fields are set directly and not through the setters, since one requestLayout at the end
    // covers them all.
    label->mText = text;
    label->mStyle.fontName = fontName;
    label->mStyle.fontSize = fontSize;
    label->mStyle.dimensions = dimensions;
    label->mStyle.hAlignment = hAlignment;
    label->mStyle.vAlignment = vAlignment;
    label->requestLayout();
    label->autorelease();
    return label;
}

Label* Label::create() {
    return createWithSystemFont("", "GillSans-Bold", 12.0f);
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Label::requestLayout() {
    markContentSizePending();
    mTextureDirty = true;
}

void Label::updateLayout() {
    mStyle.scale = currentScale();
    mLayoutScale = mStyle.scale;
    mLayout = TextRenderer::getInstance()->layout(mText, mStyle);
    // Node's version is called on purpose: the label's own override first asks for a pending
    // measurement, which is the work being done here.
    Node::setContentSize(mLayout.size);
    mTextureDirty = true;
}

void Label::setContentSize(const Size& size) {
    (void)getContentSize();  // a pending measurement first, so that this size is the last word
    Node::setContentSize(size);
}

void Label::setString(const std::string& text) {
    if (text == mText) return;
    mText = text;
    requestLayout();
}

void Label::setSystemFontName(const std::string& fontName) {
    if (fontName == mStyle.fontName) return;
    mStyle.fontName = fontName;
    requestLayout();
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize == mStyle.fontSize) return;
    mStyle.fontSize = fontSize;
    requestLayout();
}

void Label::setDimensions(float width, float height) {
    if (mStyle.dimensions == Size(width, height)) return;
    mStyle.dimensions = Size(width, height);
    requestLayout();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    setAlignment(alignment, mStyle.vAlignment);
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    setAlignment(mStyle.hAlignment, alignment);
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == mStyle.hAlignment && v == mStyle.vAlignment) return;
    mStyle.hAlignment = h;
    mStyle.vAlignment = v;
    requestLayout();
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    float size = outlineSize > 0 ? static_cast<float>(outlineSize) : 0.0f;
    // Only a changed width alters the measured size. A new colour alone keeps the layout and
    // redraws just the pixels. Negative widths have become 0 by now.
    bool resize = size != mStyle.outlineSize;
    mStyle.outlineColor = outlineColor;
    mStyle.outlineSize = size;
    if (resize) {
        requestLayout();
    } else {
        mTextureDirty = true;
    }
}

void Label::setTextColor(const Color4B& color) {
    if (color == mStyle.color) return;
    mStyle.color = color;
    // Colour has no effect on the size, so only the pixels go stale.
    mTextureDirty = true;
}

void Label::setLineHeight(float lineHeight) {
    if (lineHeight == mStyle.lineHeight) return;
    mStyle.lineHeight = lineHeight;
    requestLayout();
}

Texture2D* Label::getTexture() {
    (void)getContentSize();  // measures a changed text first
    // The resources' scale is chosen at launch; a label made before that is measured again.
    if (mLayoutScale != currentScale()) updateLayout();
    if (!mTextureDirty) return mTexture.get();
    // Cleared before rendering, so an empty or failed render is not tried again at every draw:
    // mTexture stays null until something marks it stale.
    mTextureDirty = false;
    mTexture.reset();
    TextImage image;
    if (!TextRenderer::getInstance()->render(mText, mStyle, image) || image.rgba.empty()) {
        return nullptr;
    }
    mTexture =
        Texture2D::createWithPixels(image.pixelWidth, image.pixelHeight, std::move(image.rgba));
    return mTexture.get();
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    Texture2D* texture = getTexture();
    if (!texture) return;
    // The quad is measured in points while the texture has its own pixel size. A size set from
    // outside therefore stretches the picture.
    const Size& size = getContentSize();
    // The node's colour and opacity go in as a tint and are not part of mStyle, so fading a label
    // needs no new rasterising.
    Color4B tint(getDisplayedColor(), getDisplayedOpacity());
    renderer.drawQuad(Quad::make(transform, Rect(0, 0, size.width, size.height), tint), texture,
                      BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

}  // namespace engine
