// The OpenGL ES 2.0 back end of the renderer: shader programs for textured and solid quads,
// textures uploaded on first use and again when their pixels change, runs of quads of one texture
// and blend mode drawn with one call, clipping through the stencil buffer and the scissor box.
// A frame is kept until its end, so quads that later opaque quads cover are never drawn, and runs
// that are opaque all through are drawn without blending. The frame's first quads, when they are
// the same as the frame before's (the backgrounds of a screen), are drawn once into a texture and
// copied from it, pixel for pixel, while they stay the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/OcclusionCuller.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gles2/ClipStack.h"
#include "engine/render/gles2/QuadBatcher.h"

namespace engine {

// Needs a current GL ES 2.0 context (with a stencil buffer for clipping) from construction to
// destruction; everything runs on that context's thread.
class GLES2Renderer : public Renderer {
  public:
    GLES2Renderer();
    ~GLES2Renderer() override;
    GLES2Renderer(const GLES2Renderer&) = delete;
    GLES2Renderer& operator=(const GLES2Renderer&) = delete;

    // False when the shaders could not be built (logged); the renderer then draws nothing.
    bool isReady() const { return mReady; }

    void beginFrame(const FrameViewport& frame) override;
    void endFrame() override;
    void beginStencil(float alphaThreshold, bool inverted) override;
    void beginStencilContent() override;
    void endStencil() override;
    void beginScissor(const Rect& designRect) override;
    void endScissor() override;

    // Draws over every frame after the scene (statistics); its quads are not counted.
    using OverlayFunc = std::function<void(Renderer& renderer)>;
    void setOverlay(OverlayFunc overlay) { mOverlay = std::move(overlay); }

    // Counts of the last finished frame, for the statistics overlay.
    size_t getLastDrawCalls() const { return mLastDrawCalls; }
    size_t getLastQuadCount() const { return mLastQuads; }
    // Quads of the last frame left out because later opaque quads covered them.
    size_t getLastCulledQuads() const { return mLastCulled; }
    // Quads of the last frame copied from the picture of the unchanged first quads.
    size_t getLastCachedQuads() const { return mLastCachedQuads; }
    // Textures uploaded during the last frame (first uploads and changed pixels).
    size_t getLastUploads() const { return mLastUploads; }
    // Window pixels the last frame's quads filled (each counted as often as it was drawn over).
    double getLastFilledPixels() const { return mLastFilledPixels; }
    // Pixels of the design area in the window (the viewport).
    double getScreenPixels() const {
        return static_cast<double>(mFrame.viewport.size.width) * mFrame.viewport.size.height;
    }
    // Textures currently held on the GPU.
    size_t getTextureCount() const { return mTextures.size(); }

    // The window's pixels of the rectangle (x, y from the bottom-left), RGBA8, rows top to
    // bottom, alpha forced opaque; call after endFrame and before the buffers are swapped.
    bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) const;

    void releaseCachedFrame() override { dropBackdrop(); }

