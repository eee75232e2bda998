// The GL back end's batching and clipping rules, checked without a GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gles2/ClipStack.h"
#include "engine/render/gles2/QuadBatcher.h"

using namespace engine;

namespace {

// Drives QuadBatcher, ClipStack and the texture destroy listener directly and checks what they
// hand out. The batcher tests record each run through the draw callback, so order, length and
// first quad can be compared. The clip tests share a fixture with a letterboxed 800x1000 window
// and a log sink that collects lines, which makes unbalanced or refused calls countable. The last
// test follows reference counts to the point where a texture is destroyed.
struct DrawnRun {
    Texture2D* texture;
    BlendFunc blend;
    size_t count;
    float firstX;
};

// The x given here comes back as the bottom left corner of the quad, so a recorded run tells which
// quad it started with.
Quad quadAt(float x) {
    return Quad::make(AffineTransform::IDENTITY, Rect(x, 0, 1, 1), Color4B());
}

// Textures are only compared by address here.
Texture2D* const TEX_A = reinterpret_cast<Texture2D*>(0x1000);
Texture2D* const TEX_B = reinterpret_cast<Texture2D*>(0x2000);

}  // namespace

TEST(QuadBatcher, RunsFollowTextureAndBlendChangesInOrder) {
    std::vector<DrawnRun> runs;
    // Copies what the checks need during the call and does not keep the quads pointer.
    QuadBatcher batcher([&](const BatchKey& key, const Quad* quads, size_t count) {
        runs.push_back({key.texture, key.blend, count, quads[0].bl.position.x});
    });
    const BlendFunc alpha = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const BlendFunc add = BlendFunc::ADDITIVE;
    // A A A | B | B(additive) | A | solid solid
    const struct {
        Texture2D* texture;
        BlendFunc blend;
    } input[] = {{TEX_A, alpha}, {TEX_A, alpha}, {TEX_A, alpha},   {TEX_B, alpha},
                 {TEX_B, add},   {TEX_A, alpha}, {nullptr, alpha}, {nullptr, alpha}};
    float x = 0;
    for (const auto& in : input) batcher.add(quadAt(x++), BatchKey{in.texture, in.blend});
    // Each change of key has already drawn the run before it, so only the two solid quads at the
    // end still wait for flush().
    EXPECT_EQ(batcher.getPendingCount(), 2u);
    batcher.flush();
    batcher.flush();  // nothing pending: no empty draw

    ASSERT_EQ(runs.size(), 5u);
    // The A quad at x 5 stays a run of its own: joining it to the first three would draw it before
    // the B quads and change what covers what.
    const DrawnRun expected[] = {{TEX_A, alpha, 3, 0},
                                 {TEX_B, alpha, 1, 3},
                                 {TEX_B, add, 1, 4},
                                 {TEX_A, alpha, 1, 5},
                                 {nullptr, alpha, 2, 6}};
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].texture, expected[i].texture);
        EXPECT_EQ(runs[i].blend, expected[i].blend);
        EXPECT_EQ(runs[i].count, expected[i].count);
        EXPECT_EQ(runs[i].firstX, expected[i].firstX);
    }
    EXPECT_EQ(batcher.getDrawCallCount(), 5u);
    EXPECT_EQ(batcher.getQuadCount(), 8u);
}

TEST(QuadBatcher, AFullRunIsSplitAndDiscardDrawsNothing) {
    std::vector<size_t> counts;
    // The second argument limits a run to 4 quads, so ten quads with one key come out as 4, 4 and
    // 2.
    QuadBatcher batcher(
        [&](const BatchKey&, const Quad*, size_t count) { counts.push_back(count); }, 4);
    for (int i = 0; i < 10; ++i) batcher.add(quadAt(static_cast<float>(i)), BatchKey{TEX_A, {}});
    batcher.flush();
    EXPECT_EQ(counts, (std::vector<size_t>{4, 4, 2}));

    counts.clear();
    batcher.add(quadAt(0), BatchKey{TEX_A, {}});
    // Drops the waiting quad, so the flush after it has nothing to draw.
    batcher.discard();
    batcher.flush();
    EXPECT_TRUE(counts.empty());
}

class ClipStackTest : public ::testing::Test {
  protected:
    // The sink captures this fixture, so TearDown() must put the previous one back before the
    // fixture is destroyed.
    void SetUp() override {
        previous =
            setLogSink([this](LogLevel, const std::string& line) { errors.push_back(line); });
        FrameViewport frame;
        frame.designSize = {320, 480};
        frame.frameSize = {800, 1000};
        // Show-all: 2.0833 pixels a point, borders left and right.
        const float scale = 1000.f / 480.f;
        // The picture is 666.67 pixels wide, which leaves 66.67 on each side.
        frame.viewport = Rect((800 - 320 * scale) / 2, 0, 320 * scale, 1000);
        clip.reset(frame);
    }
    void TearDown() override { setLogSink(previous); }

    ClipStack clip;
    std::vector<std::string> errors;
    LogSink previous;
};

