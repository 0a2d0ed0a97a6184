// Hit feedback: vibration merging and rate limit, hit-sound choice and volume gate, pooled hit
// effects placed on a track and given back, and the vibration table of the content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/headless/HeadlessAudio.h"
#include "gameplay/DataManager.h"
#include "gameplay/HitEffects.h"
#include "gameplay/HitFeedback.h"
#include "profile/GlobalSettings.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Gameplay {
namespace {

using Managers::HapticManager;
using Managers::HitEffectManager;
using Managers::HitSoundManager;

// ---- vibration -----------------------------------------------------------------------------

struct HapticRecorder final : IHaptics {
    // Holds one PlayContinuous call exactly as received. Merging picks among the given values
    // rather than computing new ones, so the tests can compare these floats with exact equality.
    struct Played {
        float intensity, sharpness, duration;
    };
    // A test flips this to act as a device that cannot vibrate. PlayContinuous records regardless
    // of it, so an empty `played` shows that the manager made no call at all.
    bool supported = true;
    std::vector<Played> played;
    bool IsSupported() const override { return supported; }
    void PlayContinuous(float intensity, float sharpness, float duration) override {
        played.push_back({intensity, sharpness, duration});
    }
};

// Drives one HapticManager by hand: a test queues vibrations with PrepareHaptic, then Frame moves
// the clock and flushes them into the recorder. `recorder` is declared before `app`, so it is
// destroyed after the application whose manager writes to it.
class Vibration : public ::testing::Test {
protected:
    void SetUp() override {
        manager = &app.GetScenes().ActiveScene().CreateNode("Haptics").AddComponent<HapticManager>();
        manager->Init({.Feedback = feedback, .Output = recorder});
        // Vibrations are kept 50 ms apart, so the tests begin at a game time far from zero. Their
        // first short frame is then not at risk of being taken as too close to the start.
        app.StepFrame(1.0);  // game time well past the start
    }
    // One frame of `seconds`, then the end-of-level-step flush.
    void Frame(double seconds) {
        // The clock moves before the flush, so a vibration prepared before Frame(0.01) is judged
        // at the later time. Swapping the two calls would shift each spacing the tests rely on by
        // one frame.
        app.StepFrame(seconds);
        manager->OnUpdate();
    }

    HapticRecorder recorder;
    Engine::Application app;
    HitFeedbackState feedback;
    HapticManager* manager = nullptr;
};

// Each field takes its own maximum: intensity 0.8 comes from Flick, sharpness 0.9 from Click and
// duration 0.05 from Drag. The one vibration played therefore matches none of the three notes.
TEST_F(Vibration, NotesOfOneFrameMergeIntoTheStrongest) {
    manager->PrepareHaptic({"Click", 0.3f, 0.9f, 0.02f});
    manager->PrepareHaptic({"Flick", 0.8f, 0.1f, 0.03f});
    manager->PrepareHaptic({"Drag", 0.5f, 0.2f, 0.05f});
    Frame(0.01);
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].intensity, 0.8f);
    EXPECT_EQ(recorder.played[0].sharpness, 0.9f);
    EXPECT_EQ(recorder.played[0].duration, 0.05f);

    Frame(0.1);  // nothing pending: nothing more
    EXPECT_EQ(recorder.played.size(), 1u);
}

