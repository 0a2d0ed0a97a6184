/*
 * Draws frames with OpenGL by recording first and drawing later. Between BeginFrame and EndFrame,
 * draws become vertices, indices and batches: camera items are collected, sorted and batched when
 * their camera ends, overlay quads are batched at once in call order. EndFrame uploads changed
 * glyph pages and the buffers, then draws the passes into an off-screen frame texture, which
 * Present, CaptureScreen and ReadFrame read. Colours are premultiplied by alpha throughout and v =
 * 0 is the bottom of a picture. GL names of dropped textures wait in a shared list until the next
 * BeginFrame, because batches refer to them by name. All of it needs the GL context to be current.
 */
#include "engine/sdl/GlRenderer.h"

#include <epoxy/gl.h>

#include <glm/ext/matrix_clip_space.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/Log.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/TextCache.h"

namespace TOVAMI::Engine::Sdl {

namespace {

// Has to agree with uTex[16] and the cases in the fragment shader. OpenGL 3.3 guarantees at least
// 16 texture units in a fragment shader.
constexpr int MaxSlots = 16;

// CPU time of the calling thread: what drawing costs, without the time spent waiting for the GPU
// (or, with a software driver, for its rasterising threads).
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// ---- shaders -------------------------------------------------------------------------------

// One source, two programs: the overlay's adds the edge fade, which the camera passes (the
// bulk of the vertices) then do not pay for.
constexpr const char* SceneHeader = "#version 330 core\n";
// #version has to stand first in a shader, so the headers are passed ahead of the shared sources,
// which carry no version line themselves.
constexpr const char* OverlayHeader = "#version 330 core\n#define EDGE_FADE 1\n";

// Parameters travel with the vertices instead of in uniforms, so quads with different materials
// can share one draw call. They are passed flat, without interpolation, because all vertices of an
// item carry the same values. The scroll is added to v here, and the fragment shader wraps it.
constexpr const char* MainVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aParams;  // clip, scroll, texture slot, flags
layout(location = 5) in vec4 aFade;    // left, right, top, bottom
uniform mat4 uViewProjection;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec4 vParams;
#ifdef EDGE_FADE
flat out vec4 vFade;
#endif
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    vUv = aUv + vec2(0.0, aParams.y);
    vLocal = aLocal;
    vColor = aColor;
    vParams = aParams;
#ifdef EDGE_FADE
    vFade = aFade;
#endif
}
)";

// GLSL 3.30 indexes sampler arrays only with constants, hence the switch; textureGrad keeps the
// mip level right inside the non-uniform branch (and across the wrap of scrolled textures).
constexpr const char* MainFragmentShader = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in vec4 vParams;
#ifdef EDGE_FADE
flat in vec4 vFade;
#endif
uniform sampler2D uTex[16];
out vec4 outColor;
vec4 Sample(int slot, vec2 uv, vec2 dx, vec2 dy) {
    switch (slot) {
        case 0: return textureGrad(uTex[0], uv, dx, dy);
        case 1: return textureGrad(uTex[1], uv, dx, dy);
        case 2: return textureGrad(uTex[2], uv, dx, dy);
        case 3: return textureGrad(uTex[3], uv, dx, dy);
        case 4: return textureGrad(uTex[4], uv, dx, dy);
        case 5: return textureGrad(uTex[5], uv, dx, dy);
        case 6: return textureGrad(uTex[6], uv, dx, dy);
        case 7: return textureGrad(uTex[7], uv, dx, dy);
        case 8: return textureGrad(uTex[8], uv, dx, dy);
        case 9: return textureGrad(uTex[9], uv, dx, dy);
        case 10: return textureGrad(uTex[10], uv, dx, dy);
        case 11: return textureGrad(uTex[11], uv, dx, dy);
        case 12: return textureGrad(uTex[12], uv, dx, dy);
        case 13: return textureGrad(uTex[13], uv, dx, dy);
        case 14: return textureGrad(uTex[14], uv, dx, dy);
        default: return textureGrad(uTex[15], uv, dx, dy);
    }
}
float Fade(float distance, float width) { return width > 0.0 ? clamp(distance / width, 0.0, 1.0) : 1.0; }
void main() {
    vec2 dx = dFdx(vUv);
    vec2 dy = dFdy(vUv);
    if (vLocal.y > vParams.x) discard;
    int flags = int(vParams.w + 0.5);
    vec2 uv = (flags & 2) != 0 ? vec2(vUv.x, fract(vUv.y)) : vUv;
    vec4 color = Sample(int(vParams.z + 0.5), uv, dx, dy) * vec4(vColor.rgb * vColor.a, vColor.a);
#ifdef EDGE_FADE
    color *= Fade(vLocal.x, vFade.x) * Fade(1.0 - vLocal.x, vFade.y) * Fade(1.0 - vLocal.y, vFade.z) *
             Fade(vLocal.y, vFade.w);
#endif
    if ((flags & 1) != 0) color.a = 0.0;  // additive: adds colour, keeps what is behind
    if ((flags & 4) != 0) color.a = 1.0;  // opaque
    outColor = color;
}
)";

// Makes one triangle that covers the target without a vertex buffer: the vertex numbers 0, 1 and 2
// give (0,0), (2,0) and (0,2), which become the clip positions (−1,−1), (3,−1) and (−1,3).
constexpr const char* BlurVertexShader = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The centre is sampled once and each further tap on both sides with the same weight, so the
// weights have to satisfy w0 + 2·(w1 + w2 + …) = 1 to keep the brightness.
constexpr const char* BlurFragmentShader = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
uniform int uTaps;
uniform float uWeights[16];
out vec4 outColor;
void main() {
    vec4 sum = texture(uSource, vUv) * uWeights[0];
    for (int i = 1; i < uTaps; ++i) {
        vec2 offset = uStep * float(i);
        sum += (texture(uSource, vUv + offset) + texture(uSource, vUv - offset)) * uWeights[i];
    }
    outColor = sum;
}
)";

// Returns a compiled shader that the caller must delete, or throws with the driver's log after
// deleting it.
GLuint CompileShader(GLenum type, const char* header, const char* source) {
    const GLuint shader = glCreateShader(type);
    const char* parts[2] = {header, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteShader(shader);
        throw std::runtime_error(std::string("OpenGL shader: ") + log.data());
    }
    return shader;
}

GLuint LinkProgram(const char* header, const char* vertex, const char* fragment) {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, header, vertex);
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, header, fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader that is still attached is merely marked for deletion and goes away with the
    // program, so both can be released before the link result is known.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> log{};
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteProgram(program);
        throw std::runtime_error(std::string("OpenGL program: ") + log.data());
    }
    return program;
}

// ---- textures ------------------------------------------------------------------------------

// GL names whose owners died; deleted at the next frame while the context lives.
struct Garbage {
    // Cleared by GlRenderer::Impl::Release. Textures that outlive the renderer see it and leave
    // the lists alone.
    bool Alive = true;
    std::vector<GLuint> Textures;
    std::vector<GLuint> Framebuffers;
};

// Owns one GL texture name. The destructor makes no GL call but queues the name, and shared
// ownership of the list lets a texture outlive the renderer that made it.
class GlTexture final : public Texture {
public:
    GlTexture(int width, int height, std::string name, GLuint id, std::shared_ptr<Garbage> garbage)
        : Texture(width, height, std::move(name)), id_(id), garbage_(std::move(garbage)) {}
    ~GlTexture() override {
        if (!garbage_->Alive) return;
        garbage_->Textures.push_back(id_);
        if (framebuffer_ != 0) garbage_->Framebuffers.push_back(framebuffer_);
    }
    GLuint Id() const { return id_; }
    // A framebuffer drawing into this texture, made on first use.
    GLuint Framebuffer() const {
        // The first call leaves the new framebuffer bound for both reading and drawing, so callers
        // have to fetch it before they set up their own bindings.
        if (framebuffer_ == 0) {
            glGenFramebuffers(1, &framebuffer_);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id_, 0);
        }
        return framebuffer_;
    }

