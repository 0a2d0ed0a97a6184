#pragma once
// A renderer that draws nothing and records what it was asked to draw, frame by frame, so tests
// can assert on it and runs can be compared line by line.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Render.h"

namespace TOVAMI::Engine::Headless {

struct DrawRecord {
    enum class Kind : std::uint8_t { Mesh, Line, Ui };
    Kind Type = Kind::Mesh;
    std::string Tag;           // the node's name
    std::string MaterialName;  // empty without a material
    int Camera = -1;           // index of the camera in this frame; −1 for overlay draws
    Vector3 Position{0};       // mesh: the model matrix's translation; line: its start
    Vector3 End{0};            // line: its end
    Rect ScreenRect;           // UI
    Color Tint{1, 1, 1, 1};    // "_Color" of the draw's block, else the material's colour, else white
    std::optional<float> Clip; // "_Clip" of the draw's block
};

class RecordingRenderer final : public IRenderer {
public:
    void BeginFrame(const FrameInfo& frame) override;
    void SetCamera(const CameraView& camera) override;
    void DrawMesh(const MeshDraw& draw) override;
    void DrawLine(const LineDraw& draw) override;
    void BeginOverlay() override;
    void DrawUi(const UiDraw& draw) override;
    void EndFrame() override;
    std::shared_ptr<Texture> CreateTexture(const Image& image, std::string name) override;
    std::shared_ptr<Texture> CreateDynamicTexture(int width, int height, std::string name) override;
    // Counts the update; the pixels are not kept.
    void UpdateTexture(Texture& texture, const Image& image) override;
    // Texts are measured with the UI's monospace stand-in for a font (UI::MonospaceMeasure).
    Vector2 MeasureText(const TextDraw& draw) override;
    float FittedFontSize(const TextDraw& draw) override;

    // The draws of the last complete frame, in submission order.
    std::span<const DrawRecord> LastFrame() const { return {last_.data(), lastCount_}; }
    const std::vector<CameraView>& LastCameras() const { return lastCameras_; }
    long long FramesRendered() const { return frames_; }
    int TexturesCreated() const { return textures_; }
    int TextureUpdates() const { return updates_; }
    // The last frame as text, one draw per line with fixed precision (stable across runs).
    std::string Describe() const;

private:
    // The next record of this frame. Records are reused from frame to frame (their strings keep
    // their capacity), so a steady scene records without allocating.
    DrawRecord& NextRecord();

    std::vector<DrawRecord> current_, last_;
    std::size_t count_ = 0, lastCount_ = 0;  // records in use in current_ and last_
    std::vector<CameraView> cameras_, lastCameras_;
    FrameInfo frame_;
    int camera_ = -1;
    long long frames_ = 0;
    int textures_ = 0;
    int updates_ = 0;
};

}  // namespace TOVAMI::Engine::Headless