// Counted from the first vibration, the flushes come at 10, 30, 45 and 55 ms. The one at 55 ms is
// the first beyond the 50 ms gap, and it plays Drag and Hold merged: intensity max(0.2, 0.6),
// sharpness max(0.2, 0.1), duration max(0.02, 0.01).
TEST_F(Vibration, VibrationsStayMoreThan50msApart) {
    manager->PrepareHaptic({"Click", 0.4f, 0.4f, 0.03f});
    Frame(0.01);
    ASSERT_EQ(recorder.played.size(), 1u);

    // 30 ms later: waits, and keeps merging what comes meanwhile.
    Frame(0.01);
    manager->PrepareHaptic({"Drag", 0.2f, 0.2f, 0.02f});
    Frame(0.02);
    EXPECT_EQ(recorder.played.size(), 1u);
    // Added while Drag is already waiting, to show that a held-back vibration stays open for
    // merging instead of being fixed or replaced.
    manager->PrepareHaptic({"Hold", 0.6f, 0.1f, 0.01f});
    Frame(0.015);  // 45 ms
    EXPECT_EQ(recorder.played.size(), 1u);
    Frame(0.01);
    ASSERT_EQ(recorder.played.size(), 2u);
    EXPECT_EQ(recorder.played[1].intensity, 0.6f);
    EXPECT_EQ(recorder.played[1].sharpness, 0.2f);
    EXPECT_EQ(recorder.played[1].duration, 0.02f);
}

TEST_F(Vibration, UnsupportedDevicePlaysNothingAndDropsTheVibration) {
    recorder.supported = false;
    // Nothing has been played yet and the next frame is long, so the spacing rule cannot be what
    // keeps this one silent; the missing support is.
    manager->PrepareHaptic({"Click", 1, 1, 1});
    Frame(0.1);
    EXPECT_TRUE(recorder.played.empty());
    // The vibration was due and is gone, not kept for a later device.
    recorder.supported = true;
    // Another 0.1 s is well over the 50 ms gap, so a vibration that had been kept would play here.
    Frame(0.1);
    EXPECT_TRUE(recorder.played.empty());
}

// The output is process-wide state, so no manager or application is needed. Haptics() can be
// dereferenced with nothing installed: it then gives an output that reports no support.
TEST(VibrationOutput, NoneUntilInstalledAndBackToNone) {
    struct Output final : IHaptics {
        bool IsSupported() const override { return true; }
        void PlayContinuous(float, float, float) override {}
    } installed;
    EXPECT_FALSE(HapticManager::Haptics()->IsSupported());
    HapticManager::SetHaptics(&installed);
    EXPECT_EQ(HapticManager::Haptics(), &installed);
    // `installed` is a local, so it has to be taken out before the test returns, or the static
    // pointer would outlive it and reach later tests.
    HapticManager::SetHaptics(nullptr);
    EXPECT_FALSE(HapticManager::Haptics()->IsSupported());
}

// ---- hit sounds ----------------------------------------------------------------------------

// A mono 16-bit WAV of a constant level.
std::string Wav(int frames = 4410, std::int16_t level = 12000) {
    // Appends the low `bytes` bytes of `value`, lowest first, as WAV requires on any host. For
    // 44100 (0xAC44) in 4 bytes it writes 44 AC 00 00.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string wav = "RIFF";
    // The RIFF size counts what follows this field: 36 header bytes plus 2 per frame. The default
    // 4410 frames give 36 + 8820 = 8856, for a file of 8864 bytes and 0.1 s of sound.
    put(wav, 36 + static_cast<std::uint32_t>(frames) * 2, 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, 1, 2);
    put(wav, 44100, 4);
    // Bytes per second, derived from the fields around it: 44100 frames of one 2-byte sample.
    // Changing the rate, channels or sample width means changing this and the frame size below as
    // well.
    put(wav, 88200, 4);
    put(wav, 2, 2);
    put(wav, 16, 2);
    wav += "data";
    put(wav, static_cast<std::uint32_t>(frames) * 2, 4);
    // The cast to unsigned keeps the two's complement bits, so a negative level would also be
    // written correctly. The constant level makes a sound easy to detect and its peak proportional
    // to the volume.
    for (int i = 0; i < frames; ++i) put(wav, static_cast<std::uint16_t>(level), 2);
    return wav;
}