private:
    GLuint id_;
    // Mutable because a texture held as const, as in ReadTexture, may still need its framebuffer
    // made.
    mutable GLuint framebuffer_ = 0;
    std::shared_ptr<Garbage> garbage_;
};

// ---- recording -----------------------------------------------------------------------------

struct Vertex {
    float Px, Py, Pz;
    float U, V;
    float Lx, Ly;  // position on the quad, 0 … 1 (clip and edge fades)
    float R, G, B, A;
    // Slot is the position in the batch's texture list and Flags a set of Flag bits. Both are
    // whole numbers held as floats; the shader adds 0.5 before it cuts them back to integers.
    float Clip, Scroll, Slot, Flags;
    float FadeL, FadeR, FadeT, FadeB;
};
// The vertices are uploaded as raw bytes, so a field added here also needs its place in
// SetVertexLayout and in the vertex shader.
static_assert(sizeof(Vertex) == 19 * sizeof(float));

// Points the attributes of the bound vertex array at Vertex fields of the bound array buffer.
void SetVertexLayout() {
    const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        // The vertex array remembers the buffer bound at this moment, so the right one must be
        // bound before SetVertexLayout is called.
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, Px));
    attribute(1, 2, offsetof(Vertex, U));
    attribute(2, 2, offsetof(Vertex, Lx));
    attribute(3, 4, offsetof(Vertex, R));
    attribute(4, 4, offsetof(Vertex, Clip));
    attribute(5, 4, offsetof(Vertex, FadeL));
}

// Bits tested by the fragment shader. Additive writes alpha 0, which under the premultiplied blend
// adds the colour and keeps what is behind. Wrap repeats v. OpaqueOut writes alpha 1 and wins over
// Additive because it is tested last.
enum Flag : int { Additive = 1, Wrap = 2, OpaqueOut = 4 };

struct Params {
    Color Tint{1, 1, 1, 1};
    float Clip = 2;  // above 1: nothing is clipped
    float Scroll = 0;
    int Flags = 0;
    // Widths as fractions of the quad, in the order left, right, top, bottom; 0 means no fade on
    // that side.
    std::array<float, 4> Fade{0, 0, 0, 0};
};

struct Item {
    // The mesh is read when the camera ends, not when it is drawn, so it must stay alive and
    // unchanged until then.
    const Mesh* MeshData = nullptr;  // null: a line, whose vertices are in lineVertices_
    Matrix4x4 Model{1};
    Params P;
    // Also read when the camera ends. From then on the batch holds the bare GL name, which stays
    // valid until the next BeginFrame even if the texture is dropped.
    const GlTexture* TextureData = nullptr;
    std::uint32_t LineVertex = 0;
};

struct SortKey {
    int Queue;
    int Order;
    float Distance;  // squared, from the camera
    // Position in Items. It also settles ties, so equal keys keep their call order although
    // std::sort is not stable.
    std::uint32_t Index;
};

// A run of indices that one draw call covers. Up to 16 textures are bound together, and each
// vertex says by its slot which one it uses.
struct Batch {
    std::uint32_t FirstIndex = 0;
    std::uint32_t IndexCount = 0;
    std::array<GLuint, MaxSlots> Textures{};
    int TextureCount = 0;
    bool Opaque = false;
    bool HasScissor = false;
    std::array<int, 4> Scissor{};
};

// One camera's view or one stretch of overlay. Its batches lie next to each other in Batches, the
// opaque ones first.
struct Pass {
    bool Overlay = false;
    CameraView Camera;
    std::size_t FirstBatch = 0;
    std::size_t OpaqueBatches = 0;  // the first batches of the pass are opaque
    std::size_t BatchCount = 0;
};

}  // namespace

struct GlRenderer::Impl {
    // A negative sample count asks for an automatic choice, which the GlRenderer constructor makes
    // once the driver can be asked. Texts is built from Fonts and therefore has to be declared
    // after it.
    explicit Impl(GlRendererOptions options)
        : Samples(std::max(0, options.Samples)), AutoSamples(options.Samples < 0), Fonts(options.DefaultFont),
          Texts(Fonts) {}

    // GL objects
    struct DrawProgram {
        GLuint Id = 0;
        GLint ViewProjection = -1;
    };
    DrawProgram Scene, Overlay;
    GLuint BlurProgram = 0;
    GLint BlurStep = -1, BlurTaps = -1, BlurWeights = -1, BlurSource = -1;
    // Frames rotate over three vertex/index buffer pairs, so a frame never writes into buffers
    // the GPU may still read, and each keeps its storage (no reallocation per frame).
    struct Buffers {
        GLuint Vao = 0, Vertices = 0, Indices = 0;
        // Capacities of the GL buffers in bytes, not the amount in use; Draw lets them grow and
        // does not shrink them.
        std::size_t VertexBytes = 0, IndexBytes = 0;
    };
    std::array<Buffers, 3> Ring{};
    std::size_t RingIndex = 0;
    GLuint EmptyVao = 0;
    GLuint FrameFramebuffer = 0, FrameColor = 0, FrameDepth = 0;
    GLuint MultisampleFramebuffer = 0, MultisampleColor = 0;
    int Samples = 0;
    bool AutoSamples = false;
    int FrameWidth = 0, FrameHeight = 0;
    // True once Draw has filled the frame texture at its present size. EnsureFrame clears it when
    // it makes a new texture, whose contents are undefined.
    bool HasFrame = false;
    float MaxAnisotropy = 0;
    std::shared_ptr<Garbage> Trash = std::make_shared<Garbage>();
    std::shared_ptr<GlTexture> White;
    std::vector<std::shared_ptr<GlTexture>> AtlasPages;
    // Runs parallel to AtlasPages: the version of each page that was last uploaded to its texture.
    std::vector<std::uint64_t> AtlasVersions;

    FontLibrary Fonts;
    TextCache Texts;

    // the frame being recorded
    FrameInfo Frame;
    double FrameStart = 0;
    bool InCamera = false;
    bool InOverlay = false;
    CameraView Camera;
    // Items, line vertices and sort keys last for one camera and are emptied when it ends; the
    // vertices, indices, batches and passes below gather the whole frame.
    std::vector<Item> Items;
    std::vector<Vertex> LineVertices;
    std::vector<SortKey> OpaqueKeys, TransparentKeys;
    std::vector<Vertex> Vertices;
    std::vector<std::uint32_t> Indices;
    std::vector<Batch> Batches;
    std::vector<Pass> Passes;
    RenderStats Stats, LastStats;
    GlFrameTimings LastTimings;
    int Uploads = 0;  // since the last frame's statistics: video frames are uploaded before BeginFrame
    std::vector<std::uint8_t> FlipScratch;  // UpdateTexture's rows, bottom first

    // property ids
    int YAdded = ShaderProperty::ToId("_YAdded");
    std::array<int, 4> FadeIds{ShaderProperty::ToId("_AlphaLX"), ShaderProperty::ToId("_AlphaRX"),
                               ShaderProperty::ToId("_AlphaTY"), ShaderProperty::ToId("_AlphaBY")};

    void Init();
    void Release();
    void CollectGarbage();
    std::shared_ptr<GlTexture> MakeTexture(int width, int height, GLenum internalFormat, GLenum format, GLenum type,
                                           const void* pixels, std::string name, bool mipmaps);
    void EnsureFrame(int width, int height);
    void ReleaseFrame();
    Params Resolve(const Material* material, const MaterialPropertyBlock* block) const;
    const GlTexture* TextureOf(const Texture* texture) const;
    void FinishCamera();
    Batch& BatchFor(const GlTexture* texture, bool opaque, const std::optional<Rect>& clip, int& slot);
    void EmitItem(const Item& item, bool opaque, int slot);
    void PushQuad(const std::array<Vector3, 4>& corners, const std::array<Vector2, 4>& uvs, const Params& p, int slot);
    void EnsureAtlasPages();
    void UploadAtlas();
    void Draw();
    void DrawBatch(const Batch& batch);
    void BlurPass(GLuint source, const GlTexture& target, Vector2 step, int taps, const float* weights);
};

