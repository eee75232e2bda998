// What keeps a frame's fill down: which quads later opaque quads hide, which texture regions are
// opaque, which texels filtering reads, and the filled-pixel count.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/OcclusionCuller.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace engine::test {
namespace {

const Rect SCREEN(0, 0, 320, 480);

OcclusionCuller::Item item(Rect bounds, bool occluder = false, bool maskOnly = false) {
    OcclusionCuller::Item i;
    i.bounds = bounds;
    i.occluder = occluder;
    i.maskOnly = maskOnly;
    return i;
}

std::vector<int> hiddenOf(const std::vector<OcclusionCuller::Item>& items) {
    std::vector<uint8_t> hidden;
    const size_t count = OcclusionCuller::cull(items, SCREEN, hidden);
    std::vector<int> out(hidden.begin(), hidden.end());
    size_t marked = 0;
    for (int h : out) marked += h;
    EXPECT_EQ(count, marked);
    return out;
}

TEST(OcclusionCuller, HidesOnlyWhatALaterOpaqueRectangleCoversWhole) {
    const std::vector<OcclusionCuller::Item> items{
        item({10, 10, 20, 20}),        // inside the panel: hidden
        item({90, 10, 20, 20}),        // half outside it: drawn
        item({0, 0, 100, 100}, true),  // the opaque panel
        item({20, 20, 10, 10}),        // on top of the panel: drawn
        item({200, 200, 50, 50}),      // under a later quad that is not opaque: drawn
        item({190, 190, 80, 80}),      // translucent
        item({0, 0, 0, 0}),            // nothing left on the screen: hidden
    };
    EXPECT_EQ(hiddenOf(items), (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));
}

TEST(OcclusionCuller, AScreenFillingQuadHidesEverythingBeforeItMasksToo) {
    const std::vector<OcclusionCuller::Item> items{
        item({0, 0, 320, 480}, true),         // yesterday's background
        item({10, 10, 50, 50}, false, true),  // a stencil mask
        item({10, 10, 50, 50}),               // its content
        item({0, 0, 320, 480}, true),         // an opaque popup background
        item({40, 40, 30, 30}, false, true),  // a mask over an opaque panel stays
        item({0, 0, 320, 200}, true),
    };
    EXPECT_EQ(hiddenOf(items), (std::vector<int>{1, 1, 1, 0, 0, 0}));
}

TEST(OcclusionCuller, AHiddenOccluderHidesNothing) {
    // The middle panel is itself covered, so it is no occluder (and it is not drawn).
    const std::vector<OcclusionCuller::Item> items{
        item({10, 10, 10, 10}),
        item({0, 0, 50, 50}, true),
        item({0, 0, 60, 60}, true),
    };
    EXPECT_EQ(hiddenOf(items), (std::vector<int>{1, 1, 0}));
}

// A 6x4 texture, opaque but for the pixel at (4, 1) and the last column's alpha 254.
RefPtr<Texture2D> patchyTexture() {
    std::vector<uint8_t> rgba(6 * 4 * 4, 255);
    rgba[(1 * 6 + 4) * 4 + 3] = 0;
    for (int y = 0; y < 4; ++y) rgba[(y * 6 + 5) * 4 + 3] = 254;
    return RefPtr<Texture2D>(Texture2D::createWithPixels(6, 4, std::move(rgba)));
}

TEST(TextureOpacity, AnswersFromThePixelsAndStillAfterTheyAreReleased) {
    RefPtr<Texture2D> texture = patchyTexture();
    struct Case {
        int x0, y0, x1, y1;
        bool opaque;
    };
    const Case cases[] = {
        {0, 0, 4, 4, true},   {0, 0, 5, 1, true},  {0, 0, 5, 2, false},
        {4, 2, 5, 4, true},   {3, 0, 6, 1, false}, {0, 0, 0, 4, false},  // empty box
        {-3, -3, 2, 2, true},                                            // cut to the texture
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            EXPECT_EQ(texture->isOpaqueRegion(c.x0, c.y0, c.x1, c.y1), c.opaque)
                << "box " << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " pass "
                << pass;
        }
        texture->releasePixels();
        EXPECT_FALSE(texture->hasPixels());
    }
    // New pixels replace what was known.
    ASSERT_TRUE(texture->setPixels(2, 2, std::vector<uint8_t>(16, 255)));
    EXPECT_TRUE(texture->isOpaqueRegion(0, 0, 2, 2));
    // A texture that never had pixels is not known to be opaque.
    RefPtr<Texture2D> empty(Texture2D::create(8, 8));
    EXPECT_FALSE(empty->isOpaqueRegion(0, 0, 8, 8));
    // No frame step runs here: let go of the autoreleased textures as one would.
    AutoreleasePool::getInstance().clear();
}