// Plays hit sounds into a headless device that keeps its output for inspection. Each test calls
// StartManager itself, which leaves room to change `unlocked_` first. `volume_` is read earlier,
// in PrepareProfile, so a derived fixture sets it in its constructor.
class HitSounds : public Testing::ContentProfileTest {
protected:
    void PrepareProfile() override {
        // Three defaults and one alternative, for Click. The choice "Wood" can thus be found,
        // while "Gone" below has no file and forces the fallback.
        for (const char* name : {"NoteSFX_Click_Default", "NoteSFX_Drag_Default", "NoteSFX_Flick_Default",
                                 "NoteSFX_Click_Wood"})
            WriteContent(std::string("Sounds/HitSounds/") + name + ".wav", Wav());
        Global::GlobalSettings settings;
        settings.ClickSoundResId = "Wood";
        settings.DragSoundResId = "Gone";
        settings.HitSoundVolume = volume_;
        Global::GlobalSettings::SaveSettings(settings);
    }
    void ConfigureServices(Engine::EngineServices& services) override {
        auto device = std::make_unique<Engine::Headless::HeadlessAudioDevice>(60);
        // Ownership moves into the services two lines down, so this raw pointer is taken first. It
        // is a view for the tests and must not be deleted here.
        device_ = device.get();
        device_->SetCapture(true);
        services.AudioOutput = std::move(device);
    }
    void StartManager() {
        Engine::Node& node = NewNode("HitSounds");
        // The node stays inactive until Init has handed over the feedback state and the unlock
        // check, so the manager starts with both in place.
        node.SetActive(false);
        manager_ = &node.AddComponent<HitSoundManager>();
        manager_->Init({.Feedback = feedback_, .IsHitSoundUnlocked = unlocked_});
        node.SetActive(true);
    }
    // Looks at what was captured since the last ClearCaptured, so a test clears right before the
    // hit it wants to observe. The test sound has no zero samples, hence one non-zero value is
    // enough.
    bool Heard() const {
        for (float sample : device_->Captured())
            if (sample != 0) return true;
        return false;
    }

    float volume_ = 0.5f;
    HitSoundManager::UnlockCheck unlocked_ = [](std::string_view, std::string_view) { return true; };
    HitFeedbackState feedback_;
    Engine::Headless::HeadlessAudioDevice* device_ = nullptr;
    HitSoundManager* manager_ = nullptr;
};

// The indices are 0 for Click, 1 for Drag and 2 for Flick. Click keeps its existing choice, Drag
// asked for a sound without a file, and Flick was left at its initial setting.
TEST_F(HitSounds, MissingChoiceFallsBackToDefaultAndIsSaved) {
    StartManager();
    const auto load = [](const char* name) {
        return Engine::Resources::Load<Engine::Audio::AudioClip>(std::string("Sounds/HitSounds/") + name);
    };
    EXPECT_EQ(manager_->HitSound(0), load("NoteSFX_Click_Wood"));
    EXPECT_EQ(manager_->HitSound(1), load("NoteSFX_Drag_Default"));
    EXPECT_EQ(manager_->HitSound(2), load("NoteSFX_Flick_Default"));

    // Dropping the settings in memory makes the checks below read the stored ones, so a fallback
    // that was applied but not saved would fail.
    Global::GlobalSettings::ResetCurrentSettings();
    const Global::GlobalSettings& stored = Global::GlobalSettings::CurrentSettings();
    EXPECT_EQ(stored.ClickSoundResId, "Wood");
    EXPECT_EQ(stored.DragSoundResId, "Default");
    EXPECT_EQ(stored.FlickSoundResId, "Default");
}