// ---- set-up --------------------------------------------------------------------------------

void GlRenderer::Impl::Init() {
    for (auto [program, header] : {std::pair{&Scene, SceneHeader}, std::pair{&Overlay, OverlayHeader}}) {
        program->Id = LinkProgram(header, MainVertexShader, MainFragmentShader);
        program->ViewProjection = glGetUniformLocation(program->Id, "uViewProjection");
        // glUniform1i acts on the program in use, so each program has to be made current before
        // its samplers are set. Sampler i then reads texture unit i for good.
        glUseProgram(program->Id);
        for (int i = 0; i < MaxSlots; ++i) {
            const std::string name = "uTex[" + std::to_string(i) + "]";
            glUniform1i(glGetUniformLocation(program->Id, name.c_str()), i);
        }
    }
    BlurProgram = LinkProgram(SceneHeader, BlurVertexShader, BlurFragmentShader);
    BlurStep = glGetUniformLocation(BlurProgram, "uStep");
    BlurTaps = glGetUniformLocation(BlurProgram, "uTaps");
    BlurWeights = glGetUniformLocation(BlurProgram, "uWeights");
    BlurSource = glGetUniformLocation(BlurProgram, "uSource");

    // A core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes, as in the blur.
    glGenVertexArrays(1, &EmptyVao);
    for (Buffers& b : Ring) {
        glGenVertexArrays(1, &b.Vao);
        glGenBuffers(1, &b.Vertices);
        glGenBuffers(1, &b.Indices);
        glBindVertexArray(b.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.Vertices);
        // The index buffer binding is stored in the vertex array, so Draw gets it back by binding
        // the array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Indices);
        SetVertexLayout();
    }
    glBindVertexArray(0);

    // Without the extension or OpenGL 4.6 the limit stays 0, and MakeTexture then leaves
    // anisotropic filtering alone.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &MaxAnisotropy);
    }
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Bound for draws without a texture: sampling white leaves just the tint, so the shader needs
    // no untextured case.
    White = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, white, "White", false);
    // Meshes may be turned or mirrored by their matrix and have to show from both sides.
    glDisable(GL_CULL_FACE);
    // Rows are tightly packed. The default alignment of 4 would misread one-byte atlas pages whose
    // width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// The order matters: dropping White and the atlas pages queues their names, the loops then delete
// everything queued, and the list is marked dead last. The context must still be current.
void GlRenderer::Impl::Release() {
    White.reset();
    AtlasPages.clear();
    ReleaseFrame();
    for (GLuint id : Trash->Textures) glDeleteTextures(1, &id);
    for (GLuint id : Trash->Framebuffers) glDeleteFramebuffers(1, &id);
    for (Buffers& b : Ring) {
        glDeleteBuffers(1, &b.Vertices);
        glDeleteBuffers(1, &b.Indices);
        glDeleteVertexArrays(1, &b.Vao);
    }
    glDeleteVertexArrays(1, &EmptyVao);
    glDeleteProgram(Scene.Id);
    glDeleteProgram(Overlay.Id);
    glDeleteProgram(BlurProgram);
    Trash->Textures.clear();
    Trash->Framebuffers.clear();
    Trash->Alive = false;  // textures still held elsewhere die with the context
}

// Runs at the start of a frame, when no recorded batch refers to the queued names any more. GL
// itself finishes commands already issued with them.
void GlRenderer::Impl::CollectGarbage() {
    if (!Trash->Textures.empty()) glDeleteTextures(static_cast<GLsizei>(Trash->Textures.size()), Trash->Textures.data());
    if (!Trash->Framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(Trash->Framebuffers.size()), Trash->Framebuffers.data());
    Trash->Textures.clear();
    Trash->Framebuffers.clear();
}

// With null pixels the storage is allocated but its contents are undefined. The new texture stays
// bound to the active unit, which EnsureAtlasPages relies on to set its swizzle.
std::shared_ptr<GlTexture> GlRenderer::Impl::MakeTexture(int width, int height, GLenum internalFormat, GLenum format,
                                                         GLenum type, const void* pixels, std::string name, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        if (MaxAnisotropy > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(4.0f, MaxAnisotropy));
    } else {
        // The GL default filter expects mipmaps; without this line a texture that has none would
        // be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    if (pixels) ++Uploads;
    return std::make_shared<GlTexture>(width, height, std::move(name), id, Trash);
}

void GlRenderer::Impl::ReleaseFrame() {
    if (FrameFramebuffer) glDeleteFramebuffers(1, &FrameFramebuffer);
    if (FrameColor) glDeleteTextures(1, &FrameColor);
    if (FrameDepth) glDeleteRenderbuffers(1, &FrameDepth);
    if (MultisampleFramebuffer) glDeleteFramebuffers(1, &MultisampleFramebuffer);
    if (MultisampleColor) glDeleteRenderbuffers(1, &MultisampleColor);
    // Zeroed names make a second call harmless and tell EnsureFrame that there is no frame to
    // reuse.
    FrameFramebuffer = FrameColor = FrameDepth = MultisampleFramebuffer = MultisampleColor = 0;
}

// Keeps the frame while the size is unchanged and otherwise builds it anew. The depth buffer is
// attached to the framebuffer that is drawn into: the multisampled one if there is one, else the
// frame's own.
void GlRenderer::Impl::EnsureFrame(int width, int height) {
    if (width == FrameWidth && height == FrameHeight && FrameFramebuffer != 0) return;
    ReleaseFrame();
    FrameWidth = width;
    FrameHeight = height;
    HasFrame = false;
    glGenTextures(1, &FrameColor);
    glBindTexture(GL_TEXTURE_2D, FrameColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &FrameDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, FrameDepth);
    // All attachments of a framebuffer need the same sample count, so depth follows Samples, as
    // does the multisampled colour buffer.
    if (Samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_DEPTH24_STENCIL8, width, height);
    else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &FrameFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, FrameFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FrameColor, 0);
    if (Samples == 0) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FrameDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("OpenGL: the frame buffer is incomplete");
    if (Samples > 0) {
        // Drawn multisampled, resolved into the frame texture at the end of the frame.
        glGenRenderbuffers(1, &MultisampleColor);
        glBindRenderbuffer(GL_RENDERBUFFER, MultisampleColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_RGBA8, width, height);
        glGenFramebuffers(1, &MultisampleFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, MultisampleFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MultisampleColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, FrameDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("OpenGL: the multisampled frame buffer is incomplete");
    }
}

// ---- recording -----------------------------------------------------------------------------

Params GlRenderer::Impl::Resolve(const Material* material, const MaterialPropertyBlock* block) const {
    // Values are applied in rising priority: the defaults, the material's base colour, its
    // properties, and finally the block of the draw. The shader name decides which of the
    // remaining parameters are looked up at all.
    Params p;
    std::string_view shader = Shaders::Unlit;
    if (material) {
        p.Tint = material->BaseColor;
        shader = material->Shader;
        if (material->Blend == BlendMode::Additive) p.Flags |= Additive;
        if (material->Blend == BlendMode::Opaque) p.Flags |= OpaqueOut;
    }
    // The draw's block wins over the material's own values.
    const auto color = [&](int id, Color& into) {
        if (block)
            if (auto v = block->GetColor(id)) return void(into = *v);
        if (material)
            if (auto v = material->Properties.GetColor(id)) into = *v;
    };
    const auto number = [&](int id, float& into) {
        if (block)
            if (auto v = block->GetFloat(id)) return void(into = *v);
        if (material)
            if (auto v = material->Properties.GetFloat(id)) into = *v;
    };
    color(ShaderProperty::Color, p.Tint);
    if (shader == Shaders::UnlitClip) {
        // A clip of 1 shows everything. At 0.25 the fragment shader discards whatever lies above
        // the lowest quarter.
        p.Clip = 1;
        number(ShaderProperty::Clip, p.Clip);
    } else if (shader == Shaders::UnlitScroll) {
        number(YAdded, p.Scroll);
        // The textures clamp at their edges, so the repeat has to come from the shader: at v = 0.8
        // with a scroll of 0.5 it samples 0.3.
        p.Flags |= Wrap;
    } else if (shader == Shaders::EdgeFade) {
        for (std::size_t i = 0; i < 4; ++i) number(FadeIds[i], p.Fade[i]);
    }
    return p;
}

