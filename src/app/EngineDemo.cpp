/*
 * Builds a small scene that runs tweens, a sequence, a coroutine, a line and touch input side by
 * side. The builder creates the nodes and starts the tweens; after that the components act by
 * themselves. They share the scene: the link reads positions that the tweens write, and the
 * reporter finds its nodes by name, so renaming one of those nodes silences the state line. A node
 * or camera that a component refers to has to be created before that component.
 */
#include "app/EngineDemo.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Renderers.h"

namespace TOVAMI::App {

namespace {
using namespace TOVAMI::Engine;

// Text beyond 511 characters is cut off. The values travel as C varargs, so they must match the
// format's specifiers, and a std::string cannot be passed as it is.
std::string Format(const char* format, auto... values) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

std::shared_ptr<Material> Unlit(const std::string& name, const Color& color) {
    auto material = std::make_shared<Material>();
    material->Name = name;
    material->BaseColor = color;
    return material;
}

MeshRenderer& AddQuad(Node& node, const std::shared_ptr<const Mesh>& mesh, std::shared_ptr<Material> material) {
    MeshRenderer& renderer = node.AddComponent<MeshRenderer>();
    renderer.SetMesh(mesh);
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}

// Turns its node 15° every quarter of a game second.
class Spinner final : public Component {
protected:
    void Start() override { Run(Spin(GetNode())); }

private:
    static Task<> Spin(Node& node) {
        // The loop has no exit; the co_await in every round is what hands control back to the
        // engine.
        for (;;) {
            co_await WaitSeconds(0.25f);
            // The turn goes in steps: 24 steps of 15° make 360°, so a full turn takes 6 game
            // seconds.
            node.SetLocalRotation(node.LocalRotation() * AngleAxis(15, Vector3(0, 0, 1)));
        }
    }
};

// Keeps the line between two nodes.
class Link final : public Component {
public:
    Link(Node& from, Node& to) : from_(&from), to_(&to) {}

protected:
    void LateUpdate() override {
        auto* line = GetNode().GetComponent<LineRenderer>();
        if (!line || !from_ || !to_) return;
        line->SetPosition(0, from_->Position());
        line->SetPosition(1, to_->Position());
    }

private:
    WeakRef<Node> from_, to_;
};

// Sends the marker to where a new touch points on the plane z = 0.
class TouchMarker final : public Component {
public:
    explicit TouchMarker(Camera& camera) : camera_(&camera) {}

protected:
    void Update() override {
        Camera* camera = camera_.Get();
        if (!camera) return;
        for (const Touch& touch : App().GetInput().Touches()) {
            if (touch.Phase != TouchPhase::Began) continue;
            const Ray ray = camera->ScreenPointToRay(Vector3(touch.Position, 0));
            // The plane passes through the origin with its normal along -z, the side where the
            // builder puts the camera (z = -10). A ray that misses it gives no value, and the
            // touch is skipped.
            const std::optional<float> hit = Plane(Vector3(0, 0, -1), 0).Raycast(ray);
            if (!hit) continue;
            const Vector3 point = ray.GetPoint(*hit);
            Log::Info(Format("touch %d at (%.1f, %.1f) -> (%.4f, %.4f, %.4f)", touch.FingerId, touch.Position.x,
                             touch.Position.y, point.x, point.y, point.z));
            // Without this, a touch within 0.1 seconds of the last would leave two tweens writing
            // the same position. When several touches begin in one frame, the last one that hits
            // the plane wins.
            App().GetTweens().Kill(GetNode());
            App().GetTweens().To(GetNode(), &Node::LocalPosition, &Node::SetLocalPosition, point, 0.1f);
        }
    }

private:
    WeakRef<Camera> camera_;
};

// Logs the scene's state every N frames; Escape quits.
class Reporter final : public Component {
public:
    explicit Reporter(int every) : every_(every) {}

protected:
    void Update() override {
        const Input& input = App().GetInput();
        // Tested before the interval below, so Escape works even with logging switched off.
        if (input.GetKeyDown(KeyCode::Escape)) {
            Log::Info("escape: quitting");
            App().Quit();
        }
        const long long frame = App().GetTime().FrameCount();
        // Zero or a negative interval means no state lines, and testing it first keeps the
        // remainder from dividing by zero. With 30, frames 30, 60 and 90 are logged.
        if (every_ <= 0 || frame % every_ != 0) return;
        const Scene& scene = GetNode().GetScene();
        const Node* slide = scene.Find("Slide");
        const Node* pulse = scene.Find("Pulse");
        const Node* fade = scene.Find("Fade");
        const Node* spinner = scene.Find("Spinner");
        const Node* marker = scene.Find("Marker");
        if (!slide || !pulse || !fade || !spinner || !marker) return;
        const auto* fadeRenderer = fade->GetComponent<MeshRenderer>();
        // The fade tween writes the property block and not the material, so alpha is read from the
        // block; with no colour stored there it counts as 1.
        const float alpha = fadeRenderer ? fadeRenderer->PropertyBlock().GetColor(ShaderProperty::Color).value_or(Colors::White).a : 1;
        const Vector3 s = slide->Position();
        const Vector3 m = marker->Position();
        Log::Info(Format("frame %lld time %.4f | slide x %.4f | pulse %.4f | fade %.4f | spin %.1f | marker (%.4f, %.4f) | "
                         "touches %d",
                         frame, App().GetTime().GameTime(), s.x, pulse->LocalScale().x, alpha,
                         spinner->LocalEulerAngles().z, m.x, m.y, input.TouchCount()));
    }

private:
    int every_;
};
}  // namespace

void BuildEngineDemo(Scene& scene, const DemoSettings& settings) {
    TweenManager& tweens = scene.App().GetTweens();
    const std::shared_ptr<const Mesh> quad = Mesh::Quad();

    Node& rig = scene.CreateNode("Camera");
    rig.SetPosition({0, 0, -10});
    Camera& camera = rig.AddComponent<Camera>();
    camera.SetBackground({0.08f, 0.09f, 0.12f, 1});

    Node& slide = scene.CreateNode("Slide");
    slide.SetLocalPosition({-3, 1.5f, 0});
    AddQuad(slide, quad, Unlit("Demo/Cyan", {0.3f, 0.9f, 1, 1}));
    // x runs from -3 to 3 in 2 seconds and Yoyo plays the next pass backwards, so there and back
    // takes 4 seconds.
    tweens.To(slide, &Node::LocalPosition, &Node::SetLocalPosition, Vector3(3, 1.5f, 0), 2.0f)
        .SetEase(&Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo);

    Node& pulse = scene.CreateNode("Pulse");
    pulse.SetLocalPosition({-2, -1.5f, 0});
    AddQuad(pulse, quad, Unlit("Demo/Magenta", {1, 0.35f, 0.8f, 1}));
    Sequence beat = tweens.NewSequence();
    // One beat lasts 1 second: 0.25 growing to 1.5, 0.25 shrinking to 1, then 0.5 at rest.
    beat.Append(tweens.To(pulse, &Node::LocalScale, &Node::SetLocalScale, Vector3(1.5f), 0.25f).SetEase(&Ease::OutQuad))
        .Append(tweens.To(pulse, &Node::LocalScale, &Node::SetLocalScale, Vector3(1), 0.25f).SetEase(&Ease::InQuad))
        .AppendInterval(0.5f)
        .SetLoops(-1)
        .SetTarget(pulse);

    Node& fade = scene.CreateNode("Fade");
    fade.SetLocalPosition({2, -1.5f, 0});
    MeshRenderer& fadeRenderer = AddQuad(fade, quad, Unlit("Demo/White", {1, 1, 1, 1}));
    fadeRenderer.PropertyBlock().SetColor(ShaderProperty::Color, {1, 1, 1, 1});
    // The setter runs after this function has returned, so it keeps the renderer's address by
    // value.
    MeshRenderer* fading = &fadeRenderer;
    tweens.FromTo(1.0f, 0.0f,
                  [fading](float a) { fading->PropertyBlock().SetColor(ShaderProperty::Color, {1, 1, 1, a}); }, 1.5f)
        .SetLoops(-1, LoopType::Yoyo)
        .SetTarget(fadeRenderer);

    Node& spinner = scene.CreateNode("Spinner");
    spinner.SetLocalScale({0.6f, 0.6f, 0.6f});
    AddQuad(spinner, quad, Unlit("Demo/Amber", {1, 0.75f, 0.2f, 1}));
    spinner.AddComponent<Spinner>();

    Node& link = scene.CreateNode("Link");
    LineRenderer& line = link.AddComponent<LineRenderer>();
    // Link writes positions 0 and 1, so the line needs both points.
    line.SetPositionCount(2);
    line.SetWidth(0.05f, 0.05f);
    link.AddComponent<Link>(slide, pulse);

    Node& marker = scene.CreateNode("Marker");
    marker.SetLocalScale({0.3f, 0.3f, 0.3f});
    AddQuad(marker, quad, Unlit("Demo/Green", {0.4f, 1, 0.4f, 1}));
    marker.AddComponent<TouchMarker>(camera);

    scene.CreateNode("Reporter").AddComponent<Reporter>(settings.LogEvery);
}

}  // namespace TOVAMI::App
