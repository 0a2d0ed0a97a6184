/*
 * Puts together a fixed demonstration scene of lit-up shapes, moving parts and text that exercises
 * the drawing paths of the engine. World objects get their place from node transforms in front of
 * one camera, while the sprite and the texts are overlay renderers that keep a rectangle in a 1920
 * × 1080 reference layout. Those overlays convert their rectangle through the TestCard functions
 * whenever they render, so a resized window needs no rebuilt scene. Positions, colours and texts
 * that a test may look for come from the constants in the header, and the remaining decoration is
 * set up here.
 */
#include "engine/sdl/TestScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderers.h"

namespace TOVAMI::Engine::Sdl {

namespace TestCard {

// The smaller of the two ratios wins, so the whole layout fits in both directions. On 2560 × 1080
// the ratios are 1.33 and 1, and the scale is 1.
float ScaleFor(int width, int height) {
    const float sx = static_cast<float>(width) / 1920.0f;
    const float sy = static_cast<float>(height) / 1080.0f;
    return std::min(sx, sy);
}

// Screen space the scaled layout does not fill is split evenly between opposite sides. On 2560 ×
// 1080 the scale is 1 and 320 pixels stay free on the left, so a reference X of 1600 lands at
// 1920. Y keeps growing upwards from the bottom edge, as in the reference.
Rect ToScreen(const Rect& reference, int width, int height) {
    const float scale = ScaleFor(width, height);
    const float left = (static_cast<float>(width) - 1920.0f * scale) * 0.5f;
    const float bottom = (static_cast<float>(height) - 1080.0f * scale) * 0.5f;
    return Rect{left + reference.X * scale, bottom + reference.Y * scale, reference.Width * scale,
                reference.Height * scale};
}

}  // namespace TestCard

namespace {

// A text in the reference layout (the card's stand-in for the UI toolkit's text).
class CardText final : public Renderer {
public:
    CardText(std::string text, std::string language, Color color, Rect area, float size, float outline = 0,
             Color outlineColor = Colors::Black)
        : text_(std::move(text)), language_(std::move(language)), color_(color), area_(area), size_(size),
          outline_(outline), outlineColor_(outlineColor) {}
    bool IsOverlay() const override { return true; }
    // The screen is read on each call instead of being stored, which is what lets the text follow
    // a resize.
    void Render(IRenderer& renderer) const override {
        const Screen& screen = App().GetScreen();
        TextDraw draw;
        draw.Text = text_;
        draw.Language = language_;
        draw.Tint = color_;
        draw.ScreenRect = TestCard::ToScreen(area_, screen.Width, screen.Height);
        // FontSize stays in reference units and Scale carries the conversion to pixels: 44 on a
        // 1280 × 720 screen becomes 44 × 0.667, about 29 pixels. Scaling FontSize here as well
        // would apply the factor twice.
        draw.Scale = TestCard::ScaleFor(screen.Width, screen.Height);
        draw.FontSize = size_;
        draw.Alignment = TextAnchor::MiddleLeft;
        draw.Wrap = false;
        // With wrapping off, a line too wide for its area gets smaller instead of breaking, down
        // to half its size (44 to 22).
        draw.ShrinkToFit = true;
        draw.MinFontSize = size_ * 0.5f;
        draw.OutlineWidth = outline_;
        draw.OutlineColor = outlineColor_;
        draw.Tag = GetNode().Name();
        renderer.DrawText(draw);
    }

private:
    std::string text_, language_;
    Color color_;
    Rect area_;
    float size_;
    // In the same reference units as size_; 0 draws no outline.
    float outline_;
    Color outlineColor_;
};

// A picture in the reference layout.
class CardImage final : public Renderer {
public:
    CardImage(std::shared_ptr<Texture> texture, Rect area) : texture_(std::move(texture)), area_(area) {}
    bool IsOverlay() const override { return true; }
    void Render(IRenderer& renderer) const override {
        const Screen& screen = App().GetScreen();
        UiDraw draw;
        draw.ScreenRect = TestCard::ToScreen(area_, screen.Width, screen.Height);
        // The draw only borrows the texture; this component's shared pointer keeps it alive during
        // the call.
        draw.TextureData = texture_.get();
        draw.Tag = GetNode().Name();
        renderer.DrawUi(draw);
    }

private:
    std::shared_ptr<Texture> texture_;
    Rect area_;
};

// Turns its node about Z (the card's only moving quad, away from the places tests look at).
class Spin final : public Component {
public:
    explicit Spin(float degreesPerSecond) : speed_(degreesPerSecond) {}

protected:
    void Update() override {
        Node& node = GetNode();
        // Multiplying on the right turns the node about its own Z axis, whatever its orientation.
        // The delta time makes the speed independent of the frame rate: 90 degrees per second is
        // 1.5 degrees in a 60 Hz frame.
        node.SetLocalRotation(node.LocalRotation() * AngleAxis(speed_ * App().GetTime().DeltaTime(), Vector3(0, 0, 1)));
    }

private:
    float speed_;
};

// Makes a new material on each call, so objects share one only when the caller passes the same
// pointer to them.
std::shared_ptr<Material> Flat(std::string name, Color color, BlendMode blend) {
    auto material = std::make_shared<Material>();
    material->Name = std::move(name);
    material->BaseColor = color;
    material->Blend = blend;
    // Alpha and additive materials both get the higher queue number.
    material->RenderQueue = blend == BlendMode::Opaque ? 2000 : 3000;
    return material;
}

// Four bytes per pixel in the order red, green, blue, alpha, with rows stored one after another
// and no padding.
Image Checkerboard(int size, int cells, Color a, Color b) {
    Image image;
    image.Width = image.Height = size;
    image.Pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    // Clamping comes before the conversion, as a value above 1 would wrap around in a byte. 0.95
    // becomes 242.
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Multiplying before dividing maps a pixel to its cell even when size is no multiple
            // of cells. With 128 pixels and 4 cells, pixel (40, 10) is in cell (1, 0); the sum is
            // odd, so it takes the second colour.
            const bool first = ((x * cells / size) + (y * cells / size)) % 2 == 0;
            const Color& c = first ? a : b;
            std::uint8_t* p = image.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                                     static_cast<std::size_t>(x)) * 4;
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    }
    return image;
}

}  // namespace

