// The sprite particle system: emission by bursts and rate per cycle, looping, stopping, rewinding
// to a repeatable start, and the one mesh it submits.

#include <gtest/gtest.h>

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
    };
    std::vector<Record> Draws;

    void BeginFrame(const FrameInfo&) override { Draws.clear(); }
    void SetCamera(const CameraView&) override {}
    void DrawMesh(const MeshDraw& draw) override {
        Draws.push_back({draw.MeshData->Vertices, draw.MeshData->Colors, draw.Model});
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

}  // namespace
}  // namespace TOVAMI::Tests
