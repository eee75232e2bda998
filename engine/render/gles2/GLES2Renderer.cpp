// Drawing with OpenGL ES 2.0: quads arrive in design space and are mapped onto the viewport by
// the vertex shader; textures keep straight alpha and the blend factors are used as given.
#include "engine/render/gles2/GLES2Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/base/StartupTrace.h"

namespace engine {

namespace {

// Draws frames of textured and plain quads with OpenGL ES. Between beginFrame and endFrame, quads
// and clipping changes are recorded; endFrame culls hidden quads, may swap an unchanging start of
// the frame for a cached picture, and replays the rest into the batcher, which hands runs to
// drawRun. A run is drawn with the GL state in force when it is flushed, so clipping changes flush
// first. Program, texture, blend and stencil state are mirrored in members to skip repeated GL
// calls, so code that changes GL directly must keep those members in step.
static_assert(sizeof(QuadVertex) == 20, "vertices go to GL as they are");
static_assert(sizeof(Quad) == 4 * sizeof(QuadVertex), "quads go to GL as they are");
static_assert(offsetof(Quad, bl) == 0 && offsetof(Quad, br) == 20 && offsetof(Quad, tl) == 40 &&
                  offsetof(Quad, tr) == 60,
              "corner order bl, br, tl, tr");

// buildProgram binds these slots before linking, so the attribute pointers set once in the
// constructor fit each program.
constexpr GLuint ATTRIB_POSITION = 0;
constexpr GLuint ATTRIB_COLOR = 1;
constexpr GLuint ATTRIB_TEXCOORD = 2;

// uTransform holds the scale in xy and the offset in zw, both set by beginFrame. All five programs
// share this shader, so a change to its inputs touches each of them.
const char* VERTEX_SHADER = R"(
attribute vec2 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;
uniform vec4 uTransform;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord;
void main() {
    gl_Position = vec4(aPosition * uTransform.xy + uTransform.zw, 0.0, 1.0);
    vColor = aColor;
    vTexCoord = aTexCoord;
}
)";

// Drawing programs; the mask programs also drop fragments at or below the stencil's alpha
// threshold. Plain drawing never discards: that keeps software rasterisers on their fast path.
const char* TEXTURED_FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D uTexture;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord;
void main() {
    gl_FragColor = texture2D(uTexture, vTexCoord) * vColor;
}
)";

// Untinted quads (white, fully opaque colour) need no colour multiply.
const char* TEXTURED_PLAIN_FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D uTexture;
varying mediump vec2 vTexCoord;
void main() {
    gl_FragColor = texture2D(uTexture, vTexCoord);
}
)";

// A surviving fragment writes the stencil even when it is fully transparent, so without the
// discard a mask would stamp its whole quad and not its shape. At a threshold of 0.5, alpha 0.5 is
// dropped and 0.6 is kept.
const char* TEXTURED_MASK_FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D uTexture;
uniform float uAlphaThreshold;
varying lowp vec4 vColor;
varying mediump vec2 vTexCoord;
void main() {
    vec4 color = texture2D(uTexture, vTexCoord) * vColor;
    if (color.a <= uAlphaThreshold) discard;
    gl_FragColor = color;
}
)";

const char* SOLID_FRAGMENT_SHADER = R"(
precision mediump float;
varying lowp vec4 vColor;
void main() {
    gl_FragColor = vColor;
}
)";

// Alpha comes from the vertex colours alone, so a quad with one colour on all corners is kept or
// dropped as a whole.
const char* SOLID_MASK_FRAGMENT_SHADER = R"(
precision mediump float;
uniform float uAlphaThreshold;
varying lowp vec4 vColor;
void main() {
    if (vColor.a <= uAlphaThreshold) discard;
    gl_FragColor = vColor;
}
)";

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::ZERO:
            return GL_ZERO;
        case BlendFactor::ONE:
            return GL_ONE;
        case BlendFactor::SRC_COLOR:
            return GL_SRC_COLOR;
        case BlendFactor::ONE_MINUS_SRC_COLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SRC_ALPHA:
            return GL_SRC_ALPHA;
        case BlendFactor::ONE_MINUS_SRC_ALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DST_ALPHA:
            return GL_DST_ALPHA;
        case BlendFactor::ONE_MINUS_DST_ALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DST_COLOR:
            return GL_DST_COLOR;
        case BlendFactor::ONE_MINUS_DST_COLOR:
            return GL_ONE_MINUS_DST_COLOR;
    }
    // Reached only by a value outside the factors listed above.
    return GL_ONE;
}

