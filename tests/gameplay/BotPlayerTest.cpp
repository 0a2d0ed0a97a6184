// The scripted player: its modes, how it passes on its inner source, and that its placement
// prediction agrees with the live tracks and camera.

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Scene.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/headless/ScriptedInput.h"
#include "gameplay/BotPlayer.h"
#include "gameplay/CameraManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/TrackControl.h"
#include "profile/ChapterData.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Gameplay {
namespace {

using Kind = BotMode::Kind;

TEST(BotModeParse, ReadsEveryModeAndRejectsTheRest) {
    struct Case {
        const char* Text;
        std::optional<Kind> Mode;
        float OffsetSeconds;
        std::uint64_t Seed;
    };
    const Case cases[] = {
        {"perfect", Kind::Perfect, 0, 0},
        {"none", Kind::None, 0, 0},
        {"offset:70", Kind::Offset, 0.07f, 0},
        {"offset:-20", Kind::Offset, -0.02f, 0},
        {"offset:12.5", Kind::Offset, 0.0125f, 0},
        {"random:42", Kind::Random, 0, 42},
        {"random:18446744073709551615", Kind::Random, 0, 18446744073709551615ull},
        {"", std::nullopt, 0, 0},
        {"Perfect", std::nullopt, 0, 0},
        {"offset:", std::nullopt, 0, 0},
        {"offset:7x", std::nullopt, 0, 0},
        {"offset 70", std::nullopt, 0, 0},
        {"random:", std::nullopt, 0, 0},
        {"random:-1", std::nullopt, 0, 0},
        {"random:1.5", std::nullopt, 0, 0},
        {"perfect ", std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<BotMode> mode = BotMode::Parse(c.Text);
        ASSERT_EQ(mode.has_value(), c.Mode.has_value());
        if (!mode) continue;
        EXPECT_EQ(mode->Mode, *c.Mode);
        EXPECT_FLOAT_EQ(mode->OffsetSeconds, c.OffsetSeconds);
        EXPECT_EQ(mode->Seed, c.Seed);
    }
}

TEST(BotPlayerInput, PassesOnItsInnerSourceAndAddsNothingWithoutASession) {
    Engine::Headless::ScriptedInput inner;
    inner.Down(0.1, 3, {10, 20});
    inner.Key(0.1, Engine::KeyCode::Escape, true);
    inner.Up(0.2, 3, {30, 40});
    BotPlayer bot(BotMode{}, &inner);
    Engine::InputEvents events;
    bot.Poll(0.15, events);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].FingerId, 3);
    EXPECT_EQ(events.Pointers[0].Action, Engine::PointerAction::Down);
    ASSERT_EQ(events.Keys.size(), 1u);
    events.Clear();
    bot.Poll(0.25, events);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].Action, Engine::PointerAction::Up);
    EXPECT_EQ(events.Pointers[0].Position, Engine::Vector2(30, 40));
    EXPECT_EQ(bot.PlannedCount(), 0u);

    BotPlayer alone(BotMode{}, nullptr);
    events.Clear();
    alone.Poll(1.0, events);
    EXPECT_TRUE(events.Pointers.empty());
}

// A shipped level played on the headless host, the scripted player in front of its input.
class LivePlacement : public ::testing::Test {
protected:
    static constexpr int Fps = 120;

    void SetUp() override {
        const std::filesystem::path content = std::filesystem::path(TOVAMI_BINARY_DIR) / "content";
        ASSERT_TRUE(std::filesystem::exists(content / "Levels")) << "build the content first";
        profile_.emplace(folder_.Path() / "prefs");
        Global::GlobalSettings::UseSettings(Global::GlobalSettings{});
        Engine::Headless::HeadlessOptions options;
        options.Fps = Fps;
        options.ContentDirectory = content;
        options.InputFront = [](Engine::Headless::ScriptedInput& scripted) {
            return std::make_unique<BotPlayer>(*BotMode::Parse("none"), &scripted);
        };
        host_.emplace(std::move(options));
        RegisterGameScene(host_->App().GetScenes());
    }
    void TearDown() override {
        Managers::LevelManager::SceneRequest = nullptr;
        host_.reset();
        Global::GlobalSettings::ResetCurrentSettings();
    }

    void Start(const std::string& chapter, const std::string& id, Data::LevelHarder harder) {
        std::shared_ptr<Data::LevelData> level;
        if (const auto asset = Data::ChapterDataObject::Load(chapter))
            for (const auto& l : asset->levelDataObjects)
                if (l->levelData->identifier == id) level = l->CurrentData();
        ASSERT_TRUE(level) << id;
        level->UsingChart = nullptr;
        level->UsingLevelHarder = harder;
        ASSERT_TRUE(Data::LevelDataHelper::LoadChart(*level, harder));
        PlayHandOff::RequestPlay(level);
        Managers::LevelManager::SceneRequest = [](const Global::SceneName&) {};
        host_->App().GetScenes().LoadScene(GameSceneName);
    }
    void Step(int frames) { host_->Step(frames); }

    Testing::TempFolder folder_ = Testing::TempFolder::ForCurrentTest();
    std::optional<Testing::ProfileScope> profile_;
    std::optional<Engine::Headless::HeadlessHost> host_;
};

// After a frame the tracks and the camera stand where the chart puts them at NowTime: the
// prediction for that time must land on the same points.
TEST_F(LivePlacement, PredictionMatchesTheLiveTracksAndCamera) {
    struct Level {
        const char* Chapter;
        const char* Id;
        Data::LevelHarder Harder;
    };
    // One with a bound track and judgement binding, one plain.
    for (const Level& l : {Level{"Chapter2", "Nightglass", Data::LevelHarder::Error},
                           Level{"Prelude", "Dawnline", Data::LevelHarder::Havoc}}) {
        SCOPED_TRACE(l.Id);
        Start(l.Chapter, l.Id, l.Harder);
        Step(2);
        SessionPlacement placement;
        ASSERT_TRUE(placement.Capture());
        const auto& tracks = Managers::LevelManager::Instance()->Tracks();
        const Engine::Camera* camera = &Managers::LevelManager::Instance()->GameCamera();
        int compared = 0;
        for (int sample = 0; sample < 12; ++sample) {
            Step(Fps * 3 + 7);  // through the lead-in, then every few seconds of play
            const float now = Managers::LevelManager::Instance()->Session().NowTime;
            const SessionPlacement::CameraPose pose = placement.Camera(now);
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                const Engine::Node& node = tracks[i]->GetNode();
                const Engine::Matrix4x4 predicted = placement.TrackWorld(static_cast<int>(i), now);
                const Engine::Matrix4x4& live = node.LocalToWorldMatrix();
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r) EXPECT_NEAR(predicted[c][r], live[c][r], 1e-3f) << "track " << i;
                EXPECT_NEAR(placement.TrackScale(static_cast<int>(i), now), tracks[i]->NowScale, 1e-4f);
                // A point on the track's judgement line, seen through the camera.
                const Engine::Vector3 world = node.TransformPoint(Engine::Vector3(1, 0, 0));
                const Engine::Vector3 expected = camera->WorldToScreenPoint(world);
                if (expected.z <= camera->NearClipPlane()) continue;
                const Engine::Vector3 screen = SessionPlacement::ToScreen(pose, world);
                EXPECT_NEAR(screen.x, expected.x, 0.05f) << "track " << i << " at " << now;
                EXPECT_NEAR(screen.y, expected.y, 0.05f) << "track " << i << " at " << now;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

}  // namespace
}  // namespace TOVAMI::Gameplay
