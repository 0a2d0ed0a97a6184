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
#include "gameplay/StateManager.h"
#include "gameplay/TrackControl.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"
#include "ShippedContent.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Gameplay {
namespace {

using Kind = BotMode::Kind;

// Texts give the offset in milliseconds and the parsed mode holds seconds: "offset:70" becomes
// 0.07 and "offset:-20" becomes -0.02. Modes without an offset or seed must leave those fields at
// 0, which the table states for each of them.
TEST(BotModeParse, ReadsEveryModeAndRejectsTheRest) {
    struct Case {
        const char* Text;
        std::optional<Kind> Mode;
        float OffsetSeconds;
        std::uint64_t Seed;
    };
    // The seed takes the full unsigned 64-bit range, up to 2^64 - 1, so "random:-1" has to be
    // refused and not wrapped round to that largest value. The rejected rows also fix that
    // matching is case sensitive, that a number must follow the colon, and that trailing
    // characters, even a space, spoil the text.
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
        // Checked fatally because the lines below dereference both optionals. Once they agree, the
        // skip of empty results covers the table's side as well.
        ASSERT_EQ(mode.has_value(), c.Mode.has_value());
        if (!mode) continue;
        EXPECT_EQ(mode->Mode, *c.Mode);
        EXPECT_FLOAT_EQ(mode->OffsetSeconds, c.OffsetSeconds);
        EXPECT_EQ(mode->Seed, c.Seed);
    }
}

// The inner events are polled in two slices of time, to show that each one comes through once, in
// the slice that contains its time stamp. No game scene is loaded, so there is no chart from which
// the bot could plan touches of its own.
TEST(BotPlayerInput, PassesOnItsInnerSourceAndAddsNothingWithoutASession) {
    Engine::Headless::ScriptedInput inner;
    inner.Down(0.1, 3, {10, 20});
    inner.Key(0.1, Engine::KeyCode::Escape, true);
    inner.Up(0.2, 3, {30, 40});
    BotPlayer bot(BotMode{}, &inner);
    Engine::InputEvents events;
    // The slice up to 0.15 holds the press and the Escape key, both stamped 0.1. The release at
    // 0.2 must wait for the next poll.
    bot.Poll(0.15, events);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].FingerId, 3);
    EXPECT_EQ(events.Pointers[0].Action, Engine::PointerAction::Down);
    ASSERT_EQ(events.Keys.size(), 1u);
    // Emptied between polls so that the count of 1 below speaks for the second slice alone.
    events.Clear();
    bot.Poll(0.25, events);
    ASSERT_EQ(events.Pointers.size(), 1u);
    EXPECT_EQ(events.Pointers[0].Action, Engine::PointerAction::Up);
    EXPECT_EQ(events.Pointers[0].Position, Engine::Vector2(30, 40));
    EXPECT_EQ(bot.PlannedCount(), 0u);

    // The inner source is optional: with a null pointer the bot must still poll, and here it
    // yields nothing.
    BotPlayer alone(BotMode{}, nullptr);
    events.Clear();
    alone.Poll(1.0, events);
    EXPECT_TRUE(events.Pointers.empty());
}