// Returns 0 on failure, which GL does not use as a shader name, so callers can test for it. The
// failed shader is deleted here and the caller has nothing to free.
GLuint compileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        logError("GLES2Renderer: shader does not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The batcher's callback captures `this`, so the renderer must stay at one address. When the
// programs fail to build, mReady stays false: no buffers are made and no listeners are set, while
// later calls still keep their bookkeeping but leave GL alone.
GLES2Renderer::GLES2Renderer()
    : mBatcher([this](const BatchKey& key, const Quad* quads, size_t count) {
          drawRun(key, quads, count);
      }) {
    mReady = buildPrograms();
    if (!mReady) return;

    glGenBuffers(1, &mVertexBuffer);
    glGenBuffers(1, &mIndexBuffer);
    // One index list serves every run: quad i is corners 4i..4i+3 in the order bl, br, tl, tr.
    std::vector<GLushort> indices(QuadBatcher::MAX_QUADS * 6);
    // Two triangles per quad sharing the edge br-tl: quad 1 gets 4, 5, 6 and 6, 5, 7. Indices are
    // 16 bits wide, so MAX_QUADS cannot go past 16384, whose last corner is 65535.
    for (size_t i = 0; i < QuadBatcher::MAX_QUADS; ++i) {
        const auto base = static_cast<GLushort>(i * 4);
        GLushort* q = &indices[i * 6];
        q[0] = base;
        q[1] = static_cast<GLushort>(base + 1);
        q[2] = static_cast<GLushort>(base + 2);
        q[3] = static_cast<GLushort>(base + 2);
        q[4] = static_cast<GLushort>(base + 1);
        q[5] = static_cast<GLushort>(base + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    // glVertexAttribPointer remembers the buffer bound at the time of the call, so the vertex
    // buffer has to be bound first. The texture coordinate slot gets its pointer here but is
    // switched on and off by drawRun.
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_COLOR);
    glVertexAttribPointer(ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, position)));
    glVertexAttribPointer(ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, texCoord)));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The listeners are static and shared by all textures; a second renderer would replace them.
    // They capture `this`, so the destructor has to remove them.
    Texture2D::setDestroyListener([this](Texture2D* texture) { forgetTexture(texture); });
    // Pixels go to GL as soon as they exist, so decoded sheets do not wait for the first draw
    // beside the others.
    Texture2D::setPixelsListener([this](Texture2D* texture) { bindTexture(texture); });
}

// References held here are dropped while the destroy listener is still set, so a texture that dies
// with them leaves mTextures through forgetTexture. Only then are the listeners removed and the
// remaining entries deleted.
GLES2Renderer::~GLES2Renderer() {
    if (mBackdropFramebuffer) glDeleteFramebuffers(1, &mBackdropFramebuffer);
    dropBackdrop();
    mPreviousQuads.clear();
    mHeldTextures.clear();
    mBackdropTexture.reset();
    Texture2D::setPixelsListener(nullptr);
    Texture2D::setDestroyListener(nullptr);
    for (auto& [texture, entry] : mTextures) {
        if (entry.glName != 0) glDeleteTextures(1, &entry.glName);
        // These textures outlive the renderer. With the handle back at 0, their destructors report
        // nothing; a handle that differs from this entry's is left alone.
        if (texture->getRendererHandle() == entry.glName) texture->setRendererHandle(0);
    }
    mTextures.clear();
    if (mVertexBuffer) glDeleteBuffers(1, &mVertexBuffer);
    if (mIndexBuffer) glDeleteBuffers(1, &mIndexBuffer);
    for (Program* p : {&mTextured, &mTexturedPlain, &mTexturedMask, &mSolid, &mSolidMask}) {
        if (p->id) glDeleteProgram(p->id);
    }
}

// Stops at the first failure. Programs built before it keep their ids and are deleted by the
// destructor.
bool GLES2Renderer::buildPrograms() {
    return buildProgram(mTextured, TEXTURED_FRAGMENT_SHADER) &&
           buildProgram(mTexturedPlain, TEXTURED_PLAIN_FRAGMENT_SHADER) &&
           buildProgram(mTexturedMask, TEXTURED_MASK_FRAGMENT_SHADER) &&
           buildProgram(mSolid, SOLID_FRAGMENT_SHADER) &&
           buildProgram(mSolidMask, SOLID_MASK_FRAGMENT_SHADER);
}

// Fills `program` only after a successful link, so a failure leaves its id as it was.
bool GLES2Renderer::buildProgram(Program& program, const char* fragmentSource) {
    GLuint vs = compileShader(GL_VERTEX_SHADER, VERTEX_SHADER);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (vs == 0 || fs == 0) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    glBindAttribLocation(id, ATTRIB_POSITION, "aPosition");
    glBindAttribLocation(id, ATTRIB_COLOR, "aColor");
    glBindAttribLocation(id, ATTRIB_TEXCOORD, "aTexCoord");
    glLinkProgram(id);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        logError("GLES2Renderer: shader program does not link: %s", log);
        glDeleteProgram(id);
        return false;
    }
    program.id = id;
    program.transform = glGetUniformLocation(id, "uTransform");
    // A program without the uniform gets -1, which drawRun uses to tell that there is no threshold
    // to set.
    program.alphaThreshold = glGetUniformLocation(id, "uAlphaThreshold");
    program.sampler = glGetUniformLocation(id, "uTexture");
    // glUniform1i writes to the program in use, hence the switch first. Textures are sampled from
    // unit 0, the unit bindTexture works on.
    glUseProgram(id);
    if (program.sampler >= 0) glUniform1i(program.sampler, 0);
    return true;
}

