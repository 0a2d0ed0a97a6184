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

namespace TOVAMI::Engine {
class ParticleSystem;
}

namespace TOVAMI::Gameplay {

struct HapticVolume {
    std::string key;  // the note type's name in the vibration table
    float intensity = 0;
    float sharpness = 0;
    float duration = 0;  // seconds
    HapticVolume() = default;
    HapticVolume(std::string key, float intensity, float sharpness, float duration)
        : key(std::move(key)), intensity(intensity), sharpness(sharpness), duration(duration) {}
};

// The platform's vibration output. The desktop has none; a test can install a recorder.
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
    Engine::ParticleSystem* thisParticle = nullptr;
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
    inline static float HitFxSize = 1;

    std::array<EffectTemplate, 3> hitEffects;  // Precise, Great, Blur
    int hitEffectsLength = 16;

    // Builds the pools (the scene calls it once the templates are set; Start builds them when it
    // was not called). A missing template leaves its accuracy without effects.
    void CreatePools();
    // Fire and forget: `pos` and `rot` (Euler degrees) are local to `parent` (the track's node).
    // Miss shows nothing. Without a live manager nothing happens.
    static void ShowHitEffect(HitAccuracy accuracy, Engine::Node& parent, const Engine::Vector3& pos,
                              const Engine::Vector3& rot);

    // The game's own effect of an accuracy (Precise: a gold-white ring, core, line flash and
    // sparks; Great: the same, light blue and smaller; Blur: a dim violet puff; Miss is given
    // Blur's). Its pictures come from the current application's renderer, made once and shared.
    static EffectTemplate DefaultEffect(HitAccuracy accuracy);

    // Idle effects of an accuracy's pool (−1 without a pool), and effects out on tracks (tests).
    int IdleCount(HitAccuracy accuracy) const;
    int ShownCount() const { return static_cast<int>(shownCount_); }

protected:
    void Start() override;
    // Returns the effects whose time is up.
    void Update() override;

private:
    struct ShownEffect {
        Engine::WeakRef<Controls::HitEffectControl> effect;
        int pool = 0;
        double returnAt = 0;  // real time
    };
    void Show(int pool, Engine::Node& parent, const Engine::Vector3& pos, const Engine::Vector3& rot);
    void ReturnDue(double now);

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
    inline static float _hitSoundVolume = 1;
    // Whether the player may use hit sound `id` of `category` ("Click", "Drag", "Flick"); null
    // allows every sound that exists. The profile's unlock state plugs in here; "Default" is
    // never asked about.
    using UnlockCheck = bool (*)(std::string_view id, std::string_view category);
    inline static UnlockCheck IsHitSoundUnlocked = nullptr;

    // Index 0 Click, 1 Drag, 2 Flick. Without a live manager (or without sound) nothing plays.
    static void Play(int soundIndex);
    static void PlayByLowLatencyAudio(int soundIndex);
    static void SetHitSound(int soundIndex, Engine::Audio::ClipPtr clip);
    static void RefreshVolumes();

    // Hit sounds played since the scene started, by index (tests and the bot's report). A play is
    // counted when the manager lives and the volume is above 0.01, with or without a sound device.
    static const std::array<int, 3>& PlayedCounts() { return played_; }
    // The sound of an index (null when none could be loaded).
    static const Engine::Audio::ClipPtr& HitSound(int soundIndex);
    static const Engine::Audio::HitPlayOptions& PlayOptions() { return _lowLatencyOptions; }

protected:
    // Loads the chosen sounds (a missing or locked choice falls back to "Default", saved) and
    // applies the volume.
    void OnAwake() override;

private:
    // The low-latency player of the current application, or null without sound.
    static Engine::Audio::HitSoundPlayer* Player();
    // Loads every kept sound into `player` when it is not the one they were loaded into.
    static void EnsureLoadedInto(Engine::Audio::HitSoundPlayer& player);

    inline static std::array<Engine::Audio::ClipPtr, 3> _lowLatencySounds{};
    inline static std::array<int, 3> _lowLatencyIds{-1, -1, -1};  // sound ids in loadedInto_
    inline static Engine::Audio::HitSoundPlayer* loadedInto_ = nullptr;
    inline static Engine::Audio::HitPlayOptions _lowLatencyOptions{0, 0, 0, false};
    inline static std::array<int, 3> played_{};
};

class HapticManager final : public Utils::Singleton::SceneSingleton<HapticManager> {
public:
    // Queues a vibration, merged (maximum of each value) with one already pending. Ignored without
    // a live manager.
    static void PrepareHaptic(const HapticVolume& volume);
    // Once per frame at the end of the level step.
    static void OnUpdate();
    // The output; null means none (the desktop default). Not owned.
    static void SetHaptics(IHaptics* haptics);
    static IHaptics* Haptics() { return haptics_; }
    // Forgets the pending vibration, the rate limit's last time and the output.
    static void ResetForTests();

private:
    inline static HapticVolume pending_;
    inline static bool isNeedToPlay = false;
    inline static double lastTime = -1e9;
    inline static IHaptics* haptics_ = nullptr;
};

}  // namespace TOVAMI::Gameplay::Managers
