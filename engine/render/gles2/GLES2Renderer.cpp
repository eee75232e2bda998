// Drawing with OpenGL ES 2.0: quads arrive in design space and are mapped onto the viewport by
// the vertex shader; textures keep straight alpha and the blend factors are used as given.
#include "engine/render/gles2/GLES2Renderer.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstring>

#include "engine/base/Log.h"

namespace engine {

namespace {

static_assert(sizeof(QuadVertex) == 20, "vertices go to GL as they are");
static_assert(sizeof(Quad) == 4 * sizeof(QuadVertex), "quads go to GL as they are");
static_assert(offsetof(Quad, bl) == 0 && offsetof(Quad, br) == 20 && offsetof(Quad, tl) == 40 &&
                  offsetof(Quad, tr) == 60,
              "corner order bl, br, tl, tr");

constexpr GLuint ATTRIB_POSITION = 0;
constexpr GLuint ATTRIB_COLOR = 1;
constexpr GLuint ATTRIB_TEXCOORD = 2;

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
    return GL_ONE;
}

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
    Texture2D::setDestroyListener([this](Texture2D* texture) { forgetTexture(texture); });
}

GLES2Renderer::~GLES2Renderer() {
    Texture2D::setDestroyListener(nullptr);
    for (auto& [texture, entry] : mTextures) {
        if (entry.glName != 0) glDeleteTextures(1, &entry.glName);
        if (texture->getRendererHandle() == entry.glName) texture->setRendererHandle(0);
    }
    mTextures.clear();
    if (mVertexBuffer) glDeleteBuffers(1, &mVertexBuffer);
    if (mIndexBuffer) glDeleteBuffers(1, &mIndexBuffer);
    for (Program* p : {&mTextured, &mTexturedMask, &mSolid, &mSolidMask}) {
        if (p->id) glDeleteProgram(p->id);
    }
}

bool GLES2Renderer::buildPrograms() {
    return buildProgram(mTextured, TEXTURED_FRAGMENT_SHADER) &&
           buildProgram(mTexturedMask, TEXTURED_MASK_FRAGMENT_SHADER) &&
           buildProgram(mSolid, SOLID_FRAGMENT_SHADER) &&
           buildProgram(mSolidMask, SOLID_MASK_FRAGMENT_SHADER);
}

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
    glBindAttribLocation(id, ATTRIB_POSITION, "aPosition");
    glBindAttribLocation(id, ATTRIB_COLOR, "aColor");
    glBindAttribLocation(id, ATTRIB_TEXCOORD, "aTexCoord");
    glLinkProgram(id);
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
    program.alphaThreshold = glGetUniformLocation(id, "uAlphaThreshold");
    program.sampler = glGetUniformLocation(id, "uTexture");
    glUseProgram(id);
    if (program.sampler >= 0) glUniform1i(program.sampler, 0);
    return true;
}

void GLES2Renderer::beginFrame(const FrameViewport& frame) {
    mFrame = frame;
    mClip.reset(frame);
    mBatcher.discard();
    mBatcher.resetCounters();
    if (!mReady) return;

    // Borders outside the design area keep the clear colour.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glViewport(0, 0, static_cast<GLsizei>(frame.frameSize.width),
               static_cast<GLsizei>(frame.frameSize.height));
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, frame.clearColor.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    mAppliedStencil = ClipStack::StencilState{};
    glStencilMask(0);

    const Rect& vp = frame.viewport;
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    const float w = frame.designSize.width > 0 ? frame.designSize.width : 1;
    const float h = frame.designSize.height > 0 ? frame.designSize.height : 1;
    for (Program* p : {&mTextured, &mTexturedMask, &mSolid, &mSolidMask}) {
        glUseProgram(p->id);
        glUniform4f(p->transform, 2.f / w, 2.f / h, -1.f, -1.f);
    }
    mCurrentProgram = nullptr;
    mBoundTexture = 0;
    mBlendKnown = false;
    glEnable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
}

void GLES2Renderer::endFrame() {
    mBatcher.flush();
    mLastDrawCalls = mBatcher.getDrawCallCount();
    mLastQuads = mBatcher.getQuadCount();
    if (mOverlay) {
        mOverlay(*this);
        mBatcher.flush();
    }
    if (mClip.getStencilDepth() > 0 || mClip.getOpenScissorCount() > 0) {
        logError(
            "GLES2Renderer: %d stencil and %zu scissor levels left open at the end of the frame",
            mClip.getStencilDepth(), mClip.getOpenScissorCount());
    }
    mClip.reset(mFrame);
    if (!mReady) return;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mAppliedStencil = ClipStack::StencilState{};
}