// Resets the recording and the counters, clears the window and brings GL and the mirrored state
// back in step. Without mReady it stops after the bookkeeping, so recording still works.
void GLES2Renderer::beginFrame(const FrameViewport& frame) {
    mFrame = frame;
    mClip.reset(frame);
    mBatcher.discard();
    mBatcher.resetCounters();
    mFilledPixels = 0;
    mUploads = 0;
    mDesignScissors.clear();
    mFrameQuads.clear();
    mCommands.clear();
    mHeldTextures.clear();
    mRecordStencil.clear();
    mDirect = false;
    if (!mReady) return;

    // Borders outside the design area keep the clear colour.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // glClear obeys the colour mask and the scissor box, so both must be open or old pixels would
    // remain.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glViewport(0, 0, static_cast<GLsizei>(frame.frameSize.width),
               static_cast<GLsizei>(frame.frameSize.height));
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, frame.clearColor.a);
    // The stencil is not cleared here: each clipping level clears its own bit when it begins,
    // and clearing the stencil alone (it shares its buffer with depth) costs a software
    // rasteriser more than drawing a screen of sprites.
    glClear(GL_COLOR_BUFFER_BIT);
    mAppliedStencil = ClipStack::StencilState{};
    // Agrees with the writeMask 0 of the default StencilState set above. applyStencil skips GL
    // when states compare equal, so the two must match.
    glStencilMask(0);

    const Rect& vp = frame.viewport;
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    const float w = frame.designSize.width > 0 ? frame.designSize.width : 1;
    const float h = frame.designSize.height > 0 ? frame.designSize.height : 1;
    for (Program* p : {&mTextured, &mTexturedPlain, &mTexturedMask, &mSolid, &mSolidMask}) {
        glUseProgram(p->id);
        // Maps design space to clip space: with a width of 480, x = 0, 240 and 480 become -1, 0
        // and 1. Uniforms belong to a program, so each one needs its own call.
        glUniform4f(p->transform, 2.f / w, 2.f / h, -1.f, -1.f);
    }
    // The loop above left another program in use. Forgetting program, texture and blend function
    // makes the first run of the frame set them again.
    mCurrentProgram = nullptr;
    mBoundTexture = 0;
    mBlendKnown = false;
    glEnable(GL_BLEND);
    mBlendEnabled = true;
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
}

// Replays the recording, then runs the overlay on top, then reports unbalanced clipping. The
// counters are copied before the overlay, so its quads and draw calls stay out of them.
void GLES2Renderer::endFrame() {
    drawRecorded();
    mBatcher.flush();
    mLastDrawCalls = mBatcher.getDrawCallCount();
    mLastQuads = mFrameQuads.size();
    mLastFilledPixels = mFilledPixels;
    mLastUploads = mUploads;
    if (mOverlay) {
        // The recording has already been replayed, so quads and clipping from the overlay go
        // straight to the batcher and to GL.
        mDirect = true;
        mOverlay(*this);
        mBatcher.flush();
        mDirect = false;
    }
    // Only after the last flush: until then recorded and batched quads still point to these
    // textures.
    mHeldTextures.clear();
    if (mClip.getStencilDepth() > 0 || mClip.getOpenScissorCount() > 0) {
        logError(
            "GLES2Renderer: %d stencil and %zu scissor levels left open at the end of the frame",
            mClip.getStencilDepth(), mClip.getOpenScissorCount());
    }
    // Closes any level left open, so the state reset below holds for the next frame.
    mClip.reset(mFrame);
    if (!mReady) return;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mAppliedStencil = ClipStack::StencilState{};
}

