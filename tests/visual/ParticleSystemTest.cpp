// The sprite particle system: emission by bursts and rate per cycle, looping, stopping, rewinding
// to a repeatable start, and the one mesh it submits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;

// Keeps the meshes of the frame's draws (their vertices are rebuilt every frame).
class MeshRecorder final : public IRenderer {
public:
    struct Record {
        std::vector<Vector3> Vertices;
        std::vector<Color> Colors;
        Matrix4x4 Model;
        const Vector3* Storage;  // where the mesh keeps its vertices
    };
    std::vector<Record> Draws;

    void BeginFrame(const FrameInfo&) override { Draws.clear(); }
    void SetCamera(const CameraView&) override {}
    void DrawMesh(const MeshDraw& draw) override {
        Draws.push_back({draw.MeshData->Vertices, draw.MeshData->Colors, draw.Model, draw.MeshData->Vertices.data()});
    }
    void DrawLine(const LineDraw&) override {}
    void BeginOverlay() override {}
    void DrawUi(const UiDraw&) override {}
    void EndFrame() override {}
    std::shared_ptr<Texture> CreateTexture(const Image& image, std::string name) override {
        return std::make_shared<Texture>(image.Width, image.Height, std::move(name));
    }
};

class ParticleSystemTest : public ::testing::Test {
protected:
    ParticleSystemTest() {
        EngineServices services;
        services.Renderer = &recorder_;
        app_ = std::make_unique<Application>(std::move(services));
        node_ = &app_->GetScenes().ActiveScene().CreateNode("Effect");
        node_->AddComponent<Camera>();  // draws need a camera pass
        particles_ = &node_->AddComponent<ParticleSystem>();
        ParticleSettings& s = particles_->Settings();
        s.Duration = 1;
        s.StartLifetime = {10, 10};
        s.StartSpeed = {1, 2};
        s.MaxParticles = 1000;
    }
    void Frames(int count) { app_->StepFrames(count, 0.1); }

    MeshRecorder recorder_;
    std::unique_ptr<Application> app_;
    Node* node_ = nullptr;
    ParticleSystem* particles_ = nullptr;
};

TEST_F(ParticleSystemTest, BurstsAndRateFillOneCycle) {
    particles_->Settings().Bursts = {{0, 5}, {0.5f, 3}};
    particles_->Settings().RateOverTime = 10;
    particles_->Play();
    struct Step {
        float Seconds;
        int Expected;  // particles alive afterwards
    };
    // 0.25 s: the first burst and 2 from the rate; 0.6 s: the second burst and 6; the cycle ends at 1 s.
    for (const Step step : {Step{0.25f, 7}, Step{0.35f, 14}, Step{0.4f, 18}, Step{2.0f, 18}}) {
        particles_->Advance(step.Seconds);
        EXPECT_EQ(particles_->ParticleCount(), step.Expected) << "at " << particles_->Time();
    }
    EXPECT_FALSE(particles_->IsEmitting());
    EXPECT_TRUE(particles_->IsAlive());
}

TEST_F(ParticleSystemTest, LoopingRepeatsBurstsUntilTurnedOff) {
    ParticleSettings& s = particles_->Settings();
    s.Duration = 0.5f;
    s.Bursts = {{0, 3}};
    s.Looping = true;
    particles_->Play();
    particles_->Advance(1.2f);  // cycles start at 0, 0.5 and 1.0
    EXPECT_EQ(particles_->ParticleCount(), 9);
    particles_->SetLooping(false);
    particles_->Advance(0.2f);  // the running cycle ends at 1.5 s
    EXPECT_TRUE(particles_->IsEmitting());
    particles_->Advance(1.0f);
    EXPECT_FALSE(particles_->IsEmitting());
    EXPECT_EQ(particles_->ParticleCount(), 9);
}

TEST_F(ParticleSystemTest, ParticlesDieAndTheEffectEnds) {
    ParticleSettings& s = particles_->Settings();
    s.Bursts = {{0, 4}};
    s.StartLifetime = {0.3f, 0.3f};
    s.MaxParticles = 2;
    particles_->Play();
    particles_->Advance(0.1f);
    EXPECT_EQ(particles_->ParticleCount(), 2);  // capped
    particles_->Advance(0.3f);
    EXPECT_EQ(particles_->ParticleCount(), 0);
    EXPECT_TRUE(particles_->IsPlaying());  // the cycle still runs
    particles_->Advance(1.0f);
    EXPECT_FALSE(particles_->IsPlaying());
    EXPECT_FALSE(particles_->IsAlive());
}