void GLES2Renderer::submitQuad(const Quad& quad, Texture2D* texture, const BlendFunc& blend) {
    mBatcher.add(quad, BatchKey{texture, blend});
}

void GLES2Renderer::beginStencil(float alphaThreshold, bool inverted) {
    mBatcher.flush();
    const bool real = mClip.pushStencil(alphaThreshold, inverted);
    if (!mReady) return;
    if (real) {
        // The level's bit may hold an earlier sibling's mask: clear it (inside any scissor box,
        // which is all the content can reach anyway).
        glStencilMask(mClip.getNewestBit());
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        mAppliedStencil.writeMask = mClip.getNewestBit();
    }
    applyStencil();
}

void GLES2Renderer::beginStencilContent() {
    mBatcher.flush();
    mClip.beginContent();
    if (mReady) applyStencil();
}

void GLES2Renderer::endStencil() {
    mBatcher.flush();
    mClip.popStencil();
    if (mReady) applyStencil();
}

void GLES2Renderer::beginScissor(const Rect& designRect) {
    mBatcher.flush();
    mClip.pushScissor(designRect);
    if (mReady) applyScissor();
}

void GLES2Renderer::endScissor() {
    mBatcher.flush();
    mClip.popScissor();
    if (mReady) applyScissor();
}

void GLES2Renderer::applyStencil() {
    const ClipStack::StencilState s = mClip.getStencilState();
    if (s == mAppliedStencil) return;
    if (s.testEnabled) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(s.funcAlways ? GL_ALWAYS : GL_EQUAL, s.ref, s.funcMask);
        glStencilOp(GL_KEEP, GL_KEEP, s.writingMask ? GL_REPLACE : GL_KEEP);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    glStencilMask(s.writeMask);
    const GLboolean color = s.writingMask ? GL_FALSE : GL_TRUE;
    glColorMask(color, color, color, color);
    mAppliedStencil = s;
}

void GLES2Renderer::applyScissor() {
    if (auto box = mClip.getScissor()) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(box->x, box->y, box->width, box->height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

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
    if (fresh || entry.generation != texture->getGeneration()) {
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

void GLES2Renderer::drawRun(const BatchKey& key, const Quad* quads, size_t count) {
    if (!mReady || count == 0) return;
    const ClipStack::StencilState& stencil = mAppliedStencil;
    Program* program = stencil.writingMask ? (key.texture ? &mTexturedMask : &mSolidMask)
                                           : (key.texture ? &mTextured : &mSolid);
    if (program != mCurrentProgram) {
        glUseProgram(program->id);
        if (key.texture) {
            glEnableVertexAttribArray(ATTRIB_TEXCOORD);
        } else {
            glDisableVertexAttribArray(ATTRIB_TEXCOORD);
        }
        mCurrentProgram = program;
    }
    if (program->alphaThreshold >= 0 && program->appliedThreshold != stencil.alphaThreshold) {
        glUniform1f(program->alphaThreshold, stencil.alphaThreshold);
        program->appliedThreshold = stencil.alphaThreshold;
    }
    if (key.texture) bindTexture(key.texture);
    if (!mBlendKnown || !(key.blend == mCurrentBlend)) {
        glBlendFunc(glFactor(key.blend.src), glFactor(key.blend.dst));
        mCurrentBlend = key.blend;
        mBlendKnown = true;
    }
    // Orphan the buffer each run so the driver need not wait for the previous draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Quad)), quads,
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
}

void GLES2Renderer::forgetTexture(Texture2D* texture) {
    auto it = mTextures.find(texture);
    if (it == mTextures.end()) return;
    if (mBatcher.getPendingCount() > 0 && mBatcher.getPendingKey().texture == texture) {
        mBatcher.flush();
    }
    if (it->second.glName != 0) {
        if (mBoundTexture == it->second.glName) mBoundTexture = 0;
        glDeleteTextures(1, &it->second.glName);
    }
    mTextures.erase(it);
}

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
    for (int r = 0; r < height; ++r) {
        std::memcpy(&rgba[static_cast<size_t>(r) * row],
                    &bottomUp[static_cast<size_t>(height - 1 - r) * row], row);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

}  // namespace engine