// Works out what drawing can save for this quad: the colour multiply (QUAD_UNTINTED), blending
// (QUAD_OPAQUE) or the whole quad (QUAD_INVISIBLE). When unsure it leaves the flag out, which
// costs time but no correctness.
uint8_t GLES2Renderer::quadFlags(const Quad& quad, Texture2D* texture,
                                 const BlendFunc& blend) const {
    const QuadVertex* corners[] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    bool white = true, solidAlpha = true;
    for (const QuadVertex* v : corners) {
        const Color4B& c = v->color;
        solidAlpha = solidAlpha && c.a == 255;
        white = white && c.r == 255 && c.g == 255 && c.b == 255;
    }
    // Untinted quads use the program without a colour multiply, so all four corners must be
    // exactly 255 in each channel.
    uint8_t flags = texture && white && solidAlpha ? QUAD_UNTINTED : 0;
    // With blending disabled the source replaces the destination whatever its alpha.
    if (blend == BlendFunc::DISABLE) return flags | QUAD_OPAQUE;
    // A quad faded out to nothing (alpha 0, or all zero when premultiplied) changes no pixel
    // under the usual blend modes.
    const bool keepsDestination =
        blend.dst == BlendFactor::ONE_MINUS_SRC_ALPHA || blend.dst == BlendFactor::ONE;
    const bool faded =
        std::all_of(std::begin(corners), std::end(corners), [&](const QuadVertex* v) {
            const Color4B& c = v->color;
            // The source term is multiplied by its alpha, so alpha 0 is enough. With a factor of
            // ONE the colour is added as it is, so all four channels must be 0.
            if (blend.src == BlendFactor::SRC_ALPHA) return c.a == 0;
            if (blend.src == BlendFactor::ONE) return c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0;
            return false;
        });
    if (keepsDestination && faded) return flags | QUAD_INVISIBLE;
    // Alpha blending of a fully opaque source keeps nothing of what is under it.
    if (!solidAlpha ||
        !(blend == BlendFunc::ALPHA_NON_PREMULTIPLIED || blend == BlendFunc::ALPHA_PREMULTIPLIED)) {
        return flags;
    }
    if (!texture) return flags | QUAD_OPAQUE;
    // The box depends on the filter, since linear sampling also reads neighbouring texels; one
    // translucent neighbour would already make an edge see-through.
    const TexelBox box = sampledTexels(quad, texture->getPixelsWide(), texture->getPixelsHigh(),
                                       texture->isAntiAlias(), mFrame);
    if (texture->isOpaqueRegion(box.x0, box.y0, box.x1, box.y1)) {
        flags |= QUAD_OPAQUE;
    }
    return flags;
}

// Stores the quad with a matching cull item; both lists must grow together, because mHidden and
// the commands refer to quads by index. In direct mode the quad goes to the batcher at once and is
// neither culled nor cached.
void GLES2Renderer::submitQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) {
    const Rect* scissor = mDesignScissors.empty() ? nullptr : &mDesignScissors.back();
    if (mDirect) {
        mFilledPixels += filledPixels(quad, mFrame, scissor);
        mBatcher.add(quad, BatchKey{texture, blend}, quadFlags(quad, texture, blend));
        return;
    }
    // Recorded quads hold plain pointers, so these references keep the textures alive until
    // endFrame. Only the last one is compared: textures A, A, B, A are held as A, B, A.
    if (texture && (mHeldTextures.empty() || mHeldTextures.back().get() != texture)) {
        mHeldTextures.emplace_back(texture);
    }
    FrameQuad fq;
    fq.quad = quad;
    fq.texture = texture;
    fq.blend = blend;
    fq.flags = quadFlags(quad, texture, blend);
    // Lets sameQuad notice new pixels in a texture whose pointer has not changed.
    fq.generation = texture ? texture->getGeneration() : 0;
    fq.pixels = static_cast<float>(filledPixels(quad, mFrame, scissor));
    const bool maskOnly = !mRecordStencil.empty() && mRecordStencil.back();
    const bool stencilled = !mRecordStencil.empty();
    // Only an axis-aligned rectangle covers all of its bounding box.
    const bool rectangle =
        quad.bl.position.x == quad.tl.position.x && quad.br.position.x == quad.tr.position.x &&
        quad.bl.position.y == quad.br.position.y && quad.tl.position.y == quad.tr.position.y;
    OcclusionCuller::Item item;
    item.bounds = intersectRects(quadBounds(quad),
                                 Rect(0, 0, mFrame.designSize.width, mFrame.designSize.height));
    // Nothing shows outside the scissor box, so the quad neither covers nor needs anything there.
    if (scissor) item.bounds = intersectRects(item.bounds, *scissor);
    item.maskOnly = maskOnly;
    // Mask quads write the stencil whatever their colour.
    if ((fq.flags & QUAD_INVISIBLE) && !maskOnly) item.bounds.size = Size(0, 0);
    // A stencil may cut holes into a quad, so one drawn inside any stencil level cannot be relied
    // on to hide what lies under it.
    item.occluder = rectangle && !stencilled && (fq.flags & QUAD_OPAQUE);
    mCullItems.push_back(item);
    const auto index = static_cast<uint32_t>(mFrameQuads.size());
    mFrameQuads.push_back(fq);
    // Quads submitted in a row share a command: five quads at the start of a frame become first 0,
    // last 5. A clipping command in between starts a new range, which keeps the drawing order.
    if (!mCommands.empty() && mCommands.back().kind == Command::Kind::QUADS &&
        mCommands.back().last == index) {
        mCommands.back().last = index + 1;
        return;
    }
    Command c;
    c.kind = Command::Kind::QUADS;
    c.first = index;
    c.last = index + 1;
    mCommands.push_back(c);
}