void BuildTestScene(Scene& scene) {
    Application& app = scene.App();
    // One mesh serves the three coloured quads.
    const std::shared_ptr<const Mesh> square = Mesh::Quad(2.5f, 2.5f);

    Node& cameraNode = scene.CreateNode("Camera");
    cameraNode.SetLocalPosition(Vector3(0, 6, -8));
    // From a height of 6, a 25 degree tilt makes the view axis meet the floor about 12.9 units
    // ahead, near z = 5 and so close to the quads.
    cameraNode.SetLocalRotation(Euler(25, 0, 0));
    Camera& camera = cameraNode.AddComponent<Camera>();
    camera.SetFieldOfView(50);
    camera.SetBackground(TestCard::Background);

    // A long floor in the XZ plane shows the perspective.
    Node& floor = scene.CreateNode("Floor");
    floor.SetLocalPosition(Vector3(0, 0, 10));
    // The quarter turn about X lays the quad flat, so its height of 24 runs along Z, from -2 to
    // 22.
    floor.SetLocalRotation(Euler(90, 0, 0));
    auto& floorRenderer = floor.AddComponent<MeshRenderer>();
    floorRenderer.SetMesh(Mesh::Quad(12, 24));
    floorRenderer.SetSharedMaterial(Flat("Floor", Color(0.22f, 0.22f, 0.28f, 1), BlendMode::Opaque));

    // One material for the three quads, coloured per instance as the notes are.
    const auto quadMaterial = Flat("Quad", Colors::White, BlendMode::Opaque);
    for (std::size_t i = 0; i < TestCard::Quads.size(); ++i) {
        Node& node = scene.CreateNode("Quad " + std::to_string(i));
        node.SetLocalPosition(TestCard::Quads[i].Centre);
        auto& renderer = node.AddComponent<MeshRenderer>();
        renderer.SetMesh(square);
        renderer.SetSharedMaterial(quadMaterial);
        // The colour goes into this renderer's property block; set on quadMaterial it would
        // recolour all three quads.
        renderer.PropertyBlock().SetColor(ShaderProperty::Color, TestCard::Quads[i].QuadColor);
    }
    Node& veil = scene.CreateNode("Veil");
    // At z = 5 the veil is one unit nearer to the camera than the quads. It spans x from 0.5 to
    // 1.5 and the green quad ends at 1.25, so its edge shows blended over both the quad and what
    // lies behind.
    veil.SetLocalPosition(TestCard::Veil.Centre);
    auto& veilRenderer = veil.AddComponent<MeshRenderer>();
    veilRenderer.SetMesh(Mesh::Quad(1.0f, 3.0f));
    veilRenderer.SetSharedMaterial(Flat("Veil", TestCard::Veil.QuadColor, BlendMode::Alpha));

    // The thick connecting line, as between the halves of a double flick.
    Node& line = scene.CreateNode("Line");
    auto& lineRenderer = line.AddComponent<LineRenderer>();
    lineRenderer.SetPositionCount(2);
    lineRenderer.SetPosition(0, Vector3(-4, 3.6f, 6));
    lineRenderer.SetPosition(1, Vector3(4, 3.6f, 6));
    lineRenderer.SetWidth(0.25f, 0.25f);
    lineRenderer.SetColors(Color(1, 1, 1, 1), Color(0.3f, 1, 1, 1));
    lineRenderer.SetSharedMaterial(Flat("Line", Colors::White, BlendMode::Alpha));

    // A spinning tile and a particle fountain at the sides.
    Node& tile = scene.CreateNode("Spinner");
    tile.SetLocalPosition(Vector3(-8.5f, 2.5f, 9));
    auto& tileRenderer = tile.AddComponent<MeshRenderer>();
    tileRenderer.SetMesh(Mesh::Quad(1.5f, 1.5f));
    tileRenderer.SetSharedMaterial(Flat("Spinner", Color(1, 0.6f, 0.1f, 1), BlendMode::Alpha));
    // A full turn takes four seconds.
    tile.AddComponent<Spin>(90.0f);

    Node& fountain = scene.CreateNode("Particles");
    fountain.SetLocalPosition(Vector3(8.5f, 0.5f, 9));
    auto& particles = fountain.AddComponent<ParticleSystem>();
    // A reference, so the assignments below change the system itself; they are done before Play
    // starts it.
    ParticleSettings& settings = particles.Settings();
    settings.Looping = true;
    settings.Duration = 1;
    settings.RateOverTime = 40;
    settings.Bursts = {{0, 10}};
    // The steady rate alone keeps at most about 48 particles alive (40 per second for up to 1.2
    // seconds), well below this cap.
    settings.MaxParticles = 200;
    settings.Shape = ParticleShape::Cone;
    settings.ConeAngle = 20;
    settings.StartSpeed = {3, 5};
    settings.StartLifetime = {0.8f, 1.2f};
    settings.StartSize = {0.15f, 0.35f};
    settings.StartColorA = Color(1, 0.9f, 0.3f, 1);
    settings.StartColorB = Color(1, 0.4f, 0.2f, 1);
    // A spark rising at 4 units per second is stopped by this pull after one second, about its
    // lifetime, so the fountain bends over near its top.
    settings.Acceleration = Vector3(0, -4, 0);
    particles.SetSharedMaterial(Flat("Sparks", Colors::White, BlendMode::Additive));
    particles.Play();

    // The sprite, from pixels made here (the texture path from decoded images is the same).
    std::shared_ptr<Texture> checker;
    const Image pixels = Checkerboard(128, 4, TestCard::SpriteA, TestCard::SpriteB);
    // Without a renderer, a texture that has only the size and name takes its place, so the scene
    // can still be built.
    if (IRenderer* renderer = app.GetRenderer()) checker = renderer->CreateTexture(pixels, "Checkerboard");
    else checker = std::make_shared<Texture>(pixels.Width, pixels.Height, "Checkerboard");
    scene.CreateNode("Sprite").AddComponent<CardImage>(checker, TestCard::SpriteArea);

    for (std::size_t i = 0; i < TestCard::Lines.size(); ++i) {
        const TestCard::TextLine& l = TestCard::Lines[i];
        // The node's name becomes the Tag of its draw, so the language in it tells the four lines
        // apart.
        scene.CreateNode("Text " + std::string(l.Language))
            .AddComponent<CardText>(std::string(l.Text), std::string(l.Language), l.TextColor, l.Area, TestCard::TextSize);
    }
    scene.CreateNode("Rich text")
        .AddComponent<CardText>(std::string(TestCard::RichLine), "zh-Hans", Colors::White, TestCard::RichArea,
                                TestCard::TextSize, 3.0f, Color(0.55f, 0.1f, 0.35f, 1));
}

void RegisterTestScene(SceneManager& scenes) { scenes.Register(std::string(TestSceneName), BuildTestScene); }

}  // namespace TOVAMI::Engine::Sdl
