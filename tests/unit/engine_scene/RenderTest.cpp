// What the draw pass hands the renderer: sprite quads from textures and frames, colours, flips,
// batches, stencil levels.
#include "SceneFixture.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine::test {
namespace {

// Draws small node trees into a renderer that records its quads, then checks geometry, texture
// coordinates, colours and batch counts as plain numbers. draw() wraps one visit of a root node in
// a frame of its own, and the test reads the recorded quads afterwards. Each frame starts from an
// empty record, so results must be read before the next draw. The stencil and scissor test skips
// the nodes and calls the renderer directly, since there the order of calls is what matters.
class RenderTest : public SceneTest {
  protected:
    NullRenderer renderer;
    // The root needs no scene or parent: visiting it with the identity transform makes its
    // position the final one.
    void draw(Node* root) {
        renderer.beginFrame({});
        root->visit(renderer, AffineTransform::IDENTITY);
        renderer.endFrame();
    }
};

// The tolerance is far below one texel of the textures used here, where the finest step is 1/100.
void expectTexCoordNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST_F(RenderTest, TrimmedFrameSetsSizeQuadAndTextureRegion) {
    Texture2D* texture = Texture2D::create(64, 32);
    // 16x8 image at (10,20), trimmed from 20x12 and moved right 2, up 1
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(10, 20, 16, 8), false, {2, 1}, {20, 12});
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(sprite->getContentSize(), Size(20, 12));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The trimmed image is centred in the content and then moved: x = (20 - 16) / 2 + 2 = 4, y =
    // (12 - 8) / 2 + 1 = 3.
    EXPECT_EQ(sprite->getQuadRect(), Rect(4, 3, 16, 8));
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    sprite->setPosition(100, 100);
    draw(sprite);
    ASSERT_EQ(renderer.getQuadCount(), 1u);
    const auto& q = renderer.getQuads()[0];
    EXPECT_EQ(q.texture.get(), texture);
    // Content 20x12 centred on (100,100): origin (90,94), image at +(4,3)
    EXPECT_EQ(q.bounds(), Rect(94, 97, 16, 8));
    // Texture rows count downwards while node space counts upwards, so the top-left corner gets
    // the smaller v: 20/32 against 28/32 at the bottom.
    expectTexCoordNear(q.quad.tl.texCoord, {10.f / 64, 20.f / 32});
    expectTexCoordNear(q.quad.br.texCoord, {26.f / 64, 28.f / 32});

    // Flipped: the image is mirrored inside the content and its texture corners swap.
    sprite->setFlippedX(true);
    // The trim offset is mirrored too: 20 - 4 - 16 = 0 from the left. The vertical offset is
    // untouched.
    EXPECT_EQ(sprite->getQuadRect(), Rect(0, 3, 16, 8));
    draw(sprite);
    // Fetched again, because the second draw replaced the recorded quads.
    expectTexCoordNear(renderer.getQuads()[0].quad.tl.texCoord, {26.f / 64, 20.f / 32});
}

TEST_F(RenderTest, TurnedFrameCoversItsRegionSideways) {
    Texture2D* texture = Texture2D::create(100, 100);
    // A 30x10 image stored turned clockwise: it covers 10 wide x 30 high at (0,0).
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 30, 10), true, {0, 0}, {30, 10});
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 10));
    sprite->setAnchorPoint(Vec2::ZERO);
    draw(sprite);
    const Quad& q = renderer.getQuads()[0].quad;
    // The image's bottom-left is the region's top-left; its top-right the region's bottom-right.
    expectTexCoordNear(q.bl.texCoord, {0, 0});
    // Going up the image moves along u by its height, 10/100, and going right moves down v by its
    // width, 30/100.
    expectTexCoordNear(q.tl.texCoord, {0.1f, 0});
    expectTexCoordNear(q.br.texCoord, {0, 0.3f});
    expectTexCoordNear(q.tr.texCoord, {0.1f, 0.3f});
}

TEST_F(RenderTest, ContentScaleFactorTurnsPixelsIntoPoints) {
    // Set before the textures and sprites are made, as their sizes in points depend on it.
    director()->setContentScaleFactor(2);
    Texture2D* texture = Texture2D::create(64, 32);
    EXPECT_EQ(texture->getContentSize(), Size(32, 16));
    Sprite* whole = Sprite::createWithTexture(texture);
    EXPECT_EQ(whole->getContentSize(), Size(32, 16));
    Sprite* part = Sprite::createWithSpriteFrame(
        SpriteFrame::create(texture, Rect(32, 0, 32, 32), false, {0, 0}, {32, 32}));
    EXPECT_EQ(part->getContentSize(), Size(16, 16));
    part->setAnchorPoint(Vec2::ZERO);
    draw(part);
    // Texture coordinates are ratios of pixels, so the scale factor cancels out: 32/64 = 0.5 on
    // the left, 64/64 and 32/32 at the far corner.
    expectTexCoordNear(renderer.getQuads()[0].quad.tl.texCoord, {0.5f, 0});
    expectTexCoordNear(renderer.getQuads()[0].quad.br.texCoord, {1, 1});

    // Pixel buffers must match their size.
    EXPECT_TRUE(Texture2D::createWithPixels(2, 2, std::vector<uint8_t>(16, 255))->hasPixels());
    // Four RGBA pixels need 16 bytes. With 15 a texture object still comes back, but it has no
    // pixels.
    EXPECT_FALSE(Texture2D::createWithPixels(2, 2, std::vector<uint8_t>(15, 255))->hasPixels());
}