// Follows the clipping while it is being recorded, because submitQuad needs the current scissor
// box and stencil phase long before the commands reach mClip. Calls without a matching begin leave
// these stacks alone but are still recorded; ClipStack logs them on replay.
void GLES2Renderer::record(const Command& command) {
    if (mDirect) {
        execute(command);
        return;
    }
    switch (command.kind) {
        case Command::Kind::BEGIN_STENCIL:
            // True while the level builds its mask, false once its content begins.
            mRecordStencil.push_back(true);
            break;
        case Command::Kind::BEGIN_STENCIL_CONTENT:
            if (!mRecordStencil.empty()) mRecordStencil.back() = false;
            break;
        case Command::Kind::END_STENCIL:
            if (!mRecordStencil.empty()) mRecordStencil.pop_back();
            break;
        case Command::Kind::BEGIN_SCISSOR:
            mDesignScissors.push_back(mDesignScissors.empty()
                                          ? command.rect
                                          : intersectRects(mDesignScissors.back(), command.rect));
            break;
        case Command::Kind::END_SCISSOR:
            if (!mDesignScissors.empty()) mDesignScissors.pop_back();
            break;
        case Command::Kind::QUADS:
            break;
    }
    mCommands.push_back(command);
}

// Culling comes first because the cache compares hidden flags too. The cached picture is added to
// the batcher before any command is replayed, so it lies under everything else.
void GLES2Renderer::drawRecorded() {
    mLastCulled = OcclusionCuller::cull(
        mCullItems, Rect(0, 0, mFrame.designSize.width, mFrame.designSize.height), mHidden);
    mCullItems.clear();
    const uint32_t cached = useBackdropCache();
    mLastCachedQuads = cached;
    // Only the first command can hold quads the picture already shows: with 12 cached, it starts
    // at quad 12.
    for (size_t i = 0; i < mCommands.size(); ++i) execute(mCommands[i], i == 0 ? cached : 0);
    mCommands.clear();
}

// The quads are compared bit by bit. They consist of floats and colour bytes with no padding, so
// equal bytes mean equal quads; a 0 against a -0 merely counts as a change.
bool GLES2Renderer::sameQuad(const FrameQuad& a, bool aHidden, const FrameQuad& b, bool bHidden) {
    return aHidden == bHidden && a.texture == b.texture && a.blend == b.blend &&
           a.flags == b.flags && a.generation == b.generation &&
           std::memcmp(&a.quad, &b.quad, sizeof(Quad)) == 0;
}

// Compares the quads at the start of this frame with those of the last frame and those in the
// picture. Returns how many the picture stands for, or 0 when everything is to be drawn as usual.
uint32_t GLES2Renderer::useBackdropCache() {
    // Only quads before any clipping can be cached: the picture has no stencil.
    const uint32_t leading =
        !mCommands.empty() && mCommands[0].kind == Command::Kind::QUADS ? mCommands[0].last : 0;
    // Counts equal quads from the front and stops at the first difference. The picture can replace
    // only an unbroken start, since a changed quad may lie between the ones above and below it.
    auto matching = [&](const std::vector<CachedQuad>& cache) {
        uint32_t n = 0;
        while (n < leading && n < cache.size() &&
               sameQuad(mFrameQuads[n], mHidden[n] != 0, cache[n].quad, cache[n].hidden)) {
            ++n;
        }
        return n;
    };
    auto visiblePixels = [&](uint32_t from, uint32_t to) {
        double pixels = 0;
        for (uint32_t i = from; i < to; ++i) {
            if (!mHidden[i]) pixels += mFrameQuads[i].pixels;
        }
        return pixels;
    };
    uint32_t result = 0;
    // The picture is as large as the viewport in pixels, so another viewport needs another
    // picture.
    const bool sameViewport = mBackdropViewport.origin == mFrame.viewport.origin &&
                              mBackdropViewport.size.width == mFrame.viewport.size.width &&
                              mBackdropViewport.size.height == mFrame.viewport.size.height;
    // Quads that are the same as in the previous frame, so a picture is made at the earliest in
    // the second frame of an unchanged background.
    const uint32_t stable = matching(mPreviousQuads);
    const auto cachedCount = static_cast<uint32_t>(mBackdropQuads.size());
    const bool cacheHolds =
        cachedCount > 0 && sameViewport && matching(mBackdropQuads) == cachedCount;
    // A picture that is still right is made again only when much more has stopped changing.
    if (cacheHolds &&
        !(stable > cachedCount && visiblePixels(cachedCount, stable) >= 0.1 * getScreenPixels())) {
        result = cachedCount;
    } else {
        // Must come before buildBackdrop, which appends to the lists this empties.
        dropBackdrop();
        // Worth a picture when the unchanged part fills more than most of the screen.
        if (mReady && !mBackdropBroken && stable >= 2 &&
            visiblePixels(0, stable) >= 0.75 * getScreenPixels() && buildBackdrop(stable)) {
            result = stable;
        }
    }
    // Replaced in each frame, whether or not a picture is used, since the next frame is compared
    // with this one.
    mPreviousQuads.clear();
    for (uint32_t i = 0; i < leading; ++i)
        mPreviousQuads.push_back({mFrameQuads[i], mHidden[i] != 0});
    if (result == 0) return 0;
    // The picture covers the design area pixel for pixel: no filtering, no blending.
    const Rect design(0, 0, mFrame.designSize.width, mFrame.designSize.height);
    // The negative height turns the picture over: GL stores a framebuffer's bottom row first,
    // while uploaded images begin with the top row.
    const Quad copy = Quad::make(AffineTransform::IDENTITY, design, Color4B(), Rect(0, 1, 1, -1));
    mBatcher.add(copy, BatchKey{mBackdropTexture.get(), BlendFunc::DISABLE},
                 QUAD_OPAQUE | QUAD_UNTINTED);
    mFilledPixels += getScreenPixels();
    return result;
}

