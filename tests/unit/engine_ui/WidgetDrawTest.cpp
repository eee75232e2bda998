// What nine-slice sprites and clipping nodes hand to the renderer.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/AnimationHelpers.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/Scale9Sprite.h"

using namespace engine;

namespace {

// Builds small node trees, draws them into a recording NullRenderer and checks what arrives there.
// draw() runs one complete frame around a visit that starts from the identity transform, and
// returns the renderer by value, so a test can read the quads and the stencil state after the
// frame has ended. The nine-slice test compares computeSlices() with the recorded quads, and the
// clipping test follows the stencil flags in drawing order. The animation test draws nothing and
// checks frame counts and logged errors.
class WidgetDrawTest : public uitest::UiTest {
  protected:
    NullRenderer draw(Node* root) {
        NullRenderer renderer;
        renderer.beginFrame({});
        root->visit(renderer, AffineTransform::IDENTITY);
        renderer.endFrame();
        return renderer;
    }
};

TEST_F(WidgetDrawTest, NineSliceKeepsCornersAndStretchesTheRest) {
    Scale9Sprite* panel =
        Scale9Sprite::createWithSpriteFrame(addFrame("panel", 30, 30), Rect(10, 10, 10, 10));
    EXPECT_EQ(panel->getContentSize(), Size(30, 30));
    panel->setPreferredSize(Size(100, 50));
    // Slices run from the top-left (0) through the centre (4) to the bottom-right (8). Local
    // rectangles count y upwards and source rectangles downwards, so the top-left corner has local
    // y 50 - 10 = 40 but source y 0. The centre gets 100 - 20 = 80 by 50 - 20 = 30.
    auto slices = panel->computeSlices();
    // Top-left corner: the picture's top-left 10x10, at the node's top-left.
    EXPECT_EQ(slices[0].local, Rect(0, 40, 10, 10));
    EXPECT_EQ(slices[0].source, Rect(0, 0, 10, 10));
    // Centre: stretched.
    EXPECT_EQ(slices[4].local, Rect(10, 10, 80, 30));
    EXPECT_EQ(slices[4].source, Rect(10, 10, 10, 10));
    // Bottom-right corner.
    EXPECT_EQ(slices[8].local, Rect(90, 0, 10, 10));
    EXPECT_EQ(slices[8].source, Rect(20, 20, 10, 10));

    // With the anchor at the bottom-left and an identity parent transform, node coordinates equal
    // renderer coordinates, so quad bounds can be compared with the local slices directly.
    panel->setAnchorPoint(Vec2(0, 0));
    NullRenderer renderer = draw(panel);
    ASSERT_EQ(renderer.getQuadCount(), 9u);
    EXPECT_EQ(renderer.getQuads()[4].bounds(), Rect(10, 10, 80, 30));
    // The uv of the centre is the middle third of the texture.
    const Quad& q = renderer.getQuads()[4].quad;
    EXPECT_NEAR(q.tl.texCoord.x, 1.f / 3, 1e-5);
    EXPECT_NEAR(q.br.texCoord.x, 2.f / 3, 1e-5);

    // Smaller than its caps: corners shrink evenly, nothing left for the middle.
    panel->setPreferredSize(Size(10, 10));
    slices = panel->computeSlices();
    // Two 10-pixel caps need 20 but have 10, so each shrinks to 5, and the top-left one starts at
    // y 10 - 5 = 5.
    EXPECT_EQ(slices[0].local, Rect(0, 5, 5, 5));
    EXPECT_EQ(slices[4].local.size, Size(0, 0));
    // Slices without area send no quad, which leaves the four corners.
    EXPECT_EQ(draw(panel).getQuadCount(), 4u);
}

TEST_F(WidgetDrawTest, ClippingBracketsChildrenWithTheStencil) {
    Sprite* mask = Sprite::createWithSpriteFrame(addFrame("mask", 20, 20));
    RefPtr<Sprite> keepMask(mask);  // outlives the clipping node below
    ClippingNode* clip = ClippingNode::create(mask);
    clip->setAlphaThreshold(0);
    clip->addChild(Sprite::createWithSpriteFrame(addFrame("picture", 40, 40)));
    scene()->addChild(clip);
    step();  // running: the stencil entered with the clipping node
    EXPECT_TRUE(mask->isRunning());

    NullRenderer renderer = draw(scene());
    // The mask is drawn first to mark the stencil, then the picture at depth 1. The depth has to
    // be back at 0 afterwards, or later nodes would be clipped too.
    ASSERT_EQ(renderer.getQuadCount(), 2u);
    EXPECT_TRUE(renderer.getQuads()[0].stencilMask);
    EXPECT_FALSE(renderer.getQuads()[1].stencilMask);
    EXPECT_EQ(renderer.getQuads()[1].stencilDepth, 1);
    EXPECT_EQ(renderer.getOpenStencilDepth(), 0);

    clip->removeFromParent();
    EXPECT_FALSE(mask->isRunning());
}

TEST_F(WidgetDrawTest, AnimationsFromPictureNamesSkipMissingOnes) {
    addFrame("cat_1", 10, 10);
    addFrame("cat_2", 10, 10);
    Animation* byFrames = createAnimationFromFrameNames({"cat_1", "nope", "cat_2"}, 0.1f);
    ASSERT_NE(byFrames, nullptr);
    EXPECT_EQ(byFrames->getFrames().size(), 2u);
    // The missing name takes no time either: two frames of 0.1 s give 0.2 s. It costs one logged
    // error.
    EXPECT_NEAR(byFrames->getDuration(), 0.2f, 1e-6);
    EXPECT_EQ(mErrors.size(), 1u);

    Animation* mixed = createAnimationFromPictures({"dot.png", "cat_1"}, 0.1f, 3);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getFrames().size(), 2u);
    EXPECT_EQ(mixed->getLoops(), 3u);
    // With no picture left the result is null, not an empty animation, so callers must check it.
    EXPECT_EQ(createAnimationFromImages({"missing.png"}, 0.1f), nullptr);
}

}  // namespace
