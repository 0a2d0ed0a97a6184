#pragma once
// Rendering interface: what a backend draws. The OpenGL backend draws these; the headless one
// records them. Scene components (Renderers.h) and the UI toolkit submit draws in the render phase.
//
// Index: shader properties · property blocks · images and textures · meshes and materials ·
// draw records · text · render statistics · IRenderer · IImageDecoder.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace TOVAMI::Engine {

// ---- shader properties ---------------------------------------------------------------------

// Property names interned to small ids, so per-frame writes compare ints.
class ShaderProperty {
public:
    static constexpr int Color = 0;    // "_Color"
    static constexpr int Clip = 1;     // "_Clip"
    static constexpr int MainTex = 2;  // "_MainTex"

    // The id of `name`, the same for the whole run.
    static int ToId(std::string_view name);
    static std::string Name(int id);
};

// ---- property blocks -----------------------------------------------------------------------

// Per-instance material values (colour, clip, named floats) drawn with a shared material.
class MaterialPropertyBlock {
public:
    struct Entry {
        int Id;
        Vector4 Value;  // a float is stored in x
        bool IsFloat;
    };

    void SetFloat(int id, float value);
    void SetColor(int id, const Color& color);
    void SetVector(int id, const Vector4& value) { SetColor(id, value); }
    std::optional<float> GetFloat(int id) const;
    std::optional<Color> GetColor(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    // In the order the ids were first set.
    std::span<const Entry> Entries() const { return entries_; }

private:
    const Entry* Find(int id) const;
    std::vector<Entry> entries_;
};

// ---- images and textures -------------------------------------------------------------------

// Decoded pixels: RGBA, 8 bits per channel, rows from the top.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// A texture created by the renderer; backends derive from it to hold their handle.
class Texture {
public:
    Texture(int width, int height, std::string name) : width_(width), height_(height), name_(std::move(name)) {}
    virtual ~Texture() = default;
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Name() const { return name_; }

private:
    int width_;
    int height_;
    std::string name_;
};

// ---- meshes and materials ------------------------------------------------------------------

struct Mesh {
    std::string Name;
    std::vector<Vector3> Vertices;
    std::vector<Vector2> Uvs;        // empty or one per vertex
    std::vector<Color> Colors;       // empty or one per vertex
    std::vector<std::uint32_t> Indices;  // triangles
    std::uint64_t Version = 0;       // bump after changing the data so backends upload again

    // A quad in the XY plane facing −Z (towards the camera), `width` × `height`, with `pivot`
    // (0 … 1 on each axis) at the local origin.
    static std::shared_ptr<Mesh> Quad(float width = 1, float height = 1, Vector2 pivot = {0.5f, 0.5f});
};

enum class BlendMode : std::uint8_t { Opaque, Alpha, Additive };

struct Material {
    std::string Name;
    std::string Shader = "Unlit";
    std::shared_ptr<const Texture> MainTexture;
    Color BaseColor{1, 1, 1, 1};
    BlendMode Blend = BlendMode::Alpha;
    int RenderQueue = 3000;  // lower draws first
    MaterialPropertyBlock Properties;  // the material's own values; a draw's block overrides them

    // Whether the material takes `propertyId`: an input of its shader (Shaders::HasProperty) or a
    // value of its own block (materials of other shaders list their inputs there).
    bool HasProperty(int propertyId) const;
};

// Shaders every backend knows (Material::Shader). Values come from the draw's property block,
// then the material's own block; "_Color" multiplies the texture and the vertex colours.
namespace Shaders {
inline constexpr std::string_view Unlit = "Unlit";              // texture × colour
inline constexpr std::string_view UnlitClip = "Unlit/Clip";     // keeps the part with v ≤ "_Clip" (0 … 1)
inline constexpr std::string_view UnlitScroll = "Unlit/Scroll"; // texture repeated and moved along v by "_YAdded"
// Alpha fades to 0 towards each edge over "_AlphaLX", "_AlphaRX", "_AlphaTY", "_AlphaBY" (fractions
// of the width or height; 0: no fade at that edge). For 2D draws.
inline constexpr std::string_view EdgeFade = "UI/EdgeFade";

// Whether `shader`, one of the above, reads `propertyId`. Every one reads "_Color" and "_MainTex".
bool HasProperty(std::string_view shader, int propertyId);
}  // namespace Shaders

// ---- draw records --------------------------------------------------------------------------

struct FrameInfo {
    int Width = 0;
    int Height = 0;
    long long FrameCount = 0;
};

struct CameraView {
    Matrix4x4 View{1};
    Matrix4x4 Projection{1};
    Vector3 Position{0};
    Rect Viewport;  // pixels, origin bottom-left
    Color Background{0, 0, 0, 1};
    bool ClearColor = true;
};

struct MeshDraw {
    const Mesh* MeshData = nullptr;
    const Material* MaterialData = nullptr;
    const MaterialPropertyBlock* Properties = nullptr;  // may be null
    Matrix4x4 Model{1};
    int SortingOrder = 0;
    std::string_view Tag;  // the node's name, for recordings and debugging
};

struct LineDraw {
    Vector3 From{0};
    Vector3 To{0};  // world space
    float StartWidth = 0.1f;
    float EndWidth = 0.1f;
    Color StartColor{1, 1, 1, 1};
    Color EndColor{1, 1, 1, 1};
    const Material* MaterialData = nullptr;
    std::string_view Tag;
};

// A 2D draw in screen pixels (origin bottom-left), after all cameras.
struct UiDraw {
    Rect ScreenRect;
    const Texture* TextureData = nullptr;  // null: a plain colour
    Rect Uv{0, 0, 1, 1};
    Color Tint{1, 1, 1, 1};
    const Material* MaterialData = nullptr;
    const MaterialPropertyBlock* Properties = nullptr;
    std::optional<Rect> Clip;  // scissor rectangle, pixels
    std::string_view Tag;
};

// ---- text ----------------------------------------------------------------------------------

enum class TextAnchor : std::uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A block of text laid out by the backend inside ScreenRect (2D, after all cameras). Sizes are in
// layout units (the UI's reference pixels); Scale turns them into screen pixels.
struct TextDraw {
    std::string_view Text;  // UTF-8; with RichText, <color=#RRGGBB[AA]> and <size=N> spans
    Rect ScreenRect;        // pixels, origin bottom-left
    float Scale = 1;        // screen pixels per layout unit
    float FontSize = 32;
    Color Tint{1, 1, 1, 1};  // untagged text; its alpha also fades tagged spans
    TextAnchor Alignment = TextAnchor::UpperLeft;
    bool Wrap = true;        // breaks lines at the rectangle's width
    bool RichText = true;
    bool ShrinkToFit = false;  // lowers the size, down to MinFontSize, until the text fits the rectangle
    float MinFontSize = 1;
    float LetterSpacing = 0;   // extra advance after every character
    float LineSpacing = 1;     // factor on the font's line height
    float OutlineWidth = 0;    // 0: no outline
    Color OutlineColor{0, 0, 0, 1};
    std::string_view Font;      // a font family or file; empty: the default font
    std::string_view Language;  // "zh-Hans", "zh-Hant", "ja", "en": picks the CJK glyph forms
    std::optional<Rect> Clip;   // scissor rectangle, pixels
    std::string_view Tag;
};

// ---- render statistics ---------------------------------------------------------------------

struct RenderStats {
    int DrawCalls = 0;       // draw commands sent to the GPU
    int Batches3D = 0;       // of which in camera passes
    int Quads = 0;           // meshes, lines, images and glyphs submitted
    int TextureUploads = 0;  // texture (re)uploads, glyph atlases included
    double CpuSeconds = 0;   // CPU time of the drawing thread from BeginFrame to the end of EndFrame
};

// ---- IRenderer -----------------------------------------------------------------------------

class IRenderer {
public:
    virtual ~IRenderer() = default;