// A missing texture, or one that another kind of renderer made, is replaced with white, so the
// result can be used without a null test.
const GlTexture* GlRenderer::Impl::TextureOf(const Texture* texture) const {
    if (!texture) return White.get();
    const auto* gl = dynamic_cast<const GlTexture*>(texture);
    return gl ? gl : White.get();
}

// Finds or opens the batch for the next item and returns the texture's slot in it. Only the last
// batch is considered, since joining an earlier one would change the drawing order. Textures A, B,
// A share one batch with slots 0, 1, 0; a seventeenth texture opens another. The caller must add
// its vertices before the next call.
Batch& GlRenderer::Impl::BatchFor(const GlTexture* texture, bool opaque, const std::optional<Rect>& clip, int& slot) {
    std::array<int, 4> scissor{};
    if (clip) {
        // The rectangle grows outwards to whole pixels: x = 10.4 with width 20.2 covers 10 to 31
        // and so becomes 21 wide.
        scissor = {static_cast<int>(std::floor(clip->X)), static_cast<int>(std::floor(clip->Y)),
                   std::max(0, static_cast<int>(std::ceil(clip->X + clip->Width) - std::floor(clip->X))),
                   std::max(0, static_cast<int>(std::ceil(clip->Y + clip->Height) - std::floor(clip->Y)))};
    }
    const GLuint id = texture->Id();
    // Batches of earlier passes are out of reach, because a pass draws its own batches with its
    // own matrix and state.
    if (!Batches.empty() && Batches.size() > Passes.back().FirstBatch) {
        Batch& last = Batches.back();
        if (last.Opaque == opaque && last.HasScissor == clip.has_value() && (!clip || last.Scissor == scissor)) {
            for (int i = 0; i < last.TextureCount; ++i) {
                if (last.Textures[static_cast<std::size_t>(i)] == id) {
                    slot = i;
                    return last;
                }
            }
            if (last.TextureCount < MaxSlots) {
                slot = last.TextureCount++;
                last.Textures[static_cast<std::size_t>(slot)] = id;
                return last;
            }
        }
    }
    Batch batch;
    // The batch starts at the present end of Indices and grows through IndexCount, so its indices
    // have to follow without a gap.
    batch.FirstIndex = static_cast<std::uint32_t>(Indices.size());
    batch.Opaque = opaque;
    batch.HasScissor = clip.has_value();
    batch.Scissor = scissor;
    batch.Textures[0] = id;
    batch.TextureCount = 1;
    slot = 0;
    Batches.push_back(batch);
    ++Passes.back().BatchCount;
    return Batches.back();
}

// Adds to the last batch, so BatchFor has to come first. Corners and texture coordinates run
// bottom left, bottom right, top right, top left, matching the local positions that clipping and
// fading use.
void GlRenderer::Impl::PushQuad(const std::array<Vector3, 4>& c, const std::array<Vector2, 4>& uv, const Params& p,
                                int slot) {
    static constexpr std::array<Vector2, 4> local{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const auto base = static_cast<std::uint32_t>(Vertices.size());
    for (std::size_t i = 0; i < 4; ++i) {
        Vertices.push_back({c[i].x, c[i].y, c[i].z, uv[i].x, uv[i].y, local[i].x, local[i].y, p.Tint.r, p.Tint.g,
                            p.Tint.b, p.Tint.a, p.Clip, p.Scroll, static_cast<float>(slot), static_cast<float>(p.Flags),
                            p.Fade[0], p.Fade[1], p.Fade[2], p.Fade[3]});
    }
    // Two triangles share the diagonal from corner 0 to corner 2; with base 8 the indices are 8,
    // 9, 10 and 8, 10, 11.
    for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) Indices.push_back(base + i);
    Batches.back().IndexCount += 6;
}

// Copies an item into the frame's vertices in world space. Transforming here, on the CPU, is what
// lets items with different matrices share a draw call.
void GlRenderer::Impl::EmitItem(const Item& item, bool opaque, int slot) {
    const Params& p = item.P;
    if (!item.MeshData) {  // a line: its four vertices were made when it was drawn
        const auto base = static_cast<std::uint32_t>(Vertices.size());
        for (std::uint32_t i = 0; i < 4; ++i) {
            Vertex v = LineVertices[item.LineVertex + i];
            // The slot is known only now that the batch has been chosen; DrawLine left it at 0.
            v.Slot = static_cast<float>(slot);
            Vertices.push_back(v);
        }
        for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) Indices.push_back(base + i);
        Batches.back().IndexCount += 6;
        return;
    }
    const Mesh& mesh = *item.MeshData;
    const std::size_t n = mesh.Vertices.size();
    // Coordinates and colours count only when there is one for each vertex; otherwise they are
    // left out as a whole.
    const bool hasUv = mesh.Uvs.size() == n;
    const bool hasColor = mesh.Colors.size() == n;
    const auto base = static_cast<std::uint32_t>(Vertices.size());
    const Matrix4x4& m = item.Model;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& v = mesh.Vertices[i];
        const Vector4 w = m * Vector4(v, 1.0f);
        const Vector2 uv = hasUv ? mesh.Uvs[i] : Vector2(0);
        const Color c = hasColor ? mesh.Colors[i] * p.Tint : p.Tint;
        // The texture coordinates are passed a second time as the local position, so clip and fade
        // follow the mesh's uv and not its shape.
        Vertices.push_back({w.x, w.y, w.z, uv.x, uv.y, uv.x, uv.y, c.r, c.g, c.b, c.a, p.Clip, p.Scroll,
                            static_cast<float>(slot), static_cast<float>(p.Flags | (opaque ? OpaqueOut : 0)), p.Fade[0],
                            p.Fade[1], p.Fade[2], p.Fade[3]});
    }
    std::uint32_t count = 0;
    // One or two indices left over at the end form no triangle and are skipped.
    for (std::size_t t = 0; t + 2 < mesh.Indices.size(); t += 3) {
        const std::uint32_t a = mesh.Indices[t], b = mesh.Indices[t + 1], c = mesh.Indices[t + 2];
        if (a >= n || b >= n || c >= n) continue;  // a broken triangle is left out
        Indices.push_back(base + a);
        Indices.push_back(base + b);
        Indices.push_back(base + c);
        count += 3;
    }
    Batches.back().IndexCount += count;
}