// Draws the first `count` quads into a texture the size of the viewport. It runs before any
// recorded command, so scissor and stencil tests are off and colour writes are on. False leaves
// mBackdropQuads empty, as dropBackdrop left it.
bool GLES2Renderer::buildBackdrop(uint32_t count) {
    const int w = static_cast<int>(mFrame.viewport.size.width);
    const int h = static_cast<int>(mFrame.viewport.size.height);
    if (w <= 0 || h <= 0) return false;
    // Quads still waiting belong to the window and would otherwise land in the picture.
    mBatcher.flush();
    // Texture and framebuffer are kept between pictures and made again only when the size changes.
    if (!mBackdropTexture || mBackdropTexture->getPixelsWide() != w ||
        mBackdropTexture->getPixelsHigh() != h) {
        if (mBackdropFramebuffer) glDeleteFramebuffers(1, &mBackdropFramebuffer);
        mBackdropFramebuffer = 0;
        mBackdropTexture = Texture2D::create(w, h);
        mBackdropTexture->setAntiAlias(false);
        // Creates the GL texture with room for w by h pixels; only then is there a handle to
        // attach to the framebuffer.
        bindTexture(mBackdropTexture.get());
        glGenFramebuffers(1, &mBackdropFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mBackdropFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               mBackdropTexture->getRendererHandle(), 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            logInfo(
                "GLES2Renderer: no framebuffer to keep the backgrounds in; drawing them "
                "every frame");
            // Keeps useBackdropCache from trying again in later frames.
            mBackdropBroken = true;
            glDeleteFramebuffers(1, &mBackdropFramebuffer);
            mBackdropFramebuffer = 0;
            mBackdropTexture.reset();
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mBackdropFramebuffer);
    // The transform in the programs stays the same, so the design area now fills the whole
    // texture.
    glViewport(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT);
    for (uint32_t i = 0; i < count; ++i) {
        // Hidden quads are listed as well, although not drawn, so that positions match the next
        // frame's quads and a change in what is hidden is noticed.
        mBackdropQuads.push_back({mFrameQuads[i], mHidden[i] != 0});
        if (mHidden[i]) continue;
        const FrameQuad& q = mFrameQuads[i];
        // Besides keeping the texture alive, this stops a new one from taking its address and
        // passing for it in sameQuad.
        if (q.texture) mBackdropTextures.emplace_back(q.texture);
        mFilledPixels += q.pixels;
        mBatcher.add(q.quad, BatchKey{q.texture, q.blend}, q.flags);
    }
    // The quads must be drawn before the window's framebuffer is bound again.
    mBatcher.flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const Rect& vp = mFrame.viewport;
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    mBackdropViewport = vp;
    return true;
}

// Forgets what the picture shows but keeps its texture and framebuffer for the next one. The
// references in mBackdropTextures go too, which may destroy textures.
void GLES2Renderer::dropBackdrop() {
    mBackdropQuads.clear();
    mBackdropTextures.clear();
}

// Replays one command, or runs it at once in direct mode. `from` skips the quads already in the
// cached picture and means nothing to the other kinds.
void GLES2Renderer::execute(const Command& c, uint32_t from) {
    switch (c.kind) {
        case Command::Kind::QUADS:
            for (uint32_t i = std::max(c.first, from); i < c.last; ++i) {
                // Culled quads keep their index in mFrameQuads and are passed over here.
                if (mHidden[i]) continue;
                const FrameQuad& q = mFrameQuads[i];
                mFilledPixels += q.pixels;
                mBatcher.add(q.quad, BatchKey{q.texture, q.blend}, q.flags);
            }
            break;
        case Command::Kind::BEGIN_STENCIL:
            doBeginStencil(c.alphaThreshold, c.inverted);
            break;
        case Command::Kind::BEGIN_STENCIL_CONTENT:
            doBeginStencilContent();
            break;
        case Command::Kind::END_STENCIL:
            doEndStencil();
            break;
        case Command::Kind::BEGIN_SCISSOR:
            doBeginScissor(c.rect);
            break;
        case Command::Kind::END_SCISSOR:
            doEndScissor();
            break;
    }
}

// This and the four calls below only pack their arguments; the GL work happens in the do...
// methods, on replay or at once in direct mode.
void GLES2Renderer::beginStencil(float alphaThreshold, bool inverted) {
    Command c;
    c.kind = Command::Kind::BEGIN_STENCIL;
    c.alphaThreshold = alphaThreshold;
    c.inverted = inverted;
    record(c);
}

void GLES2Renderer::beginStencilContent() {
    Command c;
    c.kind = Command::Kind::BEGIN_STENCIL_CONTENT;
    record(c);
}

void GLES2Renderer::endStencil() {
    Command c;
    c.kind = Command::Kind::END_STENCIL;
    record(c);
}

void GLES2Renderer::beginScissor(const Rect& designRect) {
    Command c;
    c.kind = Command::Kind::BEGIN_SCISSOR;
    c.rect = designRect;
    record(c);
}

void GLES2Renderer::endScissor() {
    Command c;
    c.kind = Command::Kind::END_SCISSOR;
    record(c);
}

// Quads waiting in the batcher belong to the state before this level, so they are drawn first. A
// level over the limit clears nothing and leaves the stencil state as it was.
void GLES2Renderer::doBeginStencil(float alphaThreshold, bool inverted) {
    mBatcher.flush();
    const bool real = mClip.pushStencil(alphaThreshold, inverted);
    if (!mReady) return;
    if (real) {
        // The level's bit may hold an earlier sibling's mask: clear it (inside any scissor box,
        // which is all the content can reach anyway).
        glStencilMask(mClip.getNewestBit());
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        // Records the mask just given to GL, so that applyStencil compares with what is really
        // set.
        mAppliedStencil.writeMask = mClip.getNewestBit();
    }
    applyStencil();
}

void GLES2Renderer::doBeginStencilContent() {
    // Draws the mask quads while their bit can still be written; after the switch they would
    // appear as content.
    mBatcher.flush();
    mClip.beginContent();
    if (mReady) applyStencil();
}

void GLES2Renderer::doEndStencil() {
    // The content has to be drawn before its level stops clipping.
    mBatcher.flush();
    mClip.popStencil();
    if (mReady) applyStencil();
}

void GLES2Renderer::doBeginScissor(const Rect& designRect) {
    // The scissor box applies at draw time, so earlier quads must be out before it changes.
    mBatcher.flush();
    mClip.pushScissor(designRect);
    if (mReady) applyScissor();
}

void GLES2Renderer::doEndScissor() {
    mBatcher.flush();
    mClip.popScissor();
    if (mReady) applyScissor();
}

// Brings GL to the state of the open levels. With no real level left the test is switched off, the
// stencil mask goes to 0 and colour writes return.
void GLES2Renderer::applyStencil() {
    const ClipStack::StencilState s = mClip.getStencilState();
    if (s == mAppliedStencil) return;
    if (s.testEnabled) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(s.funcAlways ? GL_ALWAYS : GL_EQUAL, s.ref, s.funcMask);
        // GL_REPLACE writes ref through the write mask, so a mask quad sets its own level's bit
        // and no other.
        glStencilOp(GL_KEEP, GL_KEEP, s.writingMask ? GL_REPLACE : GL_KEEP);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    glStencilMask(s.writeMask);
    const GLboolean color = s.writingMask ? GL_FALSE : GL_TRUE;
    glColorMask(color, color, color, color);
    mAppliedStencil = s;
}

// Takes the innermost box, which ClipStack has already cut to its parents, or switches the test
// off when none is open.
void GLES2Renderer::applyScissor() {
    if (auto box = mClip.getScissor()) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(box->x, box->y, box->width, box->height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Binds the texture and, where needed, creates it, uploads its pixels or changes its filter. Both
// the pixels listener and drawRun come through here, so a texture uploaded early is merely bound
// when drawn.
unsigned GLES2Renderer::bindTexture(Texture2D* texture) {
    auto it = mTextures.find(texture);
    if (it == mTextures.end()) {
        it = mTextures.emplace(texture, TextureEntry{}).first;
    }
    TextureEntry& entry = it->second;
    const bool fresh = entry.glName == 0;
    if (fresh) glGenTextures(1, &entry.glName);
    if (mBoundTexture != entry.glName) {
        glBindTexture(GL_TEXTURE_2D, entry.glName);
        mBoundTexture = entry.glName;
    }
    // The generation changes with each setPixels but not with releasePixels, so freeing the CPU
    // copy does not cause another upload.
    if (fresh || entry.generation != texture->getGeneration()) {
        ++mUploads;
        StartupTrace::Scope timed("texture uploads");
        const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
        const std::vector<uint8_t>& pixels = texture->getPixels();
        const bool complete =
            w > 0 && h > 0 && pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        if (complete) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
            // The GL copy is the one drawn; the sheets' CPU copies would double their memory.
            texture->releasePixels();
        } else {
            // A texture with a size but no pixels (made for headless use) shows transparent.
            std::vector<uint8_t> clear(static_cast<size_t>(w > 0 ? w : 1) * (h > 0 ? h : 1) * 4, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w > 0 ? w : 1, h > 0 ? h : 1, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, clear.data());
        }
        // Sizes that are not powers of two only sample with clamped edges and no mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        entry.generation = texture->getGeneration();
        entry.antiAlias = !texture->isAntiAlias();  // forces the filter below
        // From here on the texture's destructor reports to forgetTexture, because its handle is no
        // longer 0.
        texture->setRendererHandle(entry.glName);
    }
    if (entry.antiAlias != texture->isAntiAlias()) {
        const GLint filter = texture->isAntiAlias() ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        entry.antiAlias = texture->isAntiAlias();
    }
    return entry.glName;
}

// Called by the batcher with quads that share one texture and blend function. Sets only the state
// that differs from the last run, then draws them with the shared index list.
void GLES2Renderer::drawRun(const BatchKey& key, const Quad* quads, size_t count) {
    if (!mReady || count == 0) return;
    const ClipStack::StencilState& stencil = mAppliedStencil;
    // These flags speak for the run as a whole, since one program and one blend switch serve all
    // its quads.
    const uint8_t flags = mBatcher.getRunFlags();
    // Masks need the discarding programs even for untinted quads.
    Program* program = stencil.writingMask       ? (key.texture ? &mTexturedMask : &mSolidMask)
                       : !key.texture            ? &mSolid
                       : (flags & QUAD_UNTINTED) ? &mTexturedPlain
                                                 : &mTextured;
    if (program != mCurrentProgram) {
        glUseProgram(program->id);
        if (key.texture) {
            glEnableVertexAttribArray(ATTRIB_TEXCOORD);
        } else {
            // Solid quads have no use for texture coordinates; the slot is switched together with
            // the program, so it matches the run.
            glDisableVertexAttribArray(ATTRIB_TEXCOORD);
        }
        mCurrentProgram = program;
    }
    // glUniform1f sets the program in use, so this follows glUseProgram. Each program keeps its
    // own value, hence appliedThreshold per program.
    if (program->alphaThreshold >= 0 && program->appliedThreshold != stencil.alphaThreshold) {
        glUniform1f(program->alphaThreshold, stencil.alphaThreshold);
        program->appliedThreshold = stencil.alphaThreshold;
    }
    if (key.texture) bindTexture(key.texture);
    // An opaque run replaces what is under it: blending would read the screen for nothing.
    const bool blend = stencil.writingMask || !(flags & QUAD_OPAQUE);
    if (blend != mBlendEnabled) {
        if (blend) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        mBlendEnabled = blend;
    }
    // Opaque runs leave the blend function untouched, so mCurrentBlend still holds when blending
    // is switched on again.
    if (blend && (!mBlendKnown || !(key.blend == mCurrentBlend))) {
        glBlendFunc(glFactor(key.blend.src), glFactor(key.blend.dst));
        mCurrentBlend = key.blend;
        mBlendKnown = true;
    }
    // Orphan the buffer each run so the driver need not wait for the previous draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Quad)), quads,
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
}

// Called from the texture's destructor, while its members can still be read. Textures this
// renderer has no entry for are ignored.
void GLES2Renderer::forgetTexture(Texture2D* texture) {
    auto it = mTextures.find(texture);
    if (it == mTextures.end()) return;
    // Quads drawn in direct mode hold no reference, so the batcher may still point to this
    // texture. They are drawn now, while it exists; it already has its entry, so `it` stays valid.
    if (mBatcher.getPendingCount() > 0 && mBatcher.getPendingKey().texture == texture) {
        mBatcher.flush();
    }
    if (it->second.glName != 0) {
        // Deleting a bound texture returns the binding to 0, and GL may give the name out again. A
        // stale mBoundTexture would then make bindTexture skip a bind it needs.
        if (mBoundTexture == it->second.glName) mBoundTexture = 0;
        glDeleteTextures(1, &it->second.glName);
    }
    mTextures.erase(it);
}

// Reads a box measured from the bottom left of the framebuffer and returns its rows from top to
// bottom. On failure `rgba` is left as it was.
bool GLES2Renderer::readPixels(int x, int y, int width, int height,
                               std::vector<uint8_t>& rgba) const {
    if (!mReady || width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height));
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (glGetError() != GL_NO_ERROR) {
        logError("GLES2Renderer: reading %dx%d pixels failed", width, height);
        return false;
    }
    rgba.resize(bottomUp.size());
    // GL delivers the bottom row first: with a height of 3, rows 0, 1, 2 are taken from rows 2, 1,
    // 0.
    for (int r = 0; r < height; ++r) {
        std::memcpy(&rgba[static_cast<size_t>(r) * row],
                    &bottomUp[static_cast<size_t>(height - 1 - r) * row], row);
    }
    // Blending also changes the alpha stored in the framebuffer, so the image is made fully
    // opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

}  // namespace engine