TEST_F(ClipStackTest, NestedAndInvertedLevelsTestEveryOpenBit) {
    EXPECT_FALSE(clip.getStencilState().testEnabled);

    // Between pushStencil() and beginContent() the mask itself is drawn: the test lets everything
    // through and only the new level's bit is written.
    ASSERT_TRUE(clip.pushStencil(0.5f, false));
    auto s = clip.getStencilState();
    EXPECT_TRUE(s.testEnabled && s.writingMask && s.funcAlways);
    EXPECT_EQ(s.writeMask, 0x01);
    EXPECT_EQ(s.ref, 0x01);
    EXPECT_FLOAT_EQ(s.alphaThreshold, 0.5f);

    // From here the stencil is only read, and content shows where bit 0x01 is set.
    clip.beginContent();
    s = clip.getStencilState();
    EXPECT_FALSE(s.writingMask);
    EXPECT_EQ(s.writeMask, 0);
    EXPECT_EQ(s.funcMask, 0x01);
    EXPECT_EQ(s.ref, 0x01);
    EXPECT_LT(s.alphaThreshold, 0);  // content is never discarded

    // An inverted level inside: its own bit, content where it is clear and the outer one set.
    ASSERT_TRUE(clip.pushStencil(0.f, true));
    EXPECT_EQ(clip.getNewestBit(), 0x02);
    s = clip.getStencilState();
    EXPECT_TRUE(s.writingMask);
    EXPECT_EQ(s.writeMask, 0x02);
    clip.beginContent();
    s = clip.getStencilState();
    // Both bits are compared but only the outer one is wanted: a stencil value of 0x01 passes,
    // while 0x03, inside the inverted mask, does not.
    EXPECT_EQ(s.funcMask, 0x03);
    EXPECT_EQ(s.ref, 0x01);

    // Back out: the outer level's content state returns unchanged.
    clip.popStencil();
    s = clip.getStencilState();
    EXPECT_EQ(s.funcMask, 0x01);
    EXPECT_EQ(s.ref, 0x01);
    clip.popStencil();
    EXPECT_FALSE(clip.getStencilState().testEnabled);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClipStackTest, PastEightLevelsClipsNothingAndSaysSo) {
    for (int i = 0; i < ClipStack::MAX_STENCIL_LEVELS; ++i) {
        ASSERT_TRUE(clip.pushStencil(0, false));
        clip.beginContent();
    }
    EXPECT_EQ(clip.getStencilState().funcMask, 0xFF);
    // All eight bits are taken, so the push is refused with one logged line and there is no newest
    // bit.
    EXPECT_FALSE(clip.pushStencil(0, false));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(clip.getNewestBit(), 0);
    // The ninth level's mask quads must not be drawn as content nor touch the eight bits.
    auto s = clip.getStencilState();
    EXPECT_FALSE(s.writingMask);
    EXPECT_EQ(s.funcMask, 0xFF);
    EXPECT_EQ(s.writeMask, 0);
    // A refused push still needs its pop. That pop takes away none of the eight real levels.
    clip.popStencil();
    EXPECT_EQ(clip.getStencilDepth(), ClipStack::MAX_STENCIL_LEVELS);

    // With the loop below this makes nine pops for eight levels, so the last one finds nothing
    // open and logs the second line.
    clip.popStencil();
    for (int i = 0; i < ClipStack::MAX_STENCIL_LEVELS; ++i) clip.popStencil();
    EXPECT_EQ(errors.size(), 2u);  // the unmatched pop
}

TEST_F(ClipStackTest, ScissorMapsDesignToWindowPixelsAndNests) {
    EXPECT_FALSE(clip.getScissor().has_value());
    // x offset (800 - 666.67) / 2 = 66.67; 2.0833 px a point.
    clip.pushScissor(Rect(0, 0, 320, 480));
    // Edges are rounded outwards: left 66.67 becomes 66 and right 733.33 becomes 734, hence a
    // width of 668.
    EXPECT_EQ(*clip.getScissor(), (ClipStack::PixelRect{66, 0, 668, 1000}));
    clip.pushScissor(Rect(100, 200, 50, 30));
    EXPECT_EQ(*clip.getScissor(), (ClipStack::PixelRect{275, 416, 105, 64}));
    // Partly outside the enclosing box: cut to it; wholly outside: empty.
    clip.pushScissor(Rect(140, 220, 100, 100));
    // On its own the box would reach from 358 to 567. The enclosing one ends at 275 + 105 = 380,
    // which leaves 22; the height is cut the same way at 480.
    EXPECT_EQ(*clip.getScissor(), (ClipStack::PixelRect{358, 458, 22, 22}));
    clip.pushScissor(Rect(0, 0, 10, 10));
    EXPECT_EQ(clip.getScissor()->width, 0);
    EXPECT_EQ(clip.getScissor()->height, 0);
    for (int i = 0; i < 4; ++i) clip.popScissor();
    EXPECT_FALSE(clip.getScissor().has_value());
    // The four pushes are already undone, so this fifth pop is unmatched and logs the one expected
    // line.
    clip.popScissor();
    EXPECT_EQ(errors.size(), 1u);
}

TEST(TextureLifetime, TheRendererHearsOfUploadedTexturesOnlyAsTheyGo) {
    std::vector<Texture2D*> gone;
    Texture2D::setDestroyListener([&](Texture2D* texture) { gone.push_back(texture); });
    Texture2D* uploaded = Texture2D::create(4, 4);
    // create() leaves the only reference to the autorelease pool, so without retain() the clear
    // below would destroy the texture.
    uploaded->retain();
    // Setting a handle is what marks a texture as uploaded. The other one never gets a handle, and
    // its end goes unreported.
    uploaded->setRendererHandle(7);
    Texture2D* neverDrawn = Texture2D::create(4, 4);
    neverDrawn->retain();
    AutoreleasePool::getInstance().clear();
    EXPECT_TRUE(gone.empty());  // still referenced

    neverDrawn->release();
    uploaded->release();
    EXPECT_EQ(gone, std::vector<Texture2D*>{uploaded});

    // The listener refers to the local vector, so it must be removed before this test returns.
    Texture2D::setDestroyListener(nullptr);
    Texture2D* later = Texture2D::create(4, 4);
    later->setRendererHandle(8);
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(gone.size(), 1u);
}