// Turns the items of the current camera into batches. It does nothing when no camera is open, so
// SetCamera, BeginOverlay and EndFrame can all call it first.
void GlRenderer::Impl::FinishCamera() {
    if (!InCamera) return;
    InCamera = false;
    Pass& pass = Passes.back();
    // Has to be set before the first BatchFor, which uses it to tell this pass's batches from
    // older ones.
    pass.FirstBatch = Batches.size();
    // Distance plays no part here: the depth test sorts out which opaque surface is in front, so
    // the order can follow queue, sorting order and call.
    std::sort(OpaqueKeys.begin(), OpaqueKeys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.Queue != b.Queue) return a.Queue < b.Queue;
        if (a.Order != b.Order) return a.Order < b.Order;
        return a.Index < b.Index;
    });
    // Blending needs what lies behind to be drawn first. Queue and sorting order come before
    // distance, so a near item in queue 3000 is still drawn before a far one in queue 3100.
    std::sort(TransparentKeys.begin(), TransparentKeys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.Queue != b.Queue) return a.Queue < b.Queue;
        if (a.Order != b.Order) return a.Order < b.Order;
        if (a.Distance != b.Distance) return a.Distance > b.Distance;  // far first
        return a.Index < b.Index;
    });
    for (const SortKey& key : OpaqueKeys) {
        const Item& item = Items[key.Index];
        int slot = 0;
        BatchFor(item.TextureData, true, std::nullopt, slot);
        EmitItem(item, true, slot);
    }
    // Taken between the two loops. BatchFor does not mix opaque and transparent items, so this
    // count is an exact border that Draw can rely on.
    pass.OpaqueBatches = pass.BatchCount;
    for (const SortKey& key : TransparentKeys) {
        const Item& item = Items[key.Index];
        int slot = 0;
        BatchFor(item.TextureData, false, std::nullopt, slot);
        EmitItem(item, false, slot);
    }
    Stats.Batches3D += static_cast<int>(pass.BatchCount);
    // Sort keys and lines refer to positions in these lists, so they are emptied together and the
    // next camera counts from 0 again.
    Items.clear();
    LineVertices.clear();
    OpaqueKeys.clear();
    TransparentKeys.clear();
}

void GlRenderer::Impl::EnsureAtlasPages() {
    const std::vector<AtlasPage>& pages = Fonts.Atlas().Pages();
    while (AtlasPages.size() < pages.size()) {
        const AtlasPage& page = pages[AtlasPages.size()];
        auto texture = MakeTexture(page.Width, page.Height, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr,
                                   "Glyph atlas " + std::to_string(AtlasPages.size()), false);
        // Coverage in red becomes premultiplied white.
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
        // Applies to the texture MakeTexture has just left bound. Copying red into all four
        // channels lets the ordinary shader tint glyphs like any premultiplied picture.
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        AtlasPages.push_back(std::move(texture));
        AtlasVersions.push_back(0);
    }
}

// Sends each page whose version has moved on, as a whole. It runs after recording, because laying
// out text is what puts new glyphs into the pages.
void GlRenderer::Impl::UploadAtlas() {
    EnsureAtlasPages();
    const std::vector<AtlasPage>& pages = Fonts.Atlas().Pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (AtlasVersions[i] == pages[i].Version) continue;
        glBindTexture(GL_TEXTURE_2D, AtlasPages[i]->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pages[i].Width, pages[i].Height, GL_RED, GL_UNSIGNED_BYTE,
                        pages[i].Pixels.data());
        AtlasVersions[i] = pages[i].Version;
        ++Uploads;
    }
}

void GlRenderer::Impl::DrawBatch(const Batch& batch) {
    if (batch.IndexCount == 0) return;
    // The texture at position i goes to unit i, which is the number that the vertices carry as
    // their slot.
    for (int i = 0; i < batch.TextureCount; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, batch.Textures[static_cast<std::size_t>(i)]);
    }
    // The last argument is a byte offset into the bound index buffer, not a pointer: a batch that
    // starts at index 12 begins at byte 48.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.IndexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(batch.FirstIndex) * sizeof(std::uint32_t)));
    ++Stats.DrawCalls;
}

