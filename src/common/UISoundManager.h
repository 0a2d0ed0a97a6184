#pragma once
// Short interface sounds played by name. A sound key is a resource path below "Sounds/"
// ("Loading_In", "Unlock_Popup", "HitSounds/NoteSFX_Click_Default"); clips load on first use and
// the most recent ones stay cached, the oldest released once more than `maxSoundLength` are held.
// Hit-sound previews ("HitSounds/…") are loaded every time and never cached (nor left in the
// resource cache).
//
// A scene singleton: the first manager awoken is Instance. A manager whose scene object is being
// destroyed no longer plays or caches anything. Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/SceneSingleton.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace TOVAMI::GameUI::Global::Managers {

class UISoundManager : public Utils::Singleton::SceneSingleton<UISoundManager> {
public:
    static constexpr std::string_view SoundFolder = "Sounds/";
    static constexpr std::string_view HitSoundPrefix = "HitSounds/";

    UISoundManager() = default;
    ~UISoundManager() override;

    // Plays the sound once at `soundVolume` (0 … 1), or at the user's interface volume when
    // none is given; loads it first when it is not cached. Nothing when no manager is alive.
    // Returns at once; the sound starts when its load completes (a later frame when not cached).
    static void Play(std::string_view soundKey, std::optional<float> soundVolume = std::nullopt);
    // Play of each key in order, at the user's interface volume.
    static void Play(std::span<const std::string> soundKeys);

    // The cached clip at once, else the clip loaded from "Sounds/" + soundKey (null when missing),
    // cached unless it is a hit-sound preview.
    Engine::Task<Engine::Audio::ClipPtr> LoadSound(std::string soundKey);
    // Releases the oldest cached sound when more than maxSoundLength loads are counted.
    void TryToReturnSounds();

    // Number of cached loads above which the oldest sound is released.
    std::uint32_t maxSoundLength = 8;

    const std::map<std::string, Engine::Audio::ClipPtr, std::less<>>& SoundDict() const { return soundDict_; }
    // The one-shot source, null when the application runs without sound.
    Engine::Audio::AudioSource* SoundSource() const { return soundSource_.get(); }

    // Cached keys, oldest first; kept across managers (scenes).
    static std::deque<std::string> KeyQueue;
    // Loads put into a cache minus releases; kept across managers (scenes).
    static std::int32_t soundLength;

protected:
    void OnAwake() override;
    void OnDestroy() override;

private:
    // Instance, unless it is being destroyed.
    static UISoundManager* Alive();
    Engine::Task<> PlayRoutine(std::string soundKey, std::optional<float> soundVolume);

    std::unique_ptr<Engine::Audio::AudioSource> soundSource_;
    std::map<std::string, Engine::Audio::ClipPtr, std::less<>> soundDict_;
};

}  // namespace TOVAMI::GameUI::Global::Managers
