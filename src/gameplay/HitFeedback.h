#pragma once
// What a judged note produces besides its count: a particle effect on its track's judgement line,
// a hit sound through the low-latency player, and a merged, rate-limited vibration.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ObjectPoolQueue.h"
#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/HitSoundPlayer.h"
#include "common/Judgement.h"
#include "gameplay/PlaySession.h"
#include "gameplay/SettingsSubscription.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Engine {
class ParticleSystem;
}

namespace TOVAMI::Gameplay {

// The platform's vibration output. The desktop has none; a test can hand a recorder to its play.
class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual bool IsSupported() const = 0;
    virtual void PlayContinuous(float intensity, float sharpness, float duration) = 0;
};

}  // namespace TOVAMI::Gameplay

namespace TOVAMI::Gameplay::Controls {

class HitEffectControl final : public Engine::Component {
public:
    explicit HitEffectControl(Engine::ParticleSystem& particle) : thisParticle(particle) {}

    Engine::ParticleSystem& thisParticle;
    bool isPlaying = false;
    // Rewinds and plays the particles unless they are still playing from an earlier hit; the mark
    // clears after HitEffectDuration seconds of real time.
    bool TryPlay();

protected:
    void Awake() override { isPlaying = false; }
    // Shown again: taken from the pool.
    void OnEnable() override { isPlaying = false; }
    void Update() override;

private:
    double playingUntil_ = 0;  // real time
};

}  // namespace TOVAMI::Gameplay::Controls

namespace TOVAMI::Gameplay::Managers {

class HitEffectManager final : public Utils::Singleton::SceneSingleton<HitEffectManager> {
public:
    using EffectTemplate = Utils::Pool::ObjectPoolQueue<Controls::HitEffectControl>::Template;
    static constexpr float HitEffectDuration = 0.8f;

    struct View {
        HitFeedbackState& Feedback;                // HitFxSize
        std::array<EffectTemplate, 3> hitEffects;  // Precise, Great, Blur
        int hitEffectsLength = 16;                 // effects made up front per template
    };
    // Builds the pools; a missing template leaves its accuracy without effects.
    void Init(const View& view);
    const View& Parts() const { return *view_; }

    // Fire and forget: `pos` and `rot` (Euler degrees) are local to `parent` (the track's node).
    // Miss shows nothing.
    void ShowHitEffect(HitAccuracy accuracy, Engine::Node& parent, const Engine::Vector3& pos,
                       const Engine::Vector3& rot);

    // The game's own effect of an accuracy (Precise: a gold-white ring, core, line flash and
    // sparks; Great: the same, light blue and smaller; Blur: a dim violet puff; Miss is given
    // Blur's). Its pictures come from the current application's renderer, made once and shared.
    static EffectTemplate DefaultEffect(HitAccuracy accuracy);

    // Idle effects of an accuracy's pool (−1 without a pool), and effects out on tracks (tests).
    int IdleCount(HitAccuracy accuracy) const;
    int ShownCount() const { return static_cast<int>(shownCount_); }

protected:
    // Returns the effects whose time is up.
    void Update() override;

private:
    struct ShownEffect {
        Engine::WeakRef<Controls::HitEffectControl> effect;
        int pool = 0;
        double returnAt = 0;  // real time
    };
    void ReturnDue(double now);

    Wired<View> view_;
    std::array<std::unique_ptr<Utils::Pool::ObjectPoolQueue<Controls::HitEffectControl>>, 3> hitEffectPools;
    // Effects out on tracks, oldest first (every effect stays out equally long): a ring over a
    // vector sized for every pooled effect, so a steady stream of hits allocates nothing; it
    // doubles only when more effects are out than the pools first held.
    std::vector<ShownEffect> shown_;
    std::size_t shownHead_ = 0;
    std::size_t shownCount_ = 0;
};

class HitSoundManager final : public Utils::Singleton::SceneSingleton<HitSoundManager> {
public:
    // Whether the player may use hit sound `id` of `category` ("Click", "Drag", "Flick"). The
    // profile's unlock state plugs in here; "Default" is never asked about.
    using UnlockCheck = bool (*)(std::string_view id, std::string_view category);
    // The program's rule, given to every play; allows every sound that exists until set.
    inline static UnlockCheck IsHitSoundUnlocked = [](std::string_view, std::string_view) { return true; };

    struct View {
        HitFeedbackState& Feedback;  // volume, play options, the sounds played
        UnlockCheck IsHitSoundUnlocked;
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // Index 0 Click, 1 Drag, 2 Flick. Without a sound device nothing is heard, the play is counted.
    void Play(int soundIndex);
    void PlayByLowLatencyAudio(int soundIndex);
    void SetHitSound(int soundIndex, Engine::Audio::ClipPtr clip);
    void RefreshVolumes();

    // The sound of an index (null when none could be loaded).
    const Engine::Audio::ClipPtr& HitSound(int soundIndex) const;
    const Engine::Audio::HitPlayOptions& PlayOptions() const { return view_->Feedback._lowLatencyOptions; }

protected:
    // Loads the chosen sounds and applies the volume, and again whenever the settings change.
    void OnAwake() override;
    // The sounds leave the low-latency player with the manager.
    void OnDestroy() override;

private:
    // Loads the sounds `settings` choose that are not loaded yet; a missing or locked choice falls
    // back to "Default", which is saved.
    void LoadChosenSounds(const Global::GlobalSettings& settings);
    // The low-latency player of the application, or null without sound.
    Engine::Audio::HitSoundPlayer* Player() const;

    Wired<View> view_;
    SettingsSubscription settings_;
    std::array<std::string, 3> chosen_;  // the sound id loaded at each index
    std::array<Engine::Audio::ClipPtr, 3> _lowLatencySounds{};
    std::array<int, 3> _lowLatencyIds{-1, -1, -1};  // sound ids in the player; -1: not loaded
};

class HapticManager final : public Utils::Singleton::SceneSingleton<HapticManager> {
public:
    struct View {
        HitFeedbackState& Feedback;  // the pending vibration and the rate limit
        IHaptics& Output;
    };
    void Init(const View& view) { view_.Set(view); }

    // Queues a vibration, merged (maximum of each value) with one already pending.
    void PrepareHaptic(const HapticVolume& volume);
    // Once per frame at the end of the level step.
    void OnUpdate();

    // The program's vibration output, given to every play: none (an output that supports nothing)
    // until one is installed. Not owned; SetHaptics(nullptr) puts "none" back.
    static void SetHaptics(IHaptics* haptics);
    static IHaptics* Haptics() { return haptics_; }

private:
    struct NoHaptics final : IHaptics {
        bool IsSupported() const override { return false; }
        void PlayContinuous(float, float, float) override {}
    };
    inline static NoHaptics none_;
    inline static IHaptics* haptics_ = &none_;

    Wired<View> view_;
};

}  // namespace TOVAMI::Gameplay::Managers