// Uploads the recorded frame and plays its passes in order. Depth writing must be on when it
// starts, since the first clear covers depth as well; the end of the previous run leaves it so.
void GlRenderer::Impl::Draw() {
    Buffers& buffers = Ring[RingIndex];
    RingIndex = (RingIndex + 1) % Ring.size();
    glBindVertexArray(buffers.Vao);
    const auto upload = [](GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
        if (bytes > capacity) {
            // Half as much again is reserved, and at least 64 KiB: 100000 bytes get a buffer of
            // 150000, so small growth in later frames needs no new storage.
            capacity = std::max(bytes + bytes / 2, static_cast<std::size_t>(64 * 1024));
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    // The array buffer binding is not part of the vertex array and has to be set for the upload;
    // the index buffer came with the array.
    glBindBuffer(GL_ARRAY_BUFFER, buffers.Vertices);
    upload(GL_ARRAY_BUFFER, buffers.VertexBytes, Vertices.data(), Vertices.size() * sizeof(Vertex));
    upload(GL_ELEMENT_ARRAY_BUFFER, buffers.IndexBytes, Indices.data(), Indices.size() * sizeof(std::uint32_t));

    glBindFramebuffer(GL_FRAMEBUFFER, Samples > 0 ? MultisampleFramebuffer : FrameFramebuffer);
    glEnable(GL_BLEND);
    // The premultiplied blend: the source is added as it is, and the background is dimmed by the
    // source's alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // A scissor would limit the clear below to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, FrameWidth, FrameHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Overlay coordinates are pixels of the frame with the origin at the bottom left, the same as
    // for the scissor rectangles.
    const Matrix4x4 overlay = glm::ortho(0.0f, static_cast<float>(FrameWidth), 0.0f, static_cast<float>(FrameHeight));
    for (const Pass& pass : Passes) {
        if (pass.Overlay) {
            // The overlay is layered by call order alone, so it neither tests nor writes depth.
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glViewport(0, 0, FrameWidth, FrameHeight);
            glUseProgram(Overlay.Id);
            glUniformMatrix4fv(Overlay.ViewProjection, 1, GL_FALSE, &overlay[0][0]);
        } else {
            const Rect& v = pass.Camera.Viewport;
            const int x = static_cast<int>(std::lround(v.X)), y = static_cast<int>(std::lround(v.Y));
            // A viewport without a width or a height takes that side from the whole frame.
            const int w = v.Width > 0 ? static_cast<int>(std::lround(v.Width)) : FrameWidth;
            const int h = v.Height > 0 ? static_cast<int>(std::lround(v.Height)) : FrameHeight;
            glViewport(x, y, w, h);
            // glClear ignores the viewport but obeys the scissor, so this keeps a camera from
            // wiping the picture outside its own rectangle.
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
            // glClear leaves depth untouched while depth writing is off, as transparent batches
            // and overlay passes leave it.
            glDepthMask(GL_TRUE);
            if (pass.Camera.ClearColor) {
                const Color& c = pass.Camera.Background;
                glClearColor(c.r, c.g, c.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            } else {
                // Keeps the colours of earlier passes as the background, but gives this camera a
                // fresh depth range so that it draws over them.
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
            const Matrix4x4 viewProjection = pass.Camera.Projection * pass.Camera.View;
            glUseProgram(Scene.Id);
            glUniformMatrix4fv(Scene.ViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
            glEnable(GL_DEPTH_TEST);
            // With "less or equal" a later item at exactly the same depth still shows, so layers
            // in one plane follow their sorting order.
            glDepthFunc(GL_LEQUAL);
        }
        for (std::size_t b = 0; b < pass.BatchCount; ++b) {
            const Batch& batch = Batches[pass.FirstBatch + b];
            if (!pass.Overlay) {
                const bool opaque = b < pass.OpaqueBatches;
                // Transparent batches are hidden by opaque surfaces in front of them but write no
                // depth, since they would otherwise cut out transparent items drawn later.
                glDepthMask(opaque ? GL_TRUE : GL_FALSE);
                if (opaque) glDisable(GL_BLEND);
                else glEnable(GL_BLEND);
            } else if (batch.HasScissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(batch.Scissor[0], batch.Scissor[1], batch.Scissor[2], batch.Scissor[3]);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            DrawBatch(batch);
        }
        glEnable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    if (Samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, MultisampleFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FrameFramebuffer);
        // Resolves the samples into the frame texture. A multisampled source needs equal
        // rectangles, which is why any scaling is left to Present and CaptureScreen.
        glBlitFramebuffer(0, 0, FrameWidth, FrameHeight, 0, 0, FrameWidth, FrameHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    HasFrame = true;
}

// ---- blur ----------------------------------------------------------------------------------

void GlRenderer::Impl::BlurPass(GLuint source, const GlTexture& target, Vector2 step, int taps, const float* weights) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, target.Width(), target.Height());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform2f(BlurStep, step.x, step.y);
    glUniform1i(BlurTaps, taps);
    glUniform1fv(BlurWeights, taps, weights);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++Stats.DrawCalls;
}

// ---- GlRenderer ----------------------------------------------------------------------------

GlRenderer::GlRenderer(GlRendererOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    // epoxy reports 3.3 as 33. The test comes before Init, whose shaders need that version.
    if (epoxy_gl_version() < 33) throw std::runtime_error("OpenGL 3.3 is needed");
    impl_->Init();
    const std::string name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Smooth edges and sharp oblique textures where a GPU pays for them; a software renderer would
    // pay on the CPU (anisotropic taps alone cost it a third of its frame rate on textured scenes).
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                          name.find("Software") != std::string::npos;
    // At 1 the test in MakeTexture fails, so textures made from here on get no anisotropic
    // filtering.
    if (software) impl_->MaxAnisotropy = 1;
    if (impl_->AutoSamples) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // Asks for 4 samples or as many as the driver allows. A count given in the options is used
        // in place of this choice.
        impl_->Samples = software ? 0 : std::min(4, static_cast<int>(most));
    }
    Log::Info("OpenGL renderer: " + name + ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
              (impl_->Samples > 0 ? ", " + std::to_string(impl_->Samples) + "x multisampling" : ""));
}

// GL objects are released while the members still exist; the context has to outlive the renderer
// for that.
GlRenderer::~GlRenderer() { impl_->Release(); }

FontLibrary& GlRenderer::Fonts() { return impl_->Fonts; }

// Empties the recording but not Uploads, which already counts textures sent since the last
// EndFrame.
void GlRenderer::BeginFrame(const FrameInfo& frame) {
    Impl& r = *impl_;
    r.FrameStart = ThreadCpuSeconds();
    r.Frame = frame;
    r.Stats = RenderStats{};
    r.InCamera = r.InOverlay = false;
    r.Items.clear();
    r.LineVertices.clear();
    r.Vertices.clear();
    r.Indices.clear();
    r.Batches.clear();
    r.Passes.clear();
    r.CollectGarbage();
}

// Closes the camera before it, so its items are batched ahead of the new pass. Where the batches
// of the new pass begin is settled in FinishCamera.
void GlRenderer::SetCamera(const CameraView& camera) {
    Impl& r = *impl_;
    r.FinishCamera();
    r.InCamera = true;
    r.InOverlay = false;
    r.Camera = camera;
    Pass pass;
    pass.Camera = camera;
    r.Passes.push_back(pass);
}

void GlRenderer::DrawMesh(const MeshDraw& draw) {
    Impl& r = *impl_;
    // Draws outside a camera are dropped. Starting the overlay ends the camera, so a mesh after it
    // needs a new SetCamera.
    if (!r.InCamera || !draw.MeshData || draw.MeshData->Vertices.empty()) return;
    Item item;
    item.MeshData = draw.MeshData;
    item.Model = draw.Model;
    item.P = r.Resolve(draw.MaterialData, draw.Properties);
    item.TextureData = r.TextureOf(draw.MaterialData ? draw.MaterialData->MainTexture.get() : nullptr);
    // Distance of the mesh's bounding-box centre.
    Vector3 low = draw.MeshData->Vertices.front(), high = low;
    for (const Vector3& v : draw.MeshData->Vertices) {
        low = glm::min(low, v);
        high = glm::max(high, v);
    }
    // The box is measured in the mesh's own space and only its centre is transformed, which is
    // enough for sorting.
    const Vector3 centre = MultiplyPoint(draw.Model, (low + high) * 0.5f);
    const Vector3 offset = centre - r.Camera.Position;
    // The squared distance orders items just like the distance itself and saves the root. Without
    // a material the item sorts in queue 2000.
    const SortKey key{draw.MaterialData ? draw.MaterialData->RenderQueue : 2000, draw.SortingOrder,
                      glm::dot(offset, offset), static_cast<std::uint32_t>(r.Items.size())};
    // An item without a material is handled as transparent, since its tint may carry alpha.
    const bool opaque = draw.MaterialData && draw.MaterialData->Blend == BlendMode::Opaque;
    (opaque ? r.OpaqueKeys : r.TransparentKeys).push_back(key);
    r.Items.push_back(item);
    ++r.Stats.Quads;
}

// Builds a flat quad that turns its face to the camera. It is made at once, in world space, and
// kept in LineVertices until the camera's items are sorted.
void GlRenderer::DrawLine(const LineDraw& draw) {
    Impl& r = *impl_;
    if (!r.InCamera) return;
    const Vector3 along = draw.To - draw.From;
    const Vector3 middle = (draw.From + draw.To) * 0.5f;
    // The cross product is perpendicular to both the line and the view towards its middle, which
    // is the direction in which the line gets its width.
    Vector3 side = glm::cross(along, r.Camera.Position - middle);
    const float length = glm::length(side);
    if (length < 1e-8f) return;  // seen end-on or of no length
    side /= length;
    Params p = r.Resolve(draw.MaterialData, nullptr);
    const Color tint = p.Tint;
    // Half of the width goes to each side: a StartWidth of 0.2 moves the two corners 0.1 away from
    // the start point.
    const Vector3 a0 = draw.From - side * (draw.StartWidth * 0.5f), a1 = draw.From + side * (draw.StartWidth * 0.5f);
    const Vector3 b0 = draw.To - side * (draw.EndWidth * 0.5f), b1 = draw.To + side * (draw.EndWidth * 0.5f);
    // u runs along the line, v across it.
    const std::array<Vector3, 4> corners{a0, b0, b1, a1};
    const std::array<Vector2, 4> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const std::array<Color, 4> colors{draw.StartColor, draw.EndColor, draw.EndColor, draw.StartColor};
    Item item;
    item.P = p;
    item.TextureData = r.TextureOf(draw.MaterialData ? draw.MaterialData->MainTexture.get() : nullptr);
    item.LineVertex = static_cast<std::uint32_t>(r.LineVertices.size());
    const bool opaque = draw.MaterialData && draw.MaterialData->Blend == BlendMode::Opaque;
    for (std::size_t i = 0; i < 4; ++i) {
        const Color c = colors[i] * tint;
        r.LineVertices.push_back({corners[i].x, corners[i].y, corners[i].z, uvs[i].x, uvs[i].y, uvs[i].x, uvs[i].y, c.r,
                                  c.g, c.b, c.a, p.Clip, p.Scroll, 0, static_cast<float>(p.Flags | (opaque ? OpaqueOut : 0)),
                                  p.Fade[0], p.Fade[1], p.Fade[2], p.Fade[3]});
    }
    const Vector3 offset = middle - r.Camera.Position;
    // A line without a material sorts in queue 3000, after meshes without one; its sorting order
    // is 0 in any case.
    const SortKey key{draw.MaterialData ? draw.MaterialData->RenderQueue : 3000, 0, glm::dot(offset, offset),
                      static_cast<std::uint32_t>(r.Items.size())};
    (opaque ? r.OpaqueKeys : r.TransparentKeys).push_back(key);
    r.Items.push_back(item);
    ++r.Stats.Quads;
}

void GlRenderer::BeginOverlay() {
    Impl& r = *impl_;
    r.FinishCamera();
    // A second call in the same stretch of overlay changes nothing, so DrawUi and DrawText can
    // start it on demand.
    if (r.InOverlay) return;
    r.InOverlay = true;
    Pass pass;
    pass.Overlay = true;
    // Taken after FinishCamera, which may still have added batches. Overlay draws are batched at
    // once, so the start has to be right from here on.
    pass.FirstBatch = r.Batches.size();
    r.Passes.push_back(pass);
}

void GlRenderer::DrawUi(const UiDraw& draw) {
    Impl& r = *impl_;
    if (!r.InOverlay) BeginOverlay();
    // A clip without an area hides the whole draw, so no batch is opened for it.
    if (draw.Clip && (draw.Clip->Width <= 0 || draw.Clip->Height <= 0)) return;
    Params p = r.Resolve(draw.MaterialData, draw.Properties);
    p.Tint *= draw.Tint;
    // The overlay is blended throughout, so even an opaque material keeps its texture's
    // transparent parts and the draw's alpha.
    p.Flags &= ~OpaqueOut;
    // The draw's own texture goes first, then the material's; with neither, TextureOf supplies
    // white.
    const Texture* texture = draw.TextureData;
    if (!texture && draw.MaterialData) texture = draw.MaterialData->MainTexture.get();
    int slot = 0;
    r.BatchFor(r.TextureOf(texture), false, draw.Clip, slot);
    const Rect& q = draw.ScreenRect;
    const Rect& uv = draw.Uv;
    r.PushQuad({Vector3(q.X, q.Y, 0), Vector3(q.X + q.Width, q.Y, 0), Vector3(q.X + q.Width, q.Y + q.Height, 0),
                Vector3(q.X, q.Y + q.Height, 0)},
               {Vector2(uv.X, uv.Y), Vector2(uv.X + uv.Width, uv.Y), Vector2(uv.X + uv.Width, uv.Y + uv.Height),
                Vector2(uv.X, uv.Y + uv.Height)},
               p, slot);
    ++r.Stats.Quads;
}

void GlRenderer::DrawText(const TextDraw& draw) {
    Impl& r = *impl_;
    if (!r.InOverlay) BeginOverlay();
    // Invisible text returns before the layout, so it costs no glyphs in the atlas.
    if (draw.Text.empty() || draw.Tint.a <= 0) return;
    if (draw.Clip && (draw.Clip->Width <= 0 || draw.Clip->Height <= 0)) return;
    const CachedText& text = r.Texts.Get(draw);
    if (text.Quads.empty()) return;
    r.EnsureAtlasPages();  // a new page needs its texture before a batch can name it
    // Whole-pixel origins keep glyph texels aligned with the screen's pixels, so that linear
    // filtering does not smear them. The origin is the top left corner, and the layout counts y
    // downwards from it.
    const float originX = std::round(draw.ScreenRect.X);
    const float originY = std::round(draw.ScreenRect.Y + draw.ScreenRect.Height);
    Params p;
    for (const GlyphQuad& g : text.Quads) {
        // The alpha of the whole draw scales every part: an outline alpha of 0.5 under a draw
        // alpha of 0.5 gives 0.25, so text fades as one. Plain glyphs take the tint as it is.
        if (g.Outline) p.Tint = Color(Vector3(draw.OutlineColor), draw.OutlineColor.a * draw.Tint.a);
        else if (g.HasColor) p.Tint = Color(Vector3(g.SpanColor), g.SpanColor.a * draw.Tint.a);
        else p.Tint = draw.Tint;
        int slot = 0;
        r.BatchFor(r.AtlasPages[static_cast<std::size_t>(g.Page)].get(), false, draw.Clip, slot);
        const float x0 = originX + g.X0, x1 = originX + g.X1;
        const float top = originY - g.Y0, bottom = originY - g.Y1;
        // Atlas pages are stored top row first, unlike the other textures, so the lower corners
        // take V1 and the upper ones V0.
        r.PushQuad({Vector3(x0, bottom, 0), Vector3(x1, bottom, 0), Vector3(x1, top, 0), Vector3(x0, top, 0)},
                   {Vector2(g.U0, g.V1), Vector2(g.U1, g.V1), Vector2(g.U1, g.V0), Vector2(g.U0, g.V0)}, p, slot);
        ++r.Stats.Quads;
    }
}

Vector2 GlRenderer::MeasureText(const TextDraw& draw) { return impl_->Texts.Get(draw).Size; }

// Turns the laid-out pixel size back into the caller's units. With FontSize 30 and Scale 1.5 the
// full size is 45 pixels; a layout shrunk to 36 gives 24.
float GlRenderer::FittedFontSize(const TextDraw& draw) {
    if (!draw.ShrinkToFit || draw.Scale <= 0) return draw.FontSize;
    const int pixels = impl_->Texts.Get(draw).PixelSize;
    // Unshrunk: the size asked for, not its rounding to whole pixels.
    if (pixels >= std::max(1, static_cast<int>(std::lround(draw.FontSize * draw.Scale)))) return draw.FontSize;
    return static_cast<float>(pixels) / draw.Scale;
}

// Ends the recording and draws it. The atlas goes up after the last text was laid out and before
// the batches that use it are drawn.
void GlRenderer::EndFrame() {
    Impl& r = *impl_;
    r.FinishCamera();
    r.InOverlay = false;
    const double recorded = ThreadCpuSeconds();
    // A frame without an area, such as that of a minimised window, draws nothing, and the previous
    // picture stays available.
    if (r.Frame.Width > 0 && r.Frame.Height > 0) {
        r.EnsureFrame(r.Frame.Width, r.Frame.Height);
        r.UploadAtlas();
        r.Draw();
    }
    r.Texts.EndFrame(r.Frame.FrameCount);
    const double done = ThreadCpuSeconds();
    r.Stats.TextureUploads = r.Uploads;
    // Counting restarts here and not in BeginFrame, so uploads between two frames belong to the
    // later one.
    r.Uploads = 0;
    r.Stats.CpuSeconds = done - r.FrameStart;
    r.LastStats = r.Stats;
    // Recording covers everything since BeginFrame, batching included; the rest is frame set-up,
    // uploads and draw calls.
    r.LastTimings.RecordSeconds = recorded - r.FrameStart;
    r.LastTimings.DriverSeconds = done - recorded;
}

// A copy taken at EndFrame, so while a frame is being recorded these are still the numbers of the
// one before.
RenderStats GlRenderer::LastFrameStats() const { return impl_->LastStats; }

GlFrameTimings GlRenderer::LastFrameTimings() const { return impl_->LastTimings; }

std::shared_ptr<Texture> GlRenderer::CreateTexture(const Image& image, std::string name) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
    if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() != rowBytes * static_cast<std::size_t>(image.Height))
        throw std::invalid_argument("CreateTexture: the image has no pixels");
    // Premultiplied (filtering then never darkens transparent edges) and bottom row first, so
    // that v = 0 is the bottom of the picture.
    std::vector<std::uint8_t> pixels(image.Pixels.size());
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* from = image.Pixels.data() + rowBytes * static_cast<std::size_t>(image.Height - 1 - y);
        std::uint8_t* to = pixels.data() + rowBytes * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            // Adding 127 rounds the division to the nearest value: 200 at alpha 128 becomes 25727
            // / 255 = 100. At alpha 255 the colour is unchanged, at 0 it is black.
            const unsigned a = from[x + 3];
            to[x] = static_cast<std::uint8_t>((from[x] * a + 127) / 255);
            to[x + 1] = static_cast<std::uint8_t>((from[x + 1] * a + 127) / 255);
            to[x + 2] = static_cast<std::uint8_t>((from[x + 2] * a + 127) / 255);
            to[x + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return impl_->MakeTexture(image.Width, image.Height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data(),
                              std::move(name), true);
}

// The contents are undefined until UpdateTexture fills them. No mipmaps are made, so an update
// needs to send just the one level.
std::shared_ptr<Texture> GlRenderer::CreateDynamicTexture(int width, int height, std::string name) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("CreateDynamicTexture: empty size");
    return impl_->MakeTexture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, std::move(name), false);
}

// The image has to match the texture's size exactly, since the storage is kept and merely
// overwritten; anything else throws before GL is touched.
void GlRenderer::UpdateTexture(Texture& texture, const Image& image) {
    Impl& r = *impl_;
    const auto* gl = dynamic_cast<const GlTexture*>(&texture);
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
    if (!gl || image.Width != texture.Width() || image.Height != texture.Height() ||
        image.Pixels.size() != rowBytes * static_cast<std::size_t>(image.Height))
        throw std::invalid_argument("UpdateTexture: the image does not match the texture \"" + texture.Name() + "\"");
    // Bottom row first, as CreateTexture stores them; a plain copy, the alpha is already premultiplied.
    r.FlipScratch.resize(image.Pixels.size());
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(r.FlipScratch.data() + rowBytes * static_cast<std::size_t>(y),
                    image.Pixels.data() + rowBytes * static_cast<std::size_t>(image.Height - 1 - y), rowBytes);
    glBindTexture(GL_TEXTURE_2D, gl->Id());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.Width, image.Height, GL_RGBA, GL_UNSIGNED_BYTE, r.FlipScratch.data());
    ++r.Uploads;
}

// Made like a dynamic texture. CaptureScreen can fill it, through the framebuffer that GlTexture
// makes when first asked.
std::shared_ptr<Texture> GlRenderer::CreateRenderTexture(int width, int height, std::string name) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("CreateRenderTexture: empty size");
    return impl_->MakeTexture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, std::move(name), false);
}

