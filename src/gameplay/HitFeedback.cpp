#include "gameplay/HitFeedback.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay::Controls {

bool HitEffectControl::TryPlay() {
    if (isPlaying) return false;
    isPlaying = true;
    playingUntil_ = App().GetTime().RealtimeSinceStartup() + Managers::HitEffectManager::HitEffectDuration;
    if (thisParticle) {
        thisParticle->Simulate(0);
        thisParticle->Play();
    }
    return true;
}

void HitEffectControl::Update() {
    if (isPlaying && App().GetTime().RealtimeSinceStartup() >= playingUntil_) isPlaying = false;
}

}  // namespace TOVAMI::Gameplay::Controls

namespace TOVAMI::Gameplay::Managers {

// ---- effects -------------------------------------------------------------------------------

void HitEffectManager::CreatePools() {
    for (std::size_t i = 0; i < hitEffects.size(); ++i) {
        if (hitEffectPools[i] || !hitEffects[i]) continue;
        hitEffectPools[i] = std::make_unique<Utils::Pool::ObjectPoolQueue<Controls::HitEffectControl>>(
            hitEffects[i], hitEffectsLength, GetNode());
    }
    // Room for every pooled effect out at once.
    const std::size_t room = static_cast<std::size_t>(std::max(hitEffectsLength, 1)) * hitEffects.size();
    if (shown_.size() < room) {
        std::vector<ShownEffect> ring(room);
        for (std::size_t i = 0; i < shownCount_; ++i) ring[i] = std::move(shown_[(shownHead_ + i) % shown_.size()]);
        shown_ = std::move(ring);
        shownHead_ = 0;
    }
}

void HitEffectManager::Start() { CreatePools(); }

int HitEffectManager::IdleCount(HitAccuracy accuracy) const {
    const auto index = static_cast<std::size_t>(accuracy);
    if (index >= hitEffectPools.size() || !hitEffectPools[index]) return -1;
    return hitEffectPools[index]->Count();
}

void HitEffectManager::ShowHitEffect(HitAccuracy accuracy, Engine::Node& parent, const Engine::Vector3& pos,
                                     const Engine::Vector3& rot) {
    if (accuracy == HitAccuracy::Miss) return;
    const int pool = static_cast<int>(accuracy);
    if (pool < 0 || pool >= 3) return;
    if (HitEffectManager* manager = Instance()) manager->Show(pool, parent, pos, rot);
}

void HitEffectManager::Show(int pool, Engine::Node& parent, const Engine::Vector3& pos, const Engine::Vector3& rot) {
    auto& effects = hitEffectPools[static_cast<std::size_t>(pool)];
    if (!effects) return;
    Controls::HitEffectControl* effect = effects->PrepareObject();
    effect->isPlaying = false;
    effect->TryPlay();

    Engine::Node& node = effect->GetNode();
    node.SetParent(&parent, false);
    node.SetLocalPosition(pos);
    node.SetLocalEulerAngles(rot);
    node.SetLocalScale(Engine::Vector3(HitFxSize));
    if (node.ChildCount() > 0) node.Child(0).SetRotation(node.Rotation());

    if (shownCount_ == shown_.size()) {  // more out than the pools first held
        std::vector<ShownEffect> ring(std::max<std::size_t>(shown_.size() * 2, 16));
        for (std::size_t i = 0; i < shownCount_; ++i) ring[i] = std::move(shown_[(shownHead_ + i) % shown_.size()]);
        shown_ = std::move(ring);
        shownHead_ = 0;
    }
    shown_[(shownHead_ + shownCount_) % shown_.size()] = {effect, pool,
                                                          App().GetTime().RealtimeSinceStartup() + HitEffectDuration};
    ++shownCount_;
}

void HitEffectManager::Update() { ReturnDue(App().GetTime().RealtimeSinceStartup()); }

void HitEffectManager::ReturnDue(double now) {
    while (shownCount_ > 0 && shown_[shownHead_].returnAt <= now) {
        ShownEffect& due = shown_[shownHead_];
        shownHead_ = (shownHead_ + 1) % shown_.size();
        --shownCount_;
        if (Controls::HitEffectControl* effect = due.effect.Get()) {
            effect->GetNode().SetParent(&GetNode(), true);
            hitEffectPools[static_cast<std::size_t>(due.pool)]->ReturnObject(effect);
        }
        due.effect.Reset();
    }
}

// DefaultEffect and the effect art: HitEffects.cpp.

// ---- hit sounds ----------------------------------------------------------------------------

namespace {

constexpr std::array<const char*, 3> SoundCategories = {"Click", "Drag", "Flick"};

std::string& SoundIdSetting(Global::GlobalSettings& settings, int index) {
    switch (index) {
        case 0: return settings.ClickSoundResId;
        case 1: return settings.DragSoundResId;
        default: return settings.FlickSoundResId;
    }
}

std::string HitSoundPath(std::string_view category, std::string_view id) {
    std::string path = "Sounds/HitSounds/NoteSFX_";
    path += category;
    path += '_';
    path += id;
    return path;
}

}  // namespace

Engine::Audio::HitSoundPlayer* HitSoundManager::Player() {
    Engine::Application* app = Engine::Application::TryCurrent();
    Engine::Audio::AudioEngine* audio = app ? app->GetAudio() : nullptr;
    return audio ? &audio->HitSounds() : nullptr;
}

void HitSoundManager::EnsureLoadedInto(Engine::Audio::HitSoundPlayer& player) {
    if (loadedInto_ == &player) return;
    for (std::size_t i = 0; i < _lowLatencySounds.size(); ++i)
        _lowLatencyIds[i] = _lowLatencySounds[i] ? player.Load(_lowLatencySounds[i]) : -1;
    loadedInto_ = &player;
}

void HitSoundManager::OnAwake() {
    played_ = {};
    Global::GlobalSettings settings = Global::GlobalSettings::CurrentSettings();
    bool reset = false;
    for (int i = 0; i < 3; ++i) {
        const char* category = SoundCategories[static_cast<std::size_t>(i)];
        std::string& id = SoundIdSetting(settings, i);
        const bool locked = id != "Default" && IsHitSoundUnlocked && !IsHitSoundUnlocked(id, category);
        Engine::Audio::ClipPtr clip =
            locked ? nullptr : Engine::Resources::Load<Engine::Audio::AudioClip>(HitSoundPath(category, id));
        if (!clip) {
            reset = reset || id != "Default";
            id = "Default";
            clip = Engine::Resources::Load<Engine::Audio::AudioClip>(HitSoundPath(category, "Default"));
        }
        SetHitSound(i, std::move(clip));
    }
    if (reset) Global::GlobalSettings::SaveSettings(settings);
    RefreshVolumes();
}

void HitSoundManager::SetHitSound(int soundIndex, Engine::Audio::ClipPtr clip) {
    if (soundIndex < 0 || soundIndex >= 3) return;
    const auto index = static_cast<std::size_t>(soundIndex);
    _lowLatencySounds[index] = std::move(clip);
    Engine::Audio::HitSoundPlayer* player = Player();
    if (!player) return;
    if (loadedInto_ != player) {
        EnsureLoadedInto(*player);
        return;
    }
    if (_lowLatencyIds[index] >= 0) player->Unload(_lowLatencyIds[index]);
    _lowLatencyIds[index] = _lowLatencySounds[index] ? player->Load(_lowLatencySounds[index]) : -1;
}

const Engine::Audio::ClipPtr& HitSoundManager::HitSound(int soundIndex) {
    static const Engine::Audio::ClipPtr none;
    if (soundIndex < 0 || soundIndex >= 3) return none;
    return _lowLatencySounds[static_cast<std::size_t>(soundIndex)];
}

void HitSoundManager::RefreshVolumes() {
    _hitSoundVolume = Global::GlobalSettings::CurrentSettings().HitSoundVolume;
    if (Engine::Audio::HitSoundPlayer* player = Player()) player->SetAllVolumes(_hitSoundVolume);
    _lowLatencyOptions.Volume = _hitSoundVolume;
}

void HitSoundManager::Play(int soundIndex) { PlayByLowLatencyAudio(soundIndex); }

void HitSoundManager::PlayByLowLatencyAudio(int soundIndex) {
    if (!Instance() || soundIndex < 0 || soundIndex >= 3) return;
    if (_hitSoundVolume <= 0.01f) return;
    const auto index = static_cast<std::size_t>(soundIndex);
    ++played_[index];
    Engine::Audio::HitSoundPlayer* player = Player();
    if (!player) return;
    EnsureLoadedInto(*player);
    if (_lowLatencyIds[index] >= 0) player->Play(_lowLatencyIds[index], _lowLatencyOptions);
}

// ---- vibration -----------------------------------------------------------------------------

namespace {

double GameTimeNow() {
    const Engine::Application* app = Engine::Application::TryCurrent();
    return app ? app->GetTime().GameTimeAsDouble() : 0.0;
}

}  // namespace

void HapticManager::PrepareHaptic(const HapticVolume& volume) {
    if (!Instance()) return;
    if (!isNeedToPlay) {
        pending_ = volume;
        isNeedToPlay = true;
        return;
    }
    pending_.intensity = std::max(pending_.intensity, volume.intensity);
    pending_.sharpness = std::max(pending_.sharpness, volume.sharpness);
    pending_.duration = std::max(pending_.duration, volume.duration);
}

void HapticManager::OnUpdate() {
    if (!isNeedToPlay) return;
    const double now = GameTimeNow();
    if (!(now - lastTime > 0.05)) return;
    if (haptics_ && haptics_->IsSupported())
        haptics_->PlayContinuous(pending_.intensity, pending_.sharpness, pending_.duration);
    isNeedToPlay = false;
    lastTime = now;
}

void HapticManager::SetHaptics(IHaptics* haptics) { haptics_ = haptics; }

void HapticManager::ResetForTests() {
    pending_ = HapticVolume();
    isNeedToPlay = false;
    lastTime = -1e9;
    haptics_ = nullptr;
}

}  // namespace TOVAMI::Gameplay::Managers
