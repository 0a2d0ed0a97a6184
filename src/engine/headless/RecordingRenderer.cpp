/*
 * Turns each draw call into a DrawRecord and keeps the finished frame for inspection. Draws
 * between BeginFrame and EndFrame fill current_ through NextRecord, and EndFrame swaps that buffer
 * with last_, which LastFrame and Describe read. Both buffers keep their records as a pool, so the
 * counts, not the vector sizes, say how many are valid. Textures are plain objects with a size and
 * a name, and creating or updating them only moves counters.
 */
#include "engine/headless/RecordingRenderer.h"

#include <cstdio>
#include <stdexcept>

#include "engine/ui/Text.h"

namespace TOVAMI::Engine::Headless {

namespace {
Color TintOf(const Material* material, const MaterialPropertyBlock* block) {
    if (block)
        if (auto c = block->GetColor(ShaderProperty::Color)) return *c;
    if (material) {
        // A colour set among the material's properties wins over its BaseColor.
        if (auto c = material->Properties.GetColor(ShaderProperty::Color)) return *c;
        return material->BaseColor;
    }
    return Colors::White;
}

// Only the draw's own block is asked; a clip value set on the material is not recorded.
std::optional<float> ClipOf(const MaterialPropertyBlock* block) {
    if (block) return block->GetFloat(ShaderProperty::Clip);
    return std::nullopt;
}

// The text is cut at 255 characters, so a draw with a very long tag gives a shortened line.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}
constexpr std::size_t RecordNameCapacity = 48;

}  // namespace

void RecordingRenderer::BeginFrame(const FrameInfo& frame) {
    frame_ = frame;
    // Only the count is reset. Clearing current_ would destroy the pooled records and the string
    // capacity they hold.
    count_ = 0;
    cameras_.clear();
    camera_ = -1;
}

void RecordingRenderer::SetCamera(const CameraView& camera) {
    cameras_.push_back(camera);
    // Draws that follow refer to this camera by its index, until another SetCamera or BeginOverlay
    // changes it.
    camera_ = static_cast<int>(cameras_.size()) - 1;
}

void RecordingRenderer::DrawMesh(const MeshDraw& draw) {
    DrawRecord& record = NextRecord();
    record.Type = DrawRecord::Kind::Mesh;
    record.Tag.assign(draw.Tag);
    if (draw.MaterialData) record.MaterialName.assign(draw.MaterialData->Name);
    record.Camera = camera_;
    record.Position = Vector3(draw.Model[3]);
    record.Tint = TintOf(draw.MaterialData, draw.Properties);
    record.Clip = ClipOf(draw.Properties);
}

void RecordingRenderer::DrawLine(const LineDraw& draw) {
    DrawRecord& record = NextRecord();
    record.Type = DrawRecord::Kind::Line;
    record.Tag.assign(draw.Tag);
    if (draw.MaterialData) record.MaterialName.assign(draw.MaterialData->Name);
    record.Camera = camera_;
    record.Position = draw.From;
    record.End = draw.To;
    // A line is recorded with its start colour only, and its Clip stays empty from the reset in
    // NextRecord.
    record.Tint = draw.StartColor;
}

void RecordingRenderer::BeginOverlay() { camera_ = -1; }

void RecordingRenderer::DrawUi(const UiDraw& draw) {
    // Camera is not set here: the reset record already holds −1, whatever camera_ is.
    DrawRecord& record = NextRecord();
    record.Type = DrawRecord::Kind::Ui;
    record.Tag.assign(draw.Tag);
    if (draw.MaterialData) record.MaterialName.assign(draw.MaterialData->Name);
    record.ScreenRect = draw.ScreenRect;
    record.Tint = draw.Tint;
    record.Clip = ClipOf(draw.Properties);
}

// The reference is good only until the next call, since growing current_ can move the records.
DrawRecord& RecordingRenderer::NextRecord() {
    if (count_ == current_.size()) {
        // Names land in whichever slot their draw gets: room for a long one from the start keeps
        // later frames from reallocating when the draw order shifts.
        DrawRecord& fresh = current_.emplace_back();
        fresh.Tag.reserve(RecordNameCapacity);
        fresh.MaterialName.reserve(RecordNameCapacity);
    }
    DrawRecord& record = current_[count_++];
    // The strings are taken out before the reset, then emptied and put back. Assigning a fresh
    // record over them would lose their capacity, while keeping the old record as it is would let
    // a previous draw's fields, such as Clip or End, show through.
    std::string tag = std::move(record.Tag), material = std::move(record.MaterialName);
    record = DrawRecord{};
    tag.clear();
    material.clear();
    record.Tag = std::move(tag);
    record.MaterialName = std::move(material);
    return record;
}

void RecordingRenderer::EndFrame() {
    // After the swap current_ holds the older frame, whose slots the next frame overwrites. A span
    // from LastFrame therefore keeps its contents while the following frame is drawn, but not
    // during the one after that. last_ can be longer than the frame, so its count has to travel
    // with it.
    last_.swap(current_);
    lastCount_ = count_;
    count_ = 0;
    lastCameras_.swap(cameras_);
    ++frames_;
}

Vector2 RecordingRenderer::MeasureText(const TextDraw& draw) { return UI::MonospaceMeasure(draw); }

float RecordingRenderer::FittedFontSize(const TextDraw& draw) { return UI::MonospaceFittedFontSize(draw); }

std::shared_ptr<Texture> RecordingRenderer::CreateTexture(const Image& image, std::string name) {
    ++textures_;
    return std::make_shared<Texture>(image.Width, image.Height, std::move(name));
}

std::shared_ptr<Texture> RecordingRenderer::CreateDynamicTexture(int width, int height, std::string name) {
    ++textures_;
    return std::make_shared<Texture>(width, height, std::move(name));
}

void RecordingRenderer::UpdateTexture(Texture& texture, const Image& image) {
    // Checked before counting, so a rejected image does not appear in TextureUpdates.
    if (image.Width != texture.Width() || image.Height != texture.Height())
        throw std::invalid_argument("UpdateTexture: the image does not match the texture \"" + texture.Name() + "\"");
    ++updates_;
}

std::string RecordingRenderer::Describe() const {
    std::string text;
    // Reads the finished frame, so a call between BeginFrame and EndFrame still describes the
    // previous one.
    for (const DrawRecord& r : LastFrame()) {
        switch (r.Type) {
            case DrawRecord::Kind::Mesh:
                text += Format("mesh %s cam %d at (%.3f, %.3f, %.3f) tint (%.3f, %.3f, %.3f, %.3f)", r.Tag.c_str(),
                               r.Camera, r.Position.x, r.Position.y, r.Position.z, r.Tint.r, r.Tint.g, r.Tint.b,
                               r.Tint.a);
                break;
            case DrawRecord::Kind::Line:
                text += Format("line %s cam %d (%.3f, %.3f, %.3f) - (%.3f, %.3f, %.3f)", r.Tag.c_str(), r.Camera,
                               r.Position.x, r.Position.y, r.Position.z, r.End.x, r.End.y, r.End.z);
                break;
            case DrawRecord::Kind::Ui:
                text += Format("ui %s rect (%.1f, %.1f, %.1f, %.1f) tint (%.3f, %.3f, %.3f, %.3f)", r.Tag.c_str(),
                               r.ScreenRect.X, r.ScreenRect.Y, r.ScreenRect.Width, r.ScreenRect.Height, r.Tint.r,
                               r.Tint.g, r.Tint.b, r.Tint.a);
                break;
        }
        // The suffix appears only when a clip value was recorded, which keeps a clip of 0 distinct
        // from none.
        if (r.Clip) text += Format(" clip %.3f", *r.Clip);
        text += '\n';
    }
    return text;
}

}  // namespace TOVAMI::Engine::Headless