    // Frame structure: BeginFrame, then per camera SetCamera and its meshes and lines, then
    // BeginOverlay and the 2D draws, then EndFrame.
    virtual void BeginFrame(const FrameInfo& frame) = 0;
    virtual void SetCamera(const CameraView& camera) = 0;
    virtual void DrawMesh(const MeshDraw& draw) = 0;
    virtual void DrawLine(const LineDraw& draw) = 0;
    virtual void BeginOverlay() = 0;
    virtual void DrawUi(const UiDraw& draw) = 0;
    virtual void EndFrame() = 0;

    // Uploads decoded pixels.
    virtual std::shared_ptr<Texture> CreateTexture(const Image& image, std::string name) = 0;
    // A texture whose pixels are replaced often (video frames), without mipmaps; what it shows
    // before the first UpdateTexture is undefined.
    virtual std::shared_ptr<Texture> CreateDynamicTexture(int width, int height, std::string name) {
        return std::make_shared<Texture>(width, height, std::move(name));
    }
    // Replaces every pixel of a dynamic texture with `image` of the texture's size, rows from the
    // top, alpha premultiplied (opaque pictures, such as video frames, need nothing). Throws
    // std::invalid_argument on a size mismatch.
    virtual void UpdateTexture(Texture& /*texture*/, const Image& /*image*/) {}

    // Text in the 2D pass; MeasureText gives the size the text takes (in pixels) when laid out
    // with the draw's settings, wrapping at ScreenRect's width when Wrap is on.
    virtual void DrawText(const TextDraw& /*draw*/) {}
    virtual Vector2 MeasureText(const TextDraw& /*draw*/) { return Vector2(0); }
    // The font size (layout units) the draw's text is laid out at: FontSize, or with ShrinkToFit
    // the size it shrinks to in ScreenRect.
    virtual float FittedFontSize(const TextDraw& draw) { return draw.FontSize; }

    // Compiles and prepares every built-in shader, so that the first frame that uses one does not
    // wait for the driver; draws nothing visible. Call between frames, not inside BeginFrame …
    // EndFrame. Backends without shaders do nothing.
    virtual void WarmUpShaders() {}

    // Figures of the last finished frame.
    virtual RenderStats LastFrameStats() const { return {}; }

    // A texture that can be drawn into (captures, blurs).
    virtual std::shared_ptr<Texture> CreateRenderTexture(int width, int height, std::string name) {
        return std::make_shared<Texture>(width, height, std::move(name));
    }
    // Copies the last finished frame into `target` (a render texture), scaled to its size.
    virtual void CaptureScreen(Texture& /*target*/) {}
    // A blurred copy of `source`: `steps` times half the size and a blur of `radius` pixels.
    virtual std::shared_ptr<Texture> BlurTexture(const Texture& source, int steps, float /*radius*/) {
        const int shift = steps > 0 ? steps : 0;
        return std::make_shared<Texture>(std::max(1, source.Width() >> shift), std::max(1, source.Height() >> shift),
                                         source.Name() + " (blurred)");
    }
};

// ---- IImageDecoder -------------------------------------------------------------------------

class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    // Decodes an encoded image (PNG, JPEG, …); none when the bytes are not an image it reads.
    virtual std::optional<Image> Decode(std::span<const std::uint8_t> bytes) const = 0;
};

}  // namespace TOVAMI::Engine