TEST_F(HitSounds, ANewChoiceAppliesAtOnceUntilTheManagerIsGone) {
    StartManager();
    const auto load = [](const char* name) {
        return Engine::Resources::Load<Engine::Audio::AudioClip>(std::string("Sounds/HitSounds/") + name);
    };
    using Global::GlobalSettings;
    // No frame runs between the change and the check: the manager reacts inside Change itself.
    GlobalSettings::Change([](GlobalSettings& s) { s.ClickSoundResId = "Default"; });
    EXPECT_EQ(manager_->HitSound(0), load("NoteSFX_Click_Default"));
    GlobalSettings::Change([](GlobalSettings& s) { s.ClickSoundResId = "Wood"; });
    EXPECT_EQ(manager_->HitSound(0), load("NoteSFX_Click_Wood"));
    // A choice that does not exist falls back and is saved, as when the play starts.
    GlobalSettings::Change([](GlobalSettings& s) { s.FlickSoundResId = "Gone"; });
    // The manager corrects the setting while handling the change, so both the sound in use and the
    // setting read "Default" as soon as Change returns.
    EXPECT_EQ(manager_->HitSound(2), load("NoteSFX_Flick_Default"));
    EXPECT_EQ(GlobalSettings::CurrentSettings().FlickSoundResId, "Default");
    EXPECT_EQ(manager_->HitSound(0), load("NoteSFX_Click_Wood")) << "the other choices stay";

    Engine::DestroyImmediate(manager_->GetNode());
    // The manager has to unsubscribe when destroyed, otherwise the next settings change would call
    // into a dead object. The check also relies on nothing else in this fixture listening.
    EXPECT_TRUE(GlobalSettings::Changed().Empty()) << "a destroyed manager no longer listens";
}

TEST_F(HitSounds, PlaysWithTheSettingsVolumeAndCountsPlays) {
    StartManager();
    EXPECT_EQ(manager_->PlayOptions().Volume, 0.5f);
    EXPECT_EQ(feedback_.PlayedCounts, (std::array<int, 3>{0, 0, 0}));
    // Runs a frame and discards its output, so that what Heard finds later comes from the hits
    // below.
    Frames(1);
    device_->ClearCaptured();

    manager_->Play(2);
    manager_->PlayByLowLatencyAudio(2);
    manager_->Play(0);
    manager_->Play(5);  // no such sound
    Frames(2);
    // Both ways of playing add to the same counter, so index 2 stands at 2 and index 0 at 1. The
    // index 5 is ignored without touching a count.
    EXPECT_EQ(feedback_.PlayedCounts, (std::array<int, 3>{1, 0, 2}));
    EXPECT_TRUE(Heard());

    // The sounds leave the player with the manager.
    Engine::DestroyImmediate(manager_->GetNode());
    device_->ClearCaptured();
    // Lets leftovers of the destroyed manager run out; the clear after it then makes sure the
    // final Heard can be satisfied by the new manager's sound alone.
    Frames(12);
    device_->ClearCaptured();
    StartManager();
    manager_->Play(1);
    Frames(2);
    EXPECT_TRUE(Heard()) << "a new manager loads its own sounds";
}

TEST_F(HitSounds, LockedChoiceFallsBackToDefaultAndIsSaved) {
    // Wood exists but is not the player's to use.
    unlocked_ = [](std::string_view id, std::string_view category) { return !(id == "Wood" && category == "Click"); };
    // The check was replaced before this call because StartManager passes it to Init. The Wood
    // file exists here, so the unlock check is the sole ground for the fallback.
    StartManager();
    EXPECT_EQ(manager_->HitSound(0),
              Engine::Resources::Load<Engine::Audio::AudioClip>("Sounds/HitSounds/NoteSFX_Click_Default"));
    Global::GlobalSettings::ResetCurrentSettings();
    EXPECT_EQ(Global::GlobalSettings::CurrentSettings().ClickSoundResId, "Default");
}

// The loudest sample heard after `plays` hits of one sound started in the same frame.
float PeakOf(Engine::Headless::HeadlessAudioDevice& device) {
    // Starts at 0, so an empty capture gives 0 and the caller's ASSERT_GT reports silence instead
    // of comparing against a meaningless baseline.
    float peak = 0;
    for (float sample : device.Captured()) peak = std::max(peak, std::abs(sample));
    return peak;
}

