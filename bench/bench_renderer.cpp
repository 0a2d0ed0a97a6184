// The OpenGL renderer on a play-sized scene: 24 tracks with appliques, 2,000 moving notes of the
// five kinds (per-instance colour, clipped hold bodies), 60 double-flick lines and 50 UI texts, one
// of them changing every frame. Figures per frame: draw calls (all, and in camera passes), the CPU
// time of the whole draw submission (BeginFrame to EndFrame, components' submissions included)
// and texture uploads. Needs a display: run it under xvfb-run.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/bench_renderer

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Renderers.h"
#include "engine/sdl/SdlHost.h"

namespace {

using namespace TOVAMI::Engine;
using namespace TOVAMI::Engine::Sdl;

// Tracks stand one unit apart and are centred on x = 0, so 24 of them run from -11.5 to 11.5.
// NoteField and BuildPlayScene both work out x from this count and must agree, or the notes leave
// their tracks.
constexpr int TrackCount = 24;
constexpr int NoteCount = 2000;
constexpr int LineCount = 60;
constexpr int TextCount = 50;
constexpr float TrackLength = 30;

// Moves every note down its track each frame, as the chart clock does.
class NoteField final : public Component {
public:
    // Entry i of Notes and of Renderers belongs to the same note, so BuildPlayScene pushes to both
    // in one step. The pointers are borrowed: the scene owns the nodes and components.
    std::vector<Node*> Notes;
    std::vector<MeshRenderer*> Renderers;
    // Line i joins notes 5i + 2 and 5i + 7, so Notes needs at least 5 * Lines.size() + 3 entries.
    // With 60 lines the highest index is 302, far below 2,000.
    std::vector<LineRenderer*> Lines;

protected:
    // Places every note from the game time alone, without adding up steps, so a slow frame causes
    // no drift. The lines come second because they read the positions that the first loop has just
    // set.
    void Update() override {
        const float t = App().GetTime().GameTime();
        for (std::size_t i = 0; i < Notes.size(); ++i) {
            // Notes start 0.37 apart, advance 6 units a second and wrap at the track's end, so the
            // number in view stays constant. At t = 0 note 100 is at 37 mod 30 = 7; a full run
            // takes 5 seconds.
            const float along = std::fmod(static_cast<float>(i) * 0.37f + t * 6.0f, TrackLength);
            const float x = static_cast<float>(static_cast<int>(i) % TrackCount) - (TrackCount - 1) * 0.5f;
            Notes[i]->SetLocalPosition(Vector3(x, 0.02f, along));
            // Alpha falls from 1 at the start of the track to 0.3 at its end. Each note gets its
            // own value every frame, which makes the renderer carry colour per instance instead of
            // per material.
            Renderers[i]->PropertyBlock().SetColor(ShaderProperty::Color, Color(1, 1, 1, 1 - along / TrackLength * 0.7f));
            // Index 3 of each five is the hold kind, the one note material built with the clip
            // shader. BuildPlayScene uses the same i % 5 test for mesh and material, so change
            // them together. The value swings between 0 and 1.
            if (i % 5 == 3) Renderers[i]->PropertyBlock().SetFloat(ShaderProperty::Clip, 0.5f + 0.5f * std::sin(t + static_cast<float>(i)));
        }
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const Vector3 a = Notes[i * 5 + 2]->Position(), b = Notes[i * 5 + 7]->Position();
            Lines[i]->SetPosition(0, a + Vector3(0, 0.05f, 0));
            // Takes only x from the second note. The two notes lie 1.85 apart along the track, so
            // using b.z as well would slant the line; this keeps it straight across the tracks.
            Lines[i]->SetPosition(1, Vector3(b.x, a.y + 0.05f, a.z));
        }
    }
};

// A UI text in screen pixels; the score line changes every frame.
class Label final : public Renderer {
public:
    Label(std::string text, Rect area, bool counting) : text_(std::move(text)), area_(area), counting_(counting) {}
    bool IsOverlay() const override { return true; }
    void Render(IRenderer& renderer) const override {
        // Frame 100 gives 1003700, so the string differs on every frame and its layout can't
        // simply be reused. It is stored in a mutable member because Render is const, and it stays
        // alive until this label's next Render.
        if (counting_) shown_ = "得分 " + std::to_string(1000000 + App().GetTime().FrameCount() * 37);
        TextDraw draw;
        draw.Text = counting_ ? shown_ : text_;
        draw.ScreenRect = area_;
        draw.FontSize = 28;
        draw.Alignment = TextAnchor::MiddleLeft;
        draw.Wrap = false;
        draw.OutlineWidth = counting_ ? 2.0f : 0.0f;
        renderer.DrawText(draw);
    }

private:
    std::string text_;
    Rect area_;
    bool counting_;
    mutable std::string shown_;
};

