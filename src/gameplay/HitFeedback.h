#pragma once
// What a judged note produces besides its count: a particle effect on its track's judgement line,
// a hit sound through the low-latency player, and a merged, rate-limited vibration.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/ObjectPoolQueue.h"
#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/audio/AudioClip.h"
#include "gameplay/Judgement.h"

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
    // Rewinds and plays the particles unless they are still playing from an earlier hit.
    bool TryPlay();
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

    // Builds the pools (the scene calls it once the templates are set).
    void CreatePools();
    // Fire and forget: `pos` and `rot` (Euler degrees) are local to `parent` (the track's node).
    // Miss shows nothing. Without a live manager nothing happens.
    static void ShowHitEffect(HitAccuracy accuracy, Engine::Node& parent, const Engine::Vector3& pos,
                              const Engine::Vector3& rot);

private:
    std::array<std::unique_ptr<Utils::Pool::ObjectPoolQueue<Controls::HitEffectControl>>, 3> hitEffectPools;
};

class HitSoundManager final : public Utils::Singleton::SceneSingleton<HitSoundManager> {
public:
    inline static float _hitSoundVolume = 1;

    // Index 0 Click, 1 Drag, 2 Flick. Without a live manager (or without sound) nothing plays.
    static void Play(int soundIndex);
    static void PlayByLowLatencyAudio(int soundIndex);
    static void SetHitSound(int soundIndex, Engine::Audio::ClipPtr clip);
    static void RefreshVolumes();

    // Hit sounds played since the scene started, by index (tests and the bot's report).
    static const std::array<int, 3>& PlayedCounts() { return played_; }

protected:
    void OnAwake() override;

private:
    inline static std::array<Engine::Audio::ClipPtr, 3> _lowLatencySounds{};
    inline static std::array<int, 3> played_{};
};

class HapticManager final : public Utils::Singleton::SceneSingleton<HapticManager> {
public:
    static void PrepareHaptic(const HapticVolume& volume);
    // Once per frame at the end of the level step.
    static void OnUpdate();
    // The output; null means none (the desktop default).
    static void SetHaptics(IHaptics* haptics);
    static void ResetForTests();

private:
    inline static HapticVolume pending_;
    inline static bool isNeedToPlay = false;
    inline static double lastTime = -1e9;
    inline static IHaptics* haptics_ = nullptr;
};

}  // namespace TOVAMI::Gameplay::Managers
