// The OpenGL ES 2.0 back end of the renderer: shader programs for textured and solid quads,
// textures uploaded on first use and again when their pixels change, runs of quads of one texture
// and blend mode drawn with one call, clipping through the stencil buffer and the scissor box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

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
    // Textures currently held on the GPU.
    size_t getTextureCount() const { return mTextures.size(); }

    // The window's pixels of the rectangle (x, y from the bottom-left), RGBA8, rows top to
    // bottom, alpha forced opaque; call after endFrame and before the buffers are swapped.
    bool readPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) const;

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

    OverlayFunc mOverlay;
    size_t mLastDrawCalls = 0;
    size_t mLastQuads = 0;
};

}  // namespace engine