TEST_F(HitSounds, EveryHitIsItsOwnPlaybackAndVolumeChangesApply) {
    StartManager();
    Frames(1);
    device_->ClearCaptured();
    manager_->Play(0);
    Frames(2);
    // The baseline at volume 0.5. The checks further down are ratios of it: double for two
    // overlapping hits, half for volume 0.25.
    const float single = PeakOf(*device_);
    ASSERT_GT(single, 0);

    Frames(10);  // the first has ended (0.1 s long)
    device_->ClearCaptured();
    manager_->Play(0);
    manager_->Play(0);
    Frames(2);
    // A restarted voice would peak at `single` again; two separate playbacks of the same constant
    // level add up.
    EXPECT_NEAR(PeakOf(*device_), 2 * single, 0.01f) << "two hits overlap instead of restarting one voice";

    // The settings lower the volume to nothing, then raise it.
    Frames(10);
    struct Step {
        float volume;
        bool heard;
    };
    // 0.005 lies below the 0.01 gate and is silent. Going up to 0.25 afterwards shows that the
    // gate is checked anew and does not stay shut.
    for (const Step step : {Step{0.005f, false}, Step{0.25f, true}}) {
        Global::GlobalSettings::Change([&](Global::GlobalSettings& s) { s.HitSoundVolume = step.volume; });
        EXPECT_EQ(manager_->PlayOptions().Volume, step.volume) << "the volume follows the settings";
        device_->ClearCaptured();
        manager_->Play(0);
        Frames(2);
        EXPECT_EQ(Heard(), step.heard) << step.volume;
        if (step.heard) {
            EXPECT_NEAR(PeakOf(*device_), single / 2, 0.01f);
        }
        // Lets this hit end before the next step, so its tail is not captured there.
        Frames(10);
    }
}

class SilentHitSounds : public HitSounds {
protected:
    // Exactly on the gate: 0.01 itself is silent, so a hit needs more than that. Set in the
    // constructor, it is in place when PrepareProfile saves the settings.
    SilentHitSounds() { volume_ = 0.01f; }
};

TEST_F(SilentHitSounds, VolumeOfOnePercentOrLessPlaysNothing) {
    StartManager();
    Frames(1);
    device_->ClearCaptured();
    manager_->Play(0);
    Frames(2);
    // A gated hit is not counted as played either, unlike one that merely has no audible output.
    EXPECT_EQ(feedback_.PlayedCounts[0], 0);
    EXPECT_FALSE(Heard());
}

// ---- hit effects ---------------------------------------------------------------------------

class HitEffects : public ::testing::Test {
protected:
    void SetUp() override {
        // Differs from 1 so that the scale check proves the size setting reaches the effect.
        feedback.HitFxSize = 1.5f;
        Engine::Scene& scene = app.GetScenes().ActiveScene();
        manager = &scene.CreateNode("HitEffects").AddComponent<HitEffectManager>();
        manager->Init({.Feedback = feedback,
                       .hitEffects = {HitEffectManager::DefaultEffect(HitAccuracy::Precise),
                                      HitEffectManager::DefaultEffect(HitAccuracy::Great),
                                      HitEffectManager::DefaultEffect(HitAccuracy::Blur)},
                       .hitEffectsLength = 2});
        track = &scene.CreateNode("Track");
        // The track is moved and turned away from the origin, so that placing an effect in world
        // space instead of relative to the track would fail the position check.
        track->SetLocalPosition({3, 0, 5});
        track->SetLocalEulerAngles({0, 30, 0});
    }

    // Finds the effects currently out on the track. Idle ones hang under the manager's node, so
    // the result shrinks again once an effect is returned.
    std::vector<Controls::HitEffectControl*> OnTrack() const {
        std::vector<Controls::HitEffectControl*> shown;
        track->GetComponentsInChildren(shown);
        return shown;
    }

    Engine::Application app;
    HitFeedbackState feedback;
    HitEffectManager* manager = nullptr;
    Engine::Node* track = nullptr;
};