TEST_F(ParticleSystemTest, StopLetsParticlesRunOutOrClearsThem) {
    particles_->Settings().RateOverTime = 20;
    particles_->Play();
    particles_->Advance(0.5f);
    ASSERT_EQ(particles_->ParticleCount(), 10);
    particles_->Stop();
    particles_->Advance(0.5f);
    EXPECT_EQ(particles_->ParticleCount(), 10);  // no new ones, the old ones live on
    EXPECT_TRUE(particles_->IsAlive());
    particles_->Stop(true);
    EXPECT_EQ(particles_->ParticleCount(), 0);
    EXPECT_FALSE(particles_->IsAlive());
}

TEST_F(ParticleSystemTest, RewindThenPlayRepeatsTheSameParticles) {
    ParticleSettings& s = particles_->Settings();
    s.Bursts = {{0, 6}};
    s.RateOverTime = 30;
    s.StartSize = {0.1f, 0.5f};
    s.StartColorA = Color(1, 0, 0, 1);
    s.StartColorB = Color(0, 0, 1, 1);
    particles_->Play();
    Frames(4);
    ASSERT_EQ(recorder_.Draws.size(), 1u);
    const MeshRecorder::Record first = recorder_.Draws[0];
    ASSERT_GT(first.Vertices.size(), 4u * 6);

    // What a hit effect does: rewind to the start (paused, empty), then play.
    particles_->Simulate(0, true);
    EXPECT_EQ(particles_->ParticleCount(), 0);
    EXPECT_TRUE(particles_->IsPaused());
    Frames(2);
    EXPECT_EQ(particles_->ParticleCount(), 0);  // held while paused
    EXPECT_TRUE(recorder_.Draws.empty());
    particles_->Play();
    Frames(4);
    ASSERT_EQ(recorder_.Draws.size(), 1u);
    EXPECT_EQ(recorder_.Draws[0].Vertices, first.Vertices);
    EXPECT_EQ(recorder_.Draws[0].Colors, first.Colors);
}

TEST_F(ParticleSystemTest, OneQuadPerParticleInLocalOrWorldSpace) {
    ParticleSettings& s = particles_->Settings();
    s.Bursts = {{0, 3}};
    s.StartSpeed = {0, 0};
    s.StartSize = {2, 2};
    particles_->Play();
    Frames(1);
    ASSERT_EQ(recorder_.Draws.size(), 1u);
    EXPECT_EQ(recorder_.Draws[0].Vertices.size(), 12u);
    // Local space: the quads follow the node through the draw's matrix.
    node_->SetPosition(Vector3(5, 0, 0));
    Frames(1);
    EXPECT_FLOAT_EQ(recorder_.Draws[0].Model[3].x, 5);

    // World space: particles stay where they were emitted.
    node_->SetPosition(Vector3(0));
    s.WorldSpace = true;
    particles_->Simulate(0);
    particles_->Play();
    Frames(1);
    const std::vector<Vector3> before = recorder_.Draws[0].Vertices;
    node_->SetPosition(Vector3(5, 0, 0));
    Frames(1);
    EXPECT_EQ(recorder_.Draws[0].Vertices, before);
    EXPECT_EQ(recorder_.Draws[0].Model, Matrix4x4(1));
}

TEST_F(ParticleSystemTest, SettingsFilledAfterAddingTakeEffectOnPlay) {
    // Scene builders add the component first and fill its settings afterwards.
    Node& other = app_->GetScenes().ActiveScene().CreateNode("Fountain");
    ParticleSystem& fountain = other.AddComponent<ParticleSystem>();
    fountain.Settings().PlayOnAwake = true;  // too late for Awake: Play() by hand is the rule
    fountain.Settings().Looping = true;
    fountain.Settings().RateOverTime = 10;
    fountain.Settings().StartLifetime = {5, 5};
    fountain.Play();
    Frames(5);
    EXPECT_EQ(fountain.ParticleCount(), 5);
}

// Width and height of the box around a draw's vertices.
Vector2 Extent(const std::vector<Vector3>& vertices) {
    Vector3 low = vertices.at(0), high = low;
    for (const Vector3& v : vertices) {
        low = glm::min(low, v);
        high = glm::max(high, v);
    }
    return {high.x - low.x, high.y - low.y};
}

