// Labels: content size from real metrics, lazy rendering, one textured quad per draw.
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/media/TextRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/ui/Label.h"

using engine::Label;
using engine::RefPtr;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

namespace mediatest {
namespace {

class LabelTest : public MediaTest {};

TEST_F(LabelTest, ContentSizeFollowsTextFontDimensionsAndOutline) {
    RefPtr<Label> label = Label::createWithSystemFont("Stage 1", "GillSans-Bold", 20);
    engine::TextStyle style;
    style.fontName = "GillSans-Bold";
    style.fontSize = 20;
    EXPECT_EQ(label->getContentSize(),
              engine::TextRenderer::getInstance()->measure("Stage 1", style));
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));

    Size oneLine = label->getContentSize();
    label->setString("Stage 1\nStage 2");
    EXPECT_EQ(label->getString(), "Stage 1\nStage 2");
    EXPECT_GT(label->getContentSize().height, oneLine.height * 1.5f);

    label->setString("Stage 1");
    label->setSystemFontSize(40);
    EXPECT_GT(label->getContentSize().width, oneLine.width * 1.5f);

    label->setSystemFontSize(20);
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    EXPECT_FLOAT_EQ(label->getContentSize().width, oneLine.width + 4);

    label->setDimensions(300, 80);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    EXPECT_EQ(label->getContentSize(), Size(300, 80));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);

    label->setString("");
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getTexture(), nullptr);
}

// The text is measured when something needs its size, whichever way it is asked for.
TEST_F(LabelTest, AChangedTextIsMeasuredBeforeItsPlaceIsUsed) {
    engine::TextStyle style;
    style.fontName = "GillSans-Bold";
    style.fontSize = 20;
    const Size longSize = engine::TextRenderer::getInstance()->measure("12345678", style);
    ASSERT_GT(longSize.width, 0);

    RefPtr<Label> label = Label::createWithSystemFont("1", "GillSans-Bold", 20);
    label->setPosition(100, 50);
    // Measured short, then changed to the long text and asked in one way only.
    auto lengthen = [&] {
        label->setString("1");
        ASSERT_LT(label->getContentSize().width, longSize.width);
        label->setString("12345678");
    };
    // The anchor (0.5, 0.5) in points, the box and the transform all follow the new text.
    lengthen();
    EXPECT_FLOAT_EQ(label->getAnchorPointInPoints().x, longSize.width / 2);
    lengthen();
    EXPECT_FLOAT_EQ(label->getBoundingBox().size.width, longSize.width);
    lengthen();
    EXPECT_FLOAT_EQ(label->convertToWorldSpace(engine::Vec2::ZERO).x, 100 - longSize.width / 2);
    lengthen();
    EXPECT_EQ(label->getTextLayout().size, longSize);

    // A size set after a change of text is the one that holds, as it always was.
    label->setString("1");
    label->setContentSize(Size(300, 40));
    EXPECT_EQ(label->getContentSize(), Size(300, 40));
    label->setString("12345678");
    EXPECT_EQ(label->getContentSize(), longSize);
}

TEST_F(LabelTest, RendersLazilyAtTheContentScaleAndDrawsOneQuad) {
    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    RefPtr<Label> label = Label::createWithSystemFont("はい", "HiraKakuProN-W3", 16);
    engine::Texture2D* texture = label->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_NEAR(texture->getPixelsWide(), label->getContentSize().width * 2, 1.0f);
    EXPECT_EQ(label->getTexture(), texture);  // nothing changed: no new rendering

    label->setTextColor(engine::Color4B(255, 0, 0, 255));
    engine::Texture2D* recoloured = label->getTexture();
    ASSERT_NE(recoloured, nullptr);
    EXPECT_NE(recoloured, texture);

    engine::NullRenderer renderer;
    renderer.beginFrame(engine::FrameViewport{});
    label->draw(renderer, engine::AffineTransform::IDENTITY, 0);
    renderer.endFrame();
    ASSERT_EQ(renderer.getQuadCount(), 1u);
    EXPECT_EQ(renderer.getQuads()[0].texture.get(), recoloured);
    EXPECT_NEAR(renderer.getQuads()[0].bounds().size.width, label->getContentSize().width, 0.01f);
}

}  // namespace
}  // namespace mediatest