TEST_F(HitEffects, EffectPlaysOnTheTrackAndReturnsAfterItsTime) {
    EXPECT_EQ(manager->IdleCount(HitAccuracy::Great), 2);
    // A miss has no effect and takes nothing from the pools.
    manager->ShowHitEffect(HitAccuracy::Miss, *track, {0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(OnTrack().empty());

    manager->ShowHitEffect(HitAccuracy::Great, *track, {0.5f, 0.25f, 0}, {0, 0, 90});
    const auto shown = OnTrack();
    ASSERT_EQ(shown.size(), 1u);
    Controls::HitEffectControl& effect = *shown[0];
    Engine::Node& node = effect.GetNode();
    EXPECT_EQ(node.Name(), "HitEffect - Great");
    EXPECT_TRUE(node.ActiveInHierarchy());
    EXPECT_EQ(node.Parent(), track);
    EXPECT_EQ(node.LocalPosition(), Engine::Vector3(0.5f, 0.25f, 0));
    EXPECT_NEAR(node.LocalEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(node.LocalScale(), Engine::Vector3(1.5f));
    EXPECT_TRUE(effect.isPlaying);
    EXPECT_TRUE(effect.thisParticle.IsPlaying());
    EXPECT_EQ(manager->IdleCount(HitAccuracy::Great), 1);
    EXPECT_EQ(manager->IdleCount(HitAccuracy::Precise), 2);

    app.StepFrames(47, 1.0 / 60);  // 0.783 s
    EXPECT_EQ(node.Parent(), track);
    // The two steps bracket the return: still on the track after 47 frames (0.783 s), back under
    // the manager after 49 (0.817 s).
    app.StepFrames(2, 1.0 / 60);
    EXPECT_EQ(node.Parent(), &manager->GetNode());
    EXPECT_FALSE(node.ActiveSelf());
    EXPECT_EQ(manager->IdleCount(HitAccuracy::Great), 2);
    EXPECT_EQ(manager->ShownCount(), 0);
}

TEST_F(HitEffects, PoolsGrowWhenEveryEffectIsOutAndSurviveALostTrack) {
    // The pool holds two, so the third request has to make a new effect instead of failing or
    // taking one that is still playing.
    for (int i = 0; i < 3; ++i) manager->ShowHitEffect(HitAccuracy::Precise, *track, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(OnTrack().size(), 3u);
    EXPECT_EQ(manager->IdleCount(HitAccuracy::Precise), 0);

    Engine::DestroyImmediate(*track);  // the effects go with it
    // One second is past the return time, when the manager would deal with the three effects. They
    // were destroyed along with the track, so it must forget them rather than put them back in the
    // pool.
    app.StepFrames(60, 1.0 / 60);
    EXPECT_EQ(manager->ShownCount(), 0);
    Engine::Node& other = app.GetScenes().ActiveScene().CreateNode("Other");
    manager->ShowHitEffect(HitAccuracy::Precise, other, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(other.ChildCount(), 1);
}

TEST_F(HitEffects, EachAccuracyHasItsOwnShapeAndEndsBeforeItIsReturned) {
    struct Case {
        HitAccuracy accuracy;
        const char* name;
        bool sparks;
    };
    const std::vector<Case> cases = {{HitAccuracy::Precise, "HitEffect - Precise", true},
                                     {HitAccuracy::Great, "HitEffect - Great", true},
                                     {HitAccuracy::Blur, "HitEffect - Blur", false}};
    for (const Case& c : cases) {
        manager->ShowHitEffect(c.accuracy, *track, {0, 0, 0}, {0, 0, 0});
        const auto shown = OnTrack();
        // Also depends on the previous case having been returned, since the cases share one track.
        ASSERT_EQ(shown.size(), 1u) << c.name;
        Engine::Node& node = shown[0]->GetNode();
        EXPECT_EQ(node.Name(), c.name);
        std::vector<Engine::ParticleSystem*> parts;
        node.GetComponentsInChildren(parts);
        ASSERT_FALSE(parts.empty()) << c.name;
        EXPECT_EQ(parts[0], &shown[0]->thisParticle) << "the root system starts the rest";

        // At 0.1 s each system must have live particles, which catches a child that the root
        // system failed to start.
        app.StepFrames(6, 1.0 / 60);
        for (Engine::ParticleSystem* part : parts)
            EXPECT_GT(part->ParticleCount(), 0) << c.name << " / " << part->GetNode().Name() << " did not start";
        const bool hasSparks = node.ChildCount() > 0 && [&] {
            for (int i = 0; i < node.ChildCount(); ++i)
                if (node.Child(i).Name() == "Sparks") return true;
            return false;
        }();
        EXPECT_EQ(hasSparks, c.sparks) << c.name;

        // Everything visible is over just before the effect goes back to its pool.
        app.StepFrames(40, 1.0 / 60);  // 0.77 s
        // 46 frames in, the effect is still out but its particles must be gone; otherwise the
        // return to the pool would cut them off visibly. Four more frames (50, or 0.833 s) pass
        // the return time.
        ASSERT_EQ(node.Parent(), track) << c.name;
        for (Engine::ParticleSystem* part : parts)
            EXPECT_FALSE(part->IsAlive()) << c.name << " / " << part->GetNode().Name() << " still shows";
        app.StepFrames(4, 1.0 / 60);
        EXPECT_TRUE(OnTrack().empty()) << c.name;
    }
}

TEST_F(HitEffects, ReusedEffectRestartsAndItsFirstChildKeepsTheEffectsRotation) {
    // Particle counts per system in hierarchy order, used as a fingerprint of how far the effect
    // has played.
    const auto counts = [](const Controls::HitEffectControl& effect) {
        std::vector<Engine::ParticleSystem*> parts;
        effect.GetNode().GetComponentsInChildren(parts);
        std::vector<int> alive;
        for (const Engine::ParticleSystem* part : parts) alive.push_back(part->ParticleCount());
        return alive;
    };
    manager->ShowHitEffect(HitAccuracy::Precise, *track, {0, 0, 0}, {0, 0, 0});
    Controls::HitEffectControl* first = OnTrack().at(0);
    app.StepFrames(20, 1.0 / 60);
    const std::vector<int> midway = counts(*first);
    app.StepFrames(40, 1.0 / 60);  // back in the pool
    ASSERT_FALSE(first->GetNode().ActiveSelf());
    // Something turned the first child meanwhile (a part that keeps its own orientation).
    first->GetNode().Child(0).SetLocalEulerAngles({0, 0, 45});

    // The pool hands out its oldest idle effect: the first one comes back second.
    manager->ShowHitEffect(HitAccuracy::Precise, *track, {0, 0, 0}, {0, 0, 0});
    // With two in the pool, the first effect went to the back of the queue on its return. The call
    // above therefore takes the other one, and this call takes `first`, with the new rotation.
    manager->ShowHitEffect(HitAccuracy::Precise, *track, {1, 0, 0}, {10, 20, 30});
    const auto shown = OnTrack();
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_TRUE(shown[0] == first || shown[1] == first);
    EXPECT_TRUE(first->thisParticle.IsPlaying());
    const Engine::Quaternion effectRotation = first->GetNode().Rotation();
    const Engine::Quaternion childRotation = first->GetNode().Child(0).Rotation();
    // The absolute value is needed because q and -q are the same rotation. Had the child kept its
    // 45 degree turn, the dot would be cos(22.5°), about 0.92, far outside the tolerance.
    EXPECT_NEAR(std::abs(glm::dot(effectRotation, childRotation)), 1.0f, 1e-5f);

    app.StepFrames(20, 1.0 / 60);
    // Equal counts after the same 20 frames need both a cleared system and the same emission as
    // before; leftover particles or a fresh random course could change them.
    EXPECT_EQ(counts(*first), midway) << "rewound: plays as it did the first time";
}

TEST(HitEffectArt, PicturesFadeOutBeforeTheirEdges) {
    struct Case {
        const char* name;
        Engine::Image image;
    };
    const std::vector<Case> cases = {{"ring", Effects::RingImage(64)},      {"glow", Effects::GlowImage(64)},
                                     {"spark", Effects::SparkImage(16, 64)}, {"flash", Effects::FlashImage(128, 32)},
                                     {"puff", Effects::PuffImage(64)}};
    for (const Case& c : cases) {
        const Engine::Image& image = c.image;
        ASSERT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width * image.Height * 4)) << c.name;
        // Pixels are four bytes each, row by row, with alpha last, hence the + 3.
        const auto alpha = [&](int x, int y) {
            return image.Pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                                 static_cast<std::size_t>(x)) * 4 + 3];
        };
        int edgeMax = 0, inside = 0;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const bool edge = x == 0 || y == 0 || x == image.Width - 1 || y == image.Height - 1;
                if (edge) edgeMax = std::max<int>(edgeMax, alpha(x, y));
                else inside = std::max<int>(inside, alpha(x, y));
            }
        // Allows for rounding: 2 of 255 cannot be seen, while a stronger border would draw the
        // outline of the quad.
        EXPECT_LE(edgeMax, 2) << c.name << ": a quad's edge would show";
        EXPECT_GE(inside, 200) << c.name << ": nothing much to see";
    }
    // The ring is hollow; the glow is brightest in the middle.
    const Engine::Image ring = Effects::RingImage(64), glow = Effects::GlowImage(64);
    // Alpha of pixel (32, 32) in a 64-wide image: (2048 + 32) * 4 + 3 = 8323. It is tied to the
    // size 64 used above.
    const std::size_t centre = (32u * 64u + 32u) * 4u + 3u;
    EXPECT_LT(ring.Pixels[centre], 80);
    EXPECT_GT(glow.Pixels[centre], 240);
}