  protected:
    void submitQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) override;

  private:
    struct Program {
        unsigned id = 0;
        int transform = -1;
        int alphaThreshold = -1;
        int sampler = -1;
        float appliedThreshold = -2;  // the value last given to GL
    };
    struct TextureEntry {
        unsigned glName = 0;
        unsigned generation = 0;
        bool antiAlias = true;
    };
    // Properties of a quad, shared by a run when all its quads have them.
    static constexpr uint8_t QUAD_OPAQUE = 1;     // replaces what is under it: no blending needed
    static constexpr uint8_t QUAD_UNTINTED = 2;   // white and fully opaque colour: texture only
    static constexpr uint8_t QUAD_INVISIBLE = 4;  // leaves every pixel as it is (alpha 0)
    struct FrameQuad {
        Quad quad;
        Texture2D* texture = nullptr;  // held by mHeldTextures until the frame ends
        BlendFunc blend;
        uint8_t flags = 0;
        unsigned generation = 0;  // of the texture's pixels
        float pixels = 0;         // window pixels it fills
    };
    // What the frame asked for, in order: runs of quads and clipping changes.
    struct Command {
        enum class Kind : uint8_t {
            QUADS,
            BEGIN_STENCIL,
            BEGIN_STENCIL_CONTENT,
            END_STENCIL,
            BEGIN_SCISSOR,
            END_SCISSOR
        };
        Kind kind = Kind::QUADS;
        bool inverted = false;
        float alphaThreshold = 0;
        Rect rect;                     // the scissor box
        uint32_t first = 0, last = 0;  // QUADS: mFrameQuads[first, last)
    };

    void record(const Command& command);
    void execute(const Command& command, uint32_t from = 0);
    // How many of the frame's first quads can be copied from the cached picture (drawing it
    // first when it must be made); 0 when the frame is drawn in full.
    uint32_t useBackdropCache();
    bool buildBackdrop(uint32_t count);
    void dropBackdrop();
    // Culls and draws what the frame recorded.
    void drawRecorded();
    uint8_t quadFlags(const Quad& quad, Texture2D* texture, const BlendFunc& blend) const;
    void doBeginStencil(float alphaThreshold, bool inverted);
    void doBeginStencilContent();
    void doEndStencil();
    void doBeginScissor(const Rect& designRect);
    void doEndScissor();
    bool buildPrograms();
    bool buildProgram(Program& program, const char* fragmentSource);
    void drawRun(const BatchKey& key, const Quad* quads, size_t count);
    unsigned bindTexture(Texture2D* texture);
    void applyStencil();
    void applyScissor();
    // A texture is going away: its pending quads are drawn, its GL copy freed.
    void forgetTexture(Texture2D* texture);

    bool mReady = false;
    Program mTextured;
    Program mTexturedPlain;
    Program mTexturedMask;
    Program mSolid;
    Program mSolidMask;
    unsigned mVertexBuffer = 0;
    unsigned mIndexBuffer = 0;
    QuadBatcher mBatcher;
    ClipStack mClip;
    FrameViewport mFrame;
    std::unordered_map<Texture2D*, TextureEntry> mTextures;

    // What GL has now, so unchanged state is not set again.
    Program* mCurrentProgram = nullptr;
    unsigned mBoundTexture = 0;
    bool mBlendKnown = false;
    BlendFunc mCurrentBlend;
    ClipStack::StencilState mAppliedStencil;
    bool mBlendEnabled = true;

    // The frame being recorded.
    std::vector<FrameQuad> mFrameQuads;
    std::vector<Command> mCommands;
    std::vector<RefPtr<Texture2D>> mHeldTextures;
    std::vector<OcclusionCuller::Item> mCullItems;
    std::vector<uint8_t> mHidden;
    std::vector<bool> mRecordStencil;  // open levels while recording: writing their mask?
    bool mDirect = false;              // drawing the overlay: no recording

    // The picture of the frame's unchanging first quads.
    struct CachedQuad {
        FrameQuad quad;
        bool hidden = false;
    };
    static bool sameQuad(const FrameQuad& a, bool aHidden, const FrameQuad& b, bool bHidden);
    RefPtr<Texture2D> mBackdropTexture;  // its GL texture is the framebuffer's colour
    unsigned mBackdropFramebuffer = 0;
    bool mBackdropBroken = false;            // framebuffers do not work here: never try again
    std::vector<CachedQuad> mBackdropQuads;  // what the picture shows
    std::vector<RefPtr<Texture2D>> mBackdropTextures;
    Rect mBackdropViewport;
    std::vector<CachedQuad> mPreviousQuads;  // the last frame's first quads
    size_t mLastCachedQuads = 0;

    OverlayFunc mOverlay;
    size_t mLastDrawCalls = 0;
    size_t mLastQuads = 0;
    size_t mLastCulled = 0;
    size_t mUploads = 0;
    size_t mLastUploads = 0;
    double mFilledPixels = 0;
    double mLastFilledPixels = 0;
    std::vector<Rect> mDesignScissors;  // the scissor boxes in design space, for the counts
};

}  // namespace engine