TEST_F(ParticleSystemTest, PlayAndRewindReachTheSystemsOfChildNodes) {
    particles_->Settings().Bursts = {{0, 2}};
    Node& child = node_->CreateChild("Sparks");
    Node& grandchild = child.CreateChild("Dust");
    std::vector<ParticleSystem*> parts = {&child.AddComponent<ParticleSystem>(),
                                          &grandchild.AddComponent<ParticleSystem>()};
    for (ParticleSystem* part : parts) {
        part->Settings().Bursts = {{0, 3}};
        part->Settings().StartLifetime = {10, 10};
    }
    particles_->Simulate(0);
    particles_->Play();
    Frames(1);
    for (ParticleSystem* part : parts) EXPECT_EQ(part->ParticleCount(), 3) << part->GetNode().Name();
    EXPECT_EQ(recorder_.Draws.size(), 3u);

    particles_->Simulate(0);  // rewinds them all
    for (ParticleSystem* part : parts) EXPECT_EQ(part->ParticleCount(), 0);
    particles_->Play(false);  // this one only
    Frames(1);
    EXPECT_EQ(particles_->ParticleCount(), 2);
    for (ParticleSystem* part : parts) EXPECT_EQ(part->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, ReservedSystemKeepsItsBuffersWhileItFills) {
    ParticleSettings& s = particles_->Settings();
    s.MaxParticles = 40;
    s.RateOverTime = 100;  // 10 more every frame of 0.1 s
    particles_->Reserve();
    particles_->Play();
    Frames(1);
    ASSERT_EQ(recorder_.Draws.size(), 1u);
    const Vector3* storage = recorder_.Draws[0].Storage;
    for (int frame = 0; frame < 4; ++frame) {
        Frames(1);
        EXPECT_EQ(recorder_.Draws[0].Storage, storage) << "grew at " << particles_->ParticleCount();
    }
    EXPECT_EQ(particles_->ParticleCount(), 40);
}

TEST_F(ParticleSystemTest, QuadShapeStretchAndEasedSize) {
    struct Case {
        const char* name;
        Vector2 quadScale;
        float stretch;
        float easePower;
        Vector3 velocity;  // of the one particle (Fan at 0° moves along +Y)
        float rotation;    // degrees
        Vector2 expected;  // its quad's width and height half-way through its life
    };
    // Size 2 growing to 3 × over a life of 1 s; seen at 0.5 s.
    const std::vector<Case> cases = {
        {"linear size", {1, 1}, 0, 1, {0, 1, 0}, 0, {4, 4}},
        {"eased size", {1, 1}, 0, 2, {0, 1, 0}, 0, {5, 5}},  // 1 − (1 − 0.5)² = 0.75 of the way
        {"flat quad", {1, 0.25f}, 0, 1, {0, 1, 0}, 0, {4, 1}},
        {"flat quad turned", {1, 0.25f}, 0, 1, {0, 1, 0}, 90, {1, 4}},
        {"streak along its motion", {0.5f, 0.5f}, 0.5f, 1, {0, 2, 0}, 0, {2, 4}},  // 2 × (1 + 2 × 0.5)
        {"streak ignores its rotation", {0.5f, 0.5f}, 0.5f, 1, {0, 2, 0}, 90, {2, 4}},
    };
    for (const Case& c : cases) {
        ParticleSettings& s = particles_->Settings();
        s.Bursts = {{0, 1}};
        s.Shape = ParticleShape::Fan;
        s.ConeAngle = 0;
        s.StartSpeed = {c.velocity.y, c.velocity.y};
        s.StartLifetime = {1, 1};
        s.StartSize = {2, 2};
        s.SizeAtEnd = 3;
        s.SizeEasePower = c.easePower;
        s.StartRotation = {c.rotation, c.rotation};
        s.QuadScale = c.quadScale;
        s.VelocityStretch = c.stretch;
        particles_->Simulate(0);
        particles_->Play();
        particles_->Advance(1.0f / 30);  // emitted at the end of this step
        particles_->Advance(0.5f);
        particles_->Pause();
        Frames(1);
        ASSERT_EQ(recorder_.Draws.size(), 1u) << c.name;
        const Vector2 extent = Extent(recorder_.Draws[0].Vertices);
        EXPECT_NEAR(extent.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(extent.y, c.expected.y, 1e-3f) << c.name;
    }
}

TEST_F(ParticleSystemTest, FanEmitsInTheNodesPlaneWithinItsAngle) {
    ParticleSettings& s = particles_->Settings();
    s.Bursts = {{0, 200}};
    s.Shape = ParticleShape::Fan;
    s.ConeAngle = 30;
    s.StartSpeed = {1, 1};
    s.StartSize = {0, 0};  // each quad collapses to its particle's position
    particles_->Play();
    Frames(10);
    ASSERT_EQ(recorder_.Draws.size(), 1u);
    float widest = 0;
    for (const Vector3& v : recorder_.Draws[0].Vertices) {
        EXPECT_EQ(v.z, 0);
        const float angle = std::atan2(std::abs(v.x), v.y) * Rad2Deg;
        EXPECT_LE(angle, 30 + 1e-3f);
        widest = std::max(widest, angle);
    }
    EXPECT_GT(widest, 25) << "spread over the whole angle";
}

}  // namespace
}  // namespace TOVAMI::Tests