// ---- vibration table -----------------------------------------------------------------------

TEST(VibrationTable, ContentHasOneEntryPerNoteType) {
    // Reads the real content from the source tree, so an edit to that table that drops a note type
    // or zeroes an intensity or duration fails here.
    std::ifstream file(std::string(TOVAMI_SOURCE_DIR) + "/content/DataAssets/VibrationData.json");
    ASSERT_TRUE(file);
    const auto table = Managers::DataManager::ReadVibrationTable(nlohmann::ordered_json::parse(file));
    ASSERT_EQ(table.size(), 5u);
    for (const auto& [type, volume] : table) {
        EXPECT_GT(volume.intensity, 0) << volume.key;
        EXPECT_GT(volume.duration, 0) << volume.key;
    }
    EXPECT_EQ(table.at(Data::NoteType::DFlick).key, "DFlick");
}

TEST(VibrationTable, RepeatedKeyOrMissingTypeIsNamed) {
    const auto entry = [](const char* key) {
        return nlohmann::ordered_json{{"key", key}, {"intensity", 0.5}, {"sharpness", 0.5}, {"duration", 0.02}};
    };
    // The double braces make an object with the single key "volumes", not an array. The loop then
    // adds one valid entry per note type.
    nlohmann::ordered_json all = {{"volumes", nlohmann::ordered_json::array()}};
    for (const char* key : {"Click", "Drag", "DFlick", "Hold", "Flick"}) all["volumes"].push_back(entry(key));

    auto repeated = all;
    repeated["volumes"].push_back(entry("Hold"));
    auto missing = all;
    // Position 3 counts from 0 in the order above, so this removes "Hold"; reordering the keys
    // would make the expected message wrong.
    missing["volumes"].erase(3);
    const std::vector<std::pair<nlohmann::ordered_json, std::string>> broken = {
        {repeated, "\"Hold\" is repeated"}, {missing, "\"Hold\""}, {nlohmann::ordered_json::object(), "volumes"}};
    for (const auto& [asset, named] : broken) {
        // The reader must throw a runtime_error whose text names the culprit. Returning normally
        // reaches ADD_FAILURE, and an exception of another type is not caught here and fails the
        // test.
        try {
            Managers::DataManager::ReadVibrationTable(asset);
            ADD_FAILURE() << "accepted " << asset.dump();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
    // The unchanged table is accepted, which ties the failures above to the edits and not to the
    // common entries.
    EXPECT_EQ(Managers::DataManager::ReadVibrationTable(all).size(), 5u);
}

}  // namespace
}  // namespace TOVAMI::Gameplay
