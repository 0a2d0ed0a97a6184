#pragma once
// The OpenGL 3.3 core renderer (through libepoxy) behind IRenderer.
//
// A frame is recorded first and drawn in EndFrame: every camera pass sorts its draws (opaque
// ones by queue and order, transparent ones back to front), transforms their vertices on the CPU
// into one vertex buffer for the whole frame and cuts it into batches; a batch changes only
// with the blend state, the scissor or when its 16 texture slots are used up, so thousands of
// notes of a handful of materials take a few draw calls. All built-in shaders are one program
// (the shader name only selects per-vertex parameters), and alpha and additive blending share
// one premultiplied blend state, so interleaved materials do not split batches.
//
// The frame is drawn into an off-screen framebuffer: Present copies it to the window, and
// screen captures and screenshots read it after the frame was presented.

#include <memory>
#include <string>

#include "engine/Render.h"

namespace TOVAMI::Engine::Sdl {

class FontLibrary;

// Where a frame's CPU time went: recording and building the vertex data here, and the OpenGL
// calls that draw it (with a software driver these include its vertex processing).
struct GlFrameTimings {
    double RecordSeconds = 0;
    double DriverSeconds = 0;
};

struct GlRendererOptions {
    // A font family or file used when a text names none (empty: Noto Sans CJK by language).
    std::string DefaultFont;
    // Multisampling of the frame: samples per pixel, 0 for none; −1: 4 on a GPU, none with a
    // software renderer.
    int Samples = -1;
};

class GlRenderer final : public IRenderer {
public:
    // Needs a current OpenGL 3.3 core context; throws std::runtime_error when the shaders do not
    // build. Textures it made must not outlive the context (they are released safely when they
    // outlive the renderer).
    explicit GlRenderer(GlRendererOptions options = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void BeginFrame(const FrameInfo& frame) override;
    void SetCamera(const CameraView& camera) override;
    void DrawMesh(const MeshDraw& draw) override;
    void DrawLine(const LineDraw& draw) override;
    void BeginOverlay() override;
    void DrawUi(const UiDraw& draw) override;
    void DrawText(const TextDraw& draw) override;
    Vector2 MeasureText(const TextDraw& draw) override;
    float FittedFontSize(const TextDraw& draw) override;
    // Draws with every program in every blend state a frame uses into a 1 × 1 scratch target,
    // then waits for the driver: its lazy compilation happens here rather than in a frame.
    void WarmUpShaders() override;
    void EndFrame() override;

    std::shared_ptr<Texture> CreateTexture(const Image& image, std::string name) override;
    std::shared_ptr<Texture> CreateDynamicTexture(int width, int height, std::string name) override;
    void UpdateTexture(Texture& texture, const Image& image) override;
    std::shared_ptr<Texture> CreateRenderTexture(int width, int height, std::string name) override;
    void CaptureScreen(Texture& target) override;
    std::shared_ptr<Texture> BlurTexture(const Texture& source, int steps, float radius) override;
    RenderStats LastFrameStats() const override;
    GlFrameTimings LastFrameTimings() const;

    // Copies the finished frame to the default framebuffer of `width` × `height` pixels (scaled
    // when the window changed size meanwhile); the host swaps the window afterwards.
    void Present(int width, int height);
    // The finished frame, rows from the top (empty before the first frame).
    Image ReadFrame() const;
    // A texture's pixels, rows from the top (render textures and images alike).
    Image ReadTexture(const Texture& texture) const;

    FontLibrary& Fonts();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace TOVAMI::Engine::Sdl