// Copies the last drawn frame, scaled to the target's size. Without a finished frame the target
// keeps what it holds.
void GlRenderer::CaptureScreen(Texture& target) {
    Impl& r = *impl_;
    const auto* gl = dynamic_cast<const GlTexture*>(&target);
    if (!gl || !r.HasFrame) return;
    // Fetched before the bindings below, because making the framebuffer changes both of them.
    const GLuint into = gl->Framebuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.FrameFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
    glBlitFramebuffer(0, 0, r.FrameWidth, r.FrameHeight, 0, 0, gl->Width(), gl->Height(), GL_COLOR_BUFFER_BIT,
                      gl->Width() == r.FrameWidth && gl->Height() == r.FrameHeight ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Each step halves the size, then blurs across and down, so more steps spread the blur further at
// little cost: 1920 × 1080 after two steps is 480 × 270. With 0 steps it blurs once at full size.
// The result is a new texture and the source is left alone.
std::shared_ptr<Texture> GlRenderer::BlurTexture(const Texture& source, int steps, float radius) {
    Impl& r = *impl_;
    const auto* gl = dynamic_cast<const GlTexture*>(&source);
    if (!gl) return IRenderer::BlurTexture(source, steps, radius);
    // Gaussian weights for the radius (σ = radius / 2), normalised over the taps.
    const int taps = std::clamp(static_cast<int>(std::ceil(radius)) + 1, 1, 16);
    std::array<float, 16> weights{};
    // The lower bound keeps the division below finite for a radius of 0.
    const float sigma = std::max(radius * 0.5f, 0.5f);
    float sum = 0;
    for (int i = 0; i < taps; ++i) {
        weights[static_cast<std::size_t>(i)] = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
        // The shader uses every weight but the first on both sides, so those count twice in the
        // sum.
        sum += i == 0 ? weights[0] : 2 * weights[static_cast<std::size_t>(i)];
    }
    for (float& w : weights) w /= sum;
    const float one = 1;

    glUseProgram(r.BlurProgram);
    glUniform1i(r.BlurSource, 0);
    glBindVertexArray(r.EmptyVao);
    // The passes have to overwrite their targets; with blending on, the undefined contents of the
    // new textures would show through.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    std::shared_ptr<GlTexture> current;
    GLuint from = gl->Id();
    int width = gl->Width(), height = gl->Height();
    for (int step = 0; step < std::max(1, steps); ++step) {
        if (steps > 0) {
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        }
        // Half floats keep the small weighted parts that 8 bits would round away over repeated
        // passes.
        auto half = r.MakeTexture(width, height, GL_RGBA16F, GL_RGBA, GL_FLOAT, nullptr, source.Name() + " (blurred)", false);
        auto across = r.MakeTexture(width, height, GL_RGBA16F, GL_RGBA, GL_FLOAT, nullptr, "Blur", false);
        r.BlurPass(from, *half, Vector2(0), 1, &one);  // bilinear: a 2 × 2 box down
        r.BlurPass(half->Id(), *across, Vector2(1.0f / static_cast<float>(width), 0), taps, weights.data());
        // Overwrites the reduced picture, which the pass before has already read, so two textures
        // are enough for each step.
        r.BlurPass(across->Id(), *half, Vector2(0, 1.0f / static_cast<float>(height)), taps, weights.data());
        // The previous step's texture is let go here. Its name is merely queued for deletion, and
        // it has already been read.
        current = std::move(half);
        from = current->Id();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_BLEND);
    glBindVertexArray(0);
    return current;
}

void GlRenderer::WarmUpShaders() {
    Impl& r = *impl_;
    // Drivers finish compiling a program for the state it is drawn in on its first draw. Each
    // program draws once in each state a frame draws it in, into a scratch pixel nobody sees.
    const std::shared_ptr<GlTexture> target =
        r.MakeTexture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, "Shader warm-up", false);
    glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
    glViewport(0, 0, 1, 1);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);

    // One triangle over the whole target in the frame's vertex layout.
    std::array<Vertex, 3> triangle{};
    // The triangle reaches beyond the clip square on two sides, so it covers the target's single
    // pixel completely.
    const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
    for (std::size_t i = 0; i < triangle.size(); ++i) {
        Vertex& v = triangle[i];
        v.Px = corners[i][0];
        v.Py = corners[i][1];
        v.R = v.G = v.B = v.A = 1;
        // The local position is 0, so a clip of 1 keeps the pixel from being discarded and the
        // whole shader runs.
        v.Clip = 1;
    }
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle.data(), GL_STATIC_DRAW);
    SetVertexLayout();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.White->Id());
    const Matrix4x4 identity(1);
    for (const Impl::DrawProgram* program : {&r.Scene, &r.Overlay}) {
        glUseProgram(program->Id);
        glUniformMatrix4fv(program->ViewProjection, 1, GL_FALSE, &identity[0][0]);
        // Opaque batches draw without blending, transparent and overlay ones with it.
        for (const bool blend : {false, true}) {
            if (blend) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    glBindVertexArray(r.EmptyVao);
    glUseProgram(r.BlurProgram);
    glDisable(GL_BLEND);
    const float one = 1;
    glUniform1i(r.BlurSource, 0);
    glUniform2f(r.BlurStep, 0, 0);
    glUniform1i(r.BlurTaps, 1);
    glUniform1fv(r.BlurWeights, 1, &one);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Waits until the GPU is done, so that the cost falls here and not in the first visible frame.
    glFinish();

    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_BLEND);
}

