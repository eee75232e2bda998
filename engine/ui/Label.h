// A node that shows a text in a system font: measured with the font's real metrics and drawn as
// one textured quad, rasterised again only when something about the text changes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/media/TextAlignment.h"
#include "engine/media/TextRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

// A text label. Its content size (points) follows the text, font, dimensions and outline: the
// text is measured again on the first read of the size (or the transform, the layout, a draw)
// after a change, so a label that changes often but is not shown costs nothing; the pixels are
// rendered lazily on the first draw (or getTexture()) after a change.
class Label : public Node {
  public:
    // An autoreleased label. `dimensions` of zero size the label to its text; a width wraps lines.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName,
                                       float fontSize, const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* create();

    void setString(const std::string& text);
    const std::string& getString() const { return mText; }

    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return mStyle.fontName; }
    void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return mStyle.fontSize; }

    void setDimensions(float width, float height);
    void setDimensions(const Size& dimensions) {
        setDimensions(dimensions.width, dimensions.height);
    }
    const Size& getDimensions() const { return mStyle.dimensions; }
    void setWidth(float width) { setDimensions(width, mStyle.dimensions.height); }
    void setHeight(float height) { setDimensions(mStyle.dimensions.width, height); }

    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return mStyle.hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return mStyle.vAlignment; }
    void setAlignment(TextHAlignment h, TextVAlignment v);

    // Outline of `outlineSize` points around every glyph (the content grows by that much on
    // each side); a size of 0 or less removes it.
    void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
    void disableOutline() { enableOutline(mStyle.outlineColor, 0); }
    int getOutlineSize() const { return static_cast<int>(mStyle.outlineSize); }
    const Color4B& getOutlineColor() const { return mStyle.outlineColor; }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return mStyle.color; }

    // Distance between baselines in points; 0 takes the font's own.
    void setLineHeight(float lineHeight);
    float getLineHeight() const { return mStyle.lineHeight; }

    // The laid-out lines (points, top-left origin), for callers that place things by line.
    const TextLayout& getTextLayout() const {
        (void)getContentSize();  // measures a changed text first
        return mLayout;
    }
    // The rendered text, rasterised now if it is out of date; nullptr for an empty text.
    Texture2D* getTexture();

    bool init() override;
    // A size set from outside holds until the text or its style changes again.
    void setContentSize(const Size& size) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags) override;

  protected:
    Label() = default;

  protected:
    void computeContentSize() override { updateLayout(); }

  private:
    // The text or its style changed: measure again when the size is next needed.
    void requestLayout();
    // Measures again and sets the content size; the pixels become out of date.
    void updateLayout();

    std::string mText;
    TextStyle mStyle;
    TextLayout mLayout;
    RefPtr<Texture2D> mTexture;
    bool mTextureDirty = true;
    // Pixels per point the layout was made for (the director's content scale factor).
    float mLayoutScale = 0.0f;
};

}  // namespace engine