// Builds a 64 x 64 single-colour texture with soft borders and wraps it in a new material. Every
// call makes its own texture, so callers share the returned pointer among all renderers that
// should be able to batch together.
std::shared_ptr<Material> NoteMaterial(IRenderer& renderer, const std::string& name, Color tint, std::string_view shader,
                                       BlendMode blend) {
    Image image;
    image.Width = image.Height = 64;
    image.Pixels.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = image.Pixels.data() + (y * 64 + x) * 4;
            // Distance to the nearest border in units of 8 pixels, used as alpha once capped at 1.
            // A pixel 4 from the border gets 0.5 and is stored as 127; from 8 pixels inwards it is
            // opaque.
            const float edge = std::min({x, y, 63 - x, 63 - y}) / 8.0f;
            // Tint components must lie in 0 to 1, since a larger product would not fit the byte.
            // The tint's own alpha is not used; the border ramp alone sets the alpha.
            p[0] = static_cast<std::uint8_t>(tint.r * 255);
            p[1] = static_cast<std::uint8_t>(tint.g * 255);
            p[2] = static_cast<std::uint8_t>(tint.b * 255);
            p[3] = static_cast<std::uint8_t>(std::min(1.0f, edge) * 255);
        }
    auto material = std::make_shared<Material>();
    material->Name = name;
    material->Shader = std::string(shader);
    material->Blend = blend;
    material->MainTexture = renderer.CreateTexture(image, name);
    return material;
}

// Fills the scene and returns the note field through the reference. It needs the application's
// renderer to exist already, because the materials create their textures here.
void BuildPlayScene(Scene& scene, NoteField*& field) {
    IRenderer& renderer = *scene.App().GetRenderer();
    Node& cameraNode = scene.CreateNode("Camera");
    cameraNode.SetLocalPosition(Vector3(0, 9, -8));
    cameraNode.SetLocalRotation(Euler(35, 0, 0));
    cameraNode.AddComponent<Camera>().SetBackground(Color(0.04f, 0.04f, 0.08f, 1));

    const auto track = NoteMaterial(renderer, "Track", Color(0.3f, 0.3f, 0.4f, 1), Shaders::Unlit, BlendMode::Alpha);
    const auto applique = NoteMaterial(renderer, "Applique", Color(0.5f, 0.8f, 1, 1), Shaders::UnlitClip, BlendMode::Additive);
    const auto trackMesh = Mesh::Quad(0.95f, TrackLength, Vector2(0.5f, 0));
    for (int t = 0; t < TrackCount; ++t) {
        Node& node = scene.CreateNode("Track " + std::to_string(t));
        node.SetLocalPosition(Vector3(static_cast<float>(t) - (TrackCount - 1) * 0.5f, 0, 0));
        node.SetLocalRotation(Euler(90, 0, 0));
        auto& body = node.AddComponent<MeshRenderer>();
        body.SetMesh(trackMesh);
        body.SetSharedMaterial(track);
        // The applique is a child of the track node, so it takes over the position and rotation.
        // Each track therefore costs two mesh renderers, 48 in all, sharing one mesh and two
        // materials.
        Node& over = node.CreateChild("Applique");
        auto& overlay = over.AddComponent<MeshRenderer>();
        overlay.SetMesh(trackMesh);
        overlay.SetSharedMaterial(applique);
        overlay.PropertyBlock().SetFloat(ShaderProperty::Clip, 0.8f);
    }

    // Click, Drag, Flick, Hold (clipped body), DFlick.
    const std::shared_ptr<Material> kinds[5] = {
        NoteMaterial(renderer, "Click", Color(0.3f, 0.9f, 1, 1), Shaders::Unlit, BlendMode::Alpha),
        NoteMaterial(renderer, "Drag", Color(1, 0.9f, 0.3f, 1), Shaders::Unlit, BlendMode::Alpha),
        NoteMaterial(renderer, "Flick", Color(1, 0.4f, 0.4f, 1), Shaders::Unlit, BlendMode::Additive),
        NoteMaterial(renderer, "Hold", Color(0.5f, 1, 0.5f, 1), Shaders::UnlitClip, BlendMode::Alpha),
        NoteMaterial(renderer, "DFlick", Color(0.9f, 0.5f, 1, 1), Shaders::Unlit, BlendMode::Alpha),
    };
    const auto noteMesh = Mesh::Quad(0.9f, 0.3f);
    const auto holdMesh = Mesh::Quad(0.9f, 2.0f, Vector2(0.5f, 0));
    field = &scene.CreateNode("Notes").AddComponent<NoteField>();
    for (int i = 0; i < NoteCount; ++i) {
        Node& node = scene.CreateNode("Note " + std::to_string(i));
        node.SetLocalRotation(Euler(90, 0, 0));
        auto& renderer = node.AddComponent<MeshRenderer>();
        // Kinds alternate note by note, 400 of each, so neighbours in creation order never share a
        // material.
        renderer.SetMesh(i % 5 == 3 ? holdMesh : noteMesh);
        renderer.SetSharedMaterial(kinds[i % 5]);
        field->Notes.push_back(&node);
        field->Renderers.push_back(&renderer);
    }
    const auto lineMaterial = NoteMaterial(renderer, "Line", Color(1, 1, 1, 1), Shaders::Unlit, BlendMode::Alpha);
    for (int i = 0; i < LineCount; ++i) {
        auto& line = scene.CreateNode("DFlick line " + std::to_string(i)).AddComponent<LineRenderer>();
        line.SetPositionCount(2);
        line.SetWidth(0.08f, 0.08f);
        line.SetSharedMaterial(lineMaterial);
        field->Lines.push_back(&line);
    }
    for (int i = 0; i < TextCount; ++i) {
        // Five columns 380 pixels apart and ten rows 40 apart. The last column ends at 1540 + 360
        // = 1900 and the rows run from y = 1040 to 680, so all texts fit 1920 x 1080. The division
        // i / 5 must stay an integer one.
        const Rect area{20.0f + static_cast<float>(i % 5) * 380, 1040.0f - static_cast<float>(i / 5) * 40, 360, 36};
        scene.CreateNode("Text " + std::to_string(i))
            .AddComponent<Label>(i == 0 ? "" : "文字 Text テキスト " + std::to_string(i), area, i == 0);
    }
}