// Copies the last frame into the window's framebuffer, stretched when the sizes differ. It does
// not swap the buffers; that remains for the caller.
void GlRenderer::Present(int width, int height) {
    Impl& r = *impl_;
    if (!r.HasFrame || width <= 0 || height <= 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.FrameFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, r.FrameWidth, r.FrameHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      width == r.FrameWidth && height == r.FrameHeight ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

namespace {
// Reads from whichever framebuffer is bound for reading. GL delivers the bottom row first, so the
// rows are turned round to give an Image its top row first.
Image ReadBound(int width, int height) {
    Image image;
    image.Width = width;
    image.Height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    image.Pixels.resize(rows.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(image.Pixels.data() + rowBytes * static_cast<std::size_t>(y),
                    rows.data() + rowBytes * static_cast<std::size_t>(height - 1 - y), rowBytes);
    return image;
}
}  // namespace

Image GlRenderer::ReadFrame() const {
    const Impl& r = *impl_;
    if (!r.HasFrame) return {};
    // The resolved frame is read, since glReadPixels cannot read from a multisampled framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.FrameFramebuffer);
    Image image = ReadBound(r.FrameWidth, r.FrameHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

// Gives the stored values, so colours come back premultiplied by alpha. A texture of another kind
// yields an empty image.
Image GlRenderer::ReadTexture(const Texture& texture) const {
    const auto* gl = dynamic_cast<const GlTexture*>(&texture);
    if (!gl) return {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->Framebuffer());
    Image image = ReadBound(gl->Width(), gl->Height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

}  // namespace TOVAMI::Engine::Sdl