FrameViewport frame320x568At576() {
    FrameViewport f;
    f.designSize = Size(320, 568);
    f.viewport = Rect(0, 0.8f, 576, 1022.4f);
    f.frameSize = Size(576, 1024);
    return f;
}

TEST(SampledTexels, LinearFilteringReadsAMarginOnlyWhereFragmentsNearTheEdge) {
    const FrameViewport f = frame320x568At576();
    // A 640x1136 region at (2, 2) of a 2048 sheet over the whole screen, minified 0.9: the
    // outermost fragments sample more than half a texel inside, so no texel outside is read.
    const Rect uv(2.f / 2048, 2.f / 2048, 640.f / 2048, 1136.f / 2048);
    const Quad screen = Quad::make(AffineTransform::IDENTITY, Rect(0, 0, 320, 568), Color4B(), uv);
    TexelBox box = sampledTexels(screen, 2048, 2048, true, f);
    EXPECT_EQ(box.x0, 2);
    EXPECT_EQ(box.y0, 2);
    EXPECT_EQ(box.x1, 642);
    EXPECT_EQ(box.y1, 1138);
    // Flipped the same: the same texels.
    Quad flipped = screen;
    std::swap(flipped.bl.texCoord, flipped.br.texCoord);
    std::swap(flipped.tl.texCoord, flipped.tr.texCoord);
    box = sampledTexels(flipped, 2048, 2048, true, f);
    EXPECT_EQ(box.x0, 2);
    EXPECT_EQ(box.x1, 642);

    // A 10x10 texel region magnified onto 20x20 points at an odd place: a texel of margin.
    const Rect small(100.f / 2048, 100.f / 2048, 10.f / 2048, 10.f / 2048);
    const Quad up =
        Quad::make(AffineTransform::IDENTITY, Rect(50.3f, 70.1f, 20, 20), Color4B(), small);
    box = sampledTexels(up, 2048, 2048, true, f);
    EXPECT_EQ(box.x0, 99);
    EXPECT_EQ(box.x1, 111);
    EXPECT_EQ(box.y0, 99);
    EXPECT_EQ(box.y1, 111);
    // Nearest filtering reads only the region; a turned quad always gets the margin.
    box = sampledTexels(up, 2048, 2048, false, f);
    EXPECT_EQ(box.x0, 100);
    EXPECT_EQ(box.x1, 110);
    const Quad turned =
        Quad::make(AffineTransform::IDENTITY, Rect(0, 0, 320, 568), Color4B(), uv, true);
    box = sampledTexels(turned, 2048, 2048, true, f);
    EXPECT_EQ(box.x0, 1);
    EXPECT_EQ(box.x1, 643);
}

TEST(FilledPixels, CountsWindowPixelsCutToTheScreenAndTheScissor) {
    NullRenderer renderer;
    FrameViewport f;
    f.designSize = Size(100, 100);
    f.viewport = Rect(0, 0, 200, 200);  // 4 pixels a point
    f.frameSize = Size(200, 200);
    renderer.beginFrame(f);
    renderer.drawQuad(Quad::make(AffineTransform::IDENTITY, Rect(0, 0, 100, 100), Color4B()),
                      nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.drawQuad(Quad::make(AffineTransform::IDENTITY, Rect(50, 50, 100, 10), Color4B()),
                      nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED);  // half off the screen
    renderer.beginScissor(Rect(0, 0, 10, 100));
    renderer.drawQuad(Quad::make(AffineTransform::IDENTITY, Rect(0, 0, 20, 20), Color4B()), nullptr,
                      BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.endScissor();
    renderer.endFrame();
    EXPECT_DOUBLE_EQ(renderer.getFilledPixels(), 40000 + 2000 + 800);
    EXPECT_DOUBLE_EQ(renderer.getOverdraw(), 42800.0 / 40000);
}

}  // namespace
}  // namespace engine::test