void BM_PlaySceneFrame(benchmark::State& state) {
    std::unique_ptr<SdlHost> host;
    try {
        SdlHostOptions options;
        options.Window.Size = WindowSize{1920, 1080};
        // With vertical sync on, a step could wait for the display and the benchmark's time would
        // show the refresh rate.
        options.Window.VSync = false;
        options.Audio = false;
        host = std::make_unique<SdlHost>(std::move(options));
    } catch (const std::exception& e) {
        // Without a display the benchmark is reported as skipped with the reason, and the return
        // keeps the timing loop from being reached.
        state.SkipWithError((std::string("no display (run under xvfb-run): ") + e.what()).c_str());
        return;
    }
    {
        // The inner block destroys the application before the host whose services it uses.
        Application app(host->Services());
        NoteField* field = nullptr;
        app.GetScenes().Register("Bench/Play", [&field](Scene& scene) { BuildPlayScene(scene, field); });
        app.GetScenes().LoadScene("Bench/Play");
        for (int i = 0; i < 10; ++i) host->Step(app);  // glyphs rendered, buffers grown

        double cpu = 0, worst = 0, record = 0, driver = 0;
        long long frames = 0, uploads = 0, draws = 0, draws3d = 0;
        // The benchmark's own time covers the whole Step, while the counters below come from the
        // renderer's figures for that frame.
        for (auto _ : state) {
            host->Step(app);
            const RenderStats stats = host->Renderer().LastFrameStats();
            cpu += stats.CpuSeconds;
            worst = std::max(worst, stats.CpuSeconds);
            record += host->Renderer().LastFrameTimings().RecordSeconds;
            driver += host->Renderer().LastFrameTimings().DriverSeconds;
            uploads += stats.TextureUploads;
            draws += stats.DrawCalls;
            draws3d += stats.Batches3D;
            ++frames;
        }
        const double n = static_cast<double>(std::max(1LL, frames));
        state.counters["draw_calls"] = static_cast<double>(draws) / n;
        state.counters["camera_batches"] = static_cast<double>(draws3d) / n;
        state.counters["submit_ms"] = cpu / n * 1000.0;
        // The worst single frame, so it is not divided by the frame count as the averages are.
        state.counters["submit_ms_worst"] = worst * 1000.0;
        state.counters["record_ms"] = record / n * 1000.0;  // our side: draws recorded, vertices built
        state.counters["gl_ms"] = driver / n * 1000.0;      // the OpenGL calls
        state.counters["uploads"] = static_cast<double>(uploads) / n;
        // The last frame's figure, not an average.
        state.counters["quads"] = host->Renderer().LastFrameStats().Quads;
    }
}
// A fixed 300 iterations, so the averages cover the same number of frames in every run.
BENCHMARK(BM_PlaySceneFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
