/*
 * Plays interface sounds through a coroutine that fetches the clip, plays it and then trims the
 * cache. Each manager holds its own clips and audio source, while the queue of keys and the load
 * count are static and outlast it. A load can finish frames later, so the code checks after
 * waiting that this manager is still the live one.
 */
#include "common/UISoundManager.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::GameUI::Global::Managers {

using Engine::Audio::AudioClip;
using Engine::Audio::ClipPtr;

std::deque<std::string> UISoundManager::KeyQueue;
std::int32_t UISoundManager::soundLength = 0;

UISoundManager::~UISoundManager() = default;

UISoundManager* UISoundManager::Alive() {
    UISoundManager* const manager = Instance();
    return manager && !manager->IsBeingDestroyed() ? manager : nullptr;
}

void UISoundManager::OnAwake() {
    if (Instance() != this) return;  // a second manager, going already
    if (Engine::Audio::AudioEngine* audio = App().GetAudio()) {
        soundSource_ = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
    }
}

void UISoundManager::OnDestroy() {
    soundSource_.reset();  // sources must go before the mixer
}

void UISoundManager::Play(std::string_view soundKey, std::optional<float> soundVolume) {
    UISoundManager* const manager = Alive();
    if (!manager) return;
    // The key is copied into a string because the coroutine can outlive the caller's view.
    manager->Run(manager->PlayRoutine(std::string(soundKey), soundVolume));
}

void UISoundManager::Play(std::span<const std::string> soundKeys) {
    for (const std::string& key : soundKeys) Play(key);
}

Engine::Task<> UISoundManager::PlayRoutine(std::string soundKey, std::optional<float> soundVolume) {
    const ClipPtr clip = co_await LoadSound(soundKey);
    if (clip && soundSource_ && Alive() == this) {
        // Read after the load, so a volume setting changed during the wait applies.
        const float volume = soundVolume ? *soundVolume : ::TOVAMI::Global::GlobalSettings::CurrentSettings().UIVolume;
        soundSource_->PlayOneShot(clip, volume);
    }
    TryToReturnSounds();
}

Engine::Task<ClipPtr> UISoundManager::LoadSound(std::string soundKey) {
    if (const auto cached = soundDict_.find(soundKey); cached != soundDict_.end()) co_return cached->second;

    const std::string path = std::string(SoundFolder) + soundKey;
    const auto request = Engine::Resources::LoadAsync<AudioClip>(path);
    std::shared_ptr<AudioClip> clip = co_await request;
    if (soundKey.starts_with(HitSoundPrefix)) {
        // A preview is played and dropped: no copy stays behind, not even in the resource cache.
        Engine::Resources::Release(path);
        co_return clip;
    }
    if (clip && Alive() == this) {
        soundDict_[soundKey] = clip;
        // The queue may still list this key from an earlier manager; it then keeps its old place.
        if (std::find(KeyQueue.begin(), KeyQueue.end(), soundKey) == KeyQueue.end()) KeyQueue.push_back(soundKey);
        ++soundLength;
    }
    co_return clip;
}

void UISoundManager::TryToReturnSounds() {
    // Both sides are widened to a signed type, since comparing int32 with uint32 directly would
    // turn a negative count into a huge one. With the default limit of 8, a count of 9 releases
    // one sound; a call never releases more.
    if (static_cast<std::int64_t>(soundLength) <= static_cast<std::int64_t>(maxSoundLength)) return;
    if (KeyQueue.empty()) return;
    const std::string oldest = std::move(KeyQueue.front());
    KeyQueue.pop_front();
    const auto cached = soundDict_.find(oldest);
    if (cached == soundDict_.end()) return;
    soundDict_.erase(cached);
    Engine::Resources::Release(std::string(SoundFolder) + oldest);
    --soundLength;
}

}  // namespace TOVAMI::GameUI::Global::Managers