// Every chart of the shipped content in the game scene on the headless host. At many chart times
// the live tracks and camera are moved by their own steps and the scripted player predicts them
// from the same chart: both must stand at the same place.
class PlacementAgreement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(Testing::ShippedContentDir / "Levels")) << "build the content first";
        profile_.emplace(folder_.Path() / "prefs");
        Global::GlobalSettings::UseSettings(Global::GlobalSettings{});
        Engine::Headless::HeadlessOptions options;
        options.ContentDirectory = Testing::ShippedContentDir;
        host_.emplace(std::move(options));
        // Requests to change scene are swallowed, so the scene under test stays loaded while its
        // chart is sampled.
        Managers::LevelManager::SceneRequest = [](const Global::SceneName&) {};
        RegisterGameScene(host_->App().GetScenes());
    }
    void TearDown() override {
        // Runs even when the content check in SetUp failed and the host was never made; resetting
        // an empty optional does nothing. The host is destroyed before the settings it ran with
        // are put back.
        Managers::LevelManager::SceneRequest = nullptr;
        host_.reset();
        Global::GlobalSettings::ResetCurrentSettings();
    }

    // Counts of what was compared.
    struct Compared {
        // ScreenPoints can only lag behind TrackPoses: each pose gives at most one point, and none
        // when the point is not beyond the near plane.
        int Charts = 0, Times = 0, TrackPoses = 0, ScreenPoints = 0;
    };

    // Starts the chart of `harder` and compares at `samples` times from the lead-in to its end.
    void CompareChart(const std::shared_ptr<Data::LevelData>& level, Data::LevelHarder harder, int samples,
                      Compared& compared) {
        // The same LevelData object serves each of its difficulties in turn, so the chart of the
        // previous one is dropped before the next is loaded.
        level->UsingChart = nullptr;
        level->UsingLevelHarder = harder;
        ASSERT_TRUE(Data::LevelDataHelper::LoadChart(*level, harder));
        // The level is handed over before the scene loads, because the scene takes what it plays
        // from this request.
        PlayHandOff::RequestPlay(level);
        host_->App().GetScenes().LoadScene(GameSceneName);
        host_->Step(2);  // built, then started: the tracks and the camera exist
        const std::optional<SessionPlacement> placement = SessionPlacement::Capture();
        ASSERT_TRUE(placement);
        Managers::LevelManager& manager = *Managers::LevelManager::Instance();
        PlaySession& session = manager.Session();
        Managers::CameraManager& camera = *Managers::CameraManager::Instance();
        const Engine::Camera& lens = manager.GameCamera();
        // Chart time is negative during the lead-in, so the sampling starts below zero.
        const float from = -Managers::StateManager::WaitTimeDuration, to = session.MusicLength;
        ++compared.Charts;
        for (int k = 0; k < samples; ++k) {
            // Evenly spaced with both ends included: with 600 samples, k = 0 gives the start and k
            // = 599 exactly the end. At least two samples are needed, as a single one would divide
            // by zero.
            const float t = from + (to - from) * static_cast<float>(k) / static_cast<float>(samples - 1);
            // The level step's and the judgement step's moves at chart time t.
            session.NowTime = t;
            // Tracks move before the camera, since a camera bound to a track takes its pose from
            // it and would otherwise use that of the previous sample.
            for (Controls::TrackControl* track : session.Tracks) track->UpdateTrackEvents();
            camera.OnUpdate();
            ++compared.Times;

            const SessionPlacement::CameraView view = placement->Camera(t);
            const Engine::Node& cameraNode = lens.GetNode();
            ExpectNear(view.Position, cameraNode.Position(), "camera position", t);
            // A quaternion and its negation are the same rotation, so the absolute dot product is
            // compared with 1.
            EXPECT_NEAR(std::fabs(glm::dot(view.Rotation, cameraNode.Rotation())), 1.0f, 1e-5f) << "at " << t;
            EXPECT_NEAR(view.FieldOfView, lens.FieldOfView(), 1e-4f) << "at " << t;
            for (std::size_t i = 0; i < session.Tracks.size(); ++i) {
                const Controls::TrackControl& track = *session.Tracks[i];
                const Engine::Matrix4x4 predicted = placement->TrackWorld(static_cast<int>(i), t);
                const Engine::Matrix4x4& live = track.GetNode().LocalToWorldMatrix();
                // Compares column by column: the first three carry rotation and scale, the last
                // the translation.
                for (int c = 0; c < 4; ++c)
                    ExpectNear(Engine::Vector3(predicted[c]), Engine::Vector3(live[c]), "track", t);
                // Unlike the poses, the scale must match exactly, without a tolerance.
                EXPECT_EQ(placement->TrackScale(static_cast<int>(i), t), track.NowScale)
                    << "track " << i << " at " << t;
                ++compared.TrackPoses;
                // A point on the track's judgement line, seen through the camera.
                const Engine::Vector3 world = track.GetNode().TransformPoint(Engine::Vector3(1, 0, 0));
                const Engine::Vector3 expected = lens.WorldToScreenPoint(world);
                // Points at or before the near plane have no meaningful screen position. Written
                // as a negated comparison, this skips a NaN depth too.
                if (!(expected.z > lens.NearClipPlane())) continue;
                const Engine::Vector3 screen = SessionPlacement::ToScreen(view, world);
                EXPECT_NEAR(screen.x, expected.x, 0.05f) << "track " << i << " at " << t;
                EXPECT_NEAR(screen.y, expected.y, 0.05f) << "track " << i << " at " << t;
                ++compared.ScreenPoints;
            }
            if (HasFailure()) return;  // one time's report is enough
        }
    }

    // Large coordinates carry proportionally large rounding.
    static void ExpectNear(const Engine::Vector3& predicted, const Engine::Vector3& live, const char* what, float t) {
        // The tolerance is 0.0001 near zero and grows with the live value: at 99 it is 0.01.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(predicted[a], live[a], 1e-4f * (1 + std::fabs(live[a])))
                << what << " axis " << a << " at " << t;
    }

    // Members are destroyed in reverse order, so the profile scope ends before the folder holding
    // its preferences goes.
    Testing::TempFolder folder_ = Testing::TempFolder::ForCurrentTest();
    std::optional<Testing::ProfileScope> profile_;
    std::optional<Engine::Headless::HeadlessHost> host_;
};

TEST_F(PlacementAgreement, ScriptedPlayerAndGameAgreeAtManyTimesOfEveryShippedChart) {
    Compared compared;
    for (const std::string& chapter : Testing::ShippedChapters()) {
        for (const std::shared_ptr<Data::LevelData>& level : Testing::ShippedLevels(chapter)) {
            for (const Data::LevelHarder harder : {Data::LevelHarder::Easy, Data::LevelHarder::Parallel,
                                                   Data::LevelHarder::Rhythm, Data::LevelHarder::Havoc,
                                                   Data::LevelHarder::Error}) {
                if (!Data::HasAll(level->levelHarder, harder)) continue;
                SCOPED_TRACE(level->identifier + " " + std::string(Data::LevelDataHelper::Abbr(harder)));
                CompareChart(level, harder, 600, compared);
                // A fatal assertion in CompareChart only leaves that function, so the failure has
                // to be checked again here to end the loops.
                if (HasFailure()) return;
            }
        }
    }
    // Guards against passing on nothing: empty content, or tracks that are never in front of the
    // camera, would leave the comparisons above without a single case.
    EXPECT_GT(compared.Charts, 20);
    EXPECT_GT(compared.ScreenPoints, compared.TrackPoses / 2) << "most judgement lines are in view";
}

}  // namespace
}  // namespace TOVAMI::Gameplay