TEST_F(RenderTest, QuadsCarryDisplayedColourAndBatchByTextureAndBlend) {
    Texture2D* a = Texture2D::create(8, 8);
    Texture2D* b = Texture2D::create(8, 8);
    Node* root = Node::create();
    // Without this the root's opacity would stay its own and the sprites would be drawn at 255.
    root->setCascadeOpacityEnabled(true);
    root->setOpacity(128);
    for (int i = 0; i < 3; ++i) root->addChild(Sprite::createWithTexture(a));
    draw(root);
    EXPECT_EQ(renderer.getQuadCount(), 3u);
    EXPECT_EQ(renderer.getBatchCount(), 1u);
    EXPECT_EQ(renderer.getQuads()[0].quad.bl.color, Color4B(255, 255, 255, 128));

    // Colour travels in the quad's corners, so a tint does not break the batch of texture a.
    Sprite* tinted = Sprite::createWithTexture(a);
    tinted->setColor({10, 20, 30});
    root->addChild(tinted);
    root->addChild(Sprite::createWithTexture(b));
    Sprite* additive = Sprite::createWithTexture(b);
    // Same texture as the sprite before it; the blend mode alone starts a new batch.
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    root->addChild(additive);
    root->addChild(LayerColor::create(Color4B(0, 0, 0, 255), 10, 10));
    Sprite* hidden = Sprite::createWithTexture(a);
    hidden->setVisible(false);
    root->addChild(hidden);
    draw(root);
    // a a a a | b | b+additive | colour
    EXPECT_EQ(renderer.getQuadCount(), 7u);
    // Seven quads are four of a, two of b and the layer; the invisible sprite adds none. The batch
    // changes at b, at the additive blend and at the untextured layer.
    EXPECT_EQ(renderer.getBatchCount(), 4u);
    // Index 3 is the tinted sprite: its own colour, with the opacity inherited from the root.
    EXPECT_EQ(renderer.getQuads()[3].quad.tr.color, Color4B(10, 20, 30, 128));
    EXPECT_EQ(renderer.getQuads()[6].texture.get(), nullptr);
    EXPECT_EQ(renderer.getQuads()[6].bounds(), Rect(0, 0, 10, 10));

    // An empty sprite draws nothing.
    draw(Sprite::create());
    EXPECT_EQ(renderer.getQuadCount(), 0u);
}

TEST_F(RenderTest, StencilAndScissorLevelsMarkTheirQuadsAndBreakBatches) {
    Texture2D* t = Texture2D::create(4, 4);
    Quad quad = Quad::make(AffineTransform::IDENTITY, Rect(0, 0, 4, 4), Color4B());
    renderer.beginFrame({});
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.beginStencil(0.5f, false);
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.beginStencilContent();
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.endStencil();
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.endFrame();
    const auto& quads = renderer.getQuads();
    ASSERT_EQ(quads.size(), 4u);
    // All four quads share geometry, texture and blend, so only the stencil state can have split
    // them.
    EXPECT_EQ(renderer.getBatchCount(), 4u);
    EXPECT_EQ(renderer.getStencilCount(), 1u);
    EXPECT_EQ(renderer.getOpenStencilDepth(), 0);
    EXPECT_FALSE(quads[0].stencilMask);
    EXPECT_TRUE(quads[1].stencilMask);
    // The mask is what is drawn between beginStencil and beginStencilContent. From there until
    // endStencil quads are content at depth 1, and afterwards the depth is 0 again.
    EXPECT_EQ(quads[2].stencilDepth, 1);
    EXPECT_FALSE(quads[2].stencilMask);
    EXPECT_EQ(quads[3].stencilDepth, 0);

    // Nested scissors intersect; quads outside any scissor are not marked.
    renderer.beginFrame({});
    renderer.beginScissor(Rect(0, 0, 100, 100));
    renderer.beginScissor(Rect(50, -10, 100, 30));
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.endScissor();
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.endScissor();
    renderer.drawQuad(quad, t, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.endFrame();
    ASSERT_EQ(renderer.getQuadCount(), 3u);
    // In x, 50 to 150 meets 0 to 100 and leaves 50 to 100; in y, -10 to 20 leaves 0 to 20. The 4x4
    // quad lies outside that area but is recorded all the same.
    EXPECT_EQ(renderer.getQuads()[0].scissor, Rect(50, 0, 50, 20));
    // Ending the inner scissor brings back the outer rectangle instead of switching clipping off.
    EXPECT_EQ(renderer.getQuads()[1].scissor, Rect(0, 0, 100, 100));
    EXPECT_FALSE(renderer.getQuads()[2].scissored);
}

}  // namespace
}  // namespace engine::test
