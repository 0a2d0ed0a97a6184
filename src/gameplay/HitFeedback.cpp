/*
 * Gives a hit its pooled effect, its sound and its vibration. ShowHitEffect takes an effect from
 * its accuracy's pool, hangs it on the given node and queues it by return time; Update brings
 * finished ones back. Init must run first, as it makes the pools. The sound manager loads the
 * chosen sounds on awake and again when the settings change, while vibration requests are merged
 * until OnUpdate may send one. Volume, play counts and the pending vibration sit in the view's
 * Feedback state.
 */
#include "gameplay/HitFeedback.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "gameplay/NoteTypes.h"
#include "engine/audio/AudioEngine.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay::Controls {

// Refuses while a play is still running. The end is stored as a real-time clock value, and Update
// clears the flag once that same clock reaches it.
bool HitEffectControl::TryPlay() {
    if (isPlaying) return false;
    isPlaying = true;
    playingUntil_ = App().GetTime().RealtimeSinceStartup() + Managers::HitEffectManager::HitEffectDuration;
    thisParticle.Simulate(0);
    thisParticle.Play();
    return true;
}

void HitEffectControl::Update() {
    if (isPlaying && App().GetTime().RealtimeSinceStartup() >= playingUntil_) isPlaying = false;
}

}  // namespace TOVAMI::Gameplay::Controls

namespace TOVAMI::Gameplay::Managers {

// ---- effects -------------------------------------------------------------------------------

void HitEffectManager::Init(const View& view) {
    view_.Set(view);
    for (std::size_t i = 0; i < view.hitEffects.size(); ++i) {
        // An accuracy without a template gets no pool; IdleCount then answers −1 and ShowHitEffect
        // does nothing for it.
        if (!view.hitEffects[i]) continue;
        hitEffectPools[i] = std::make_unique<Utils::Pool::ObjectPoolQueue<Controls::HitEffectControl>>(
            view.hitEffects[i], view.hitEffectsLength, GetNode());
    }
    // Room for every pooled effect out at once.
    shown_.resize(static_cast<std::size_t>(std::max(view.hitEffectsLength, 1)) * view.hitEffects.size());
}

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
    auto& effects = hitEffectPools[static_cast<std::size_t>(pool)];
    if (!effects) return;
    Controls::HitEffectControl* effect = effects->PrepareObject();
    // TryPlay refuses while the flag is set, so it is cleared first; otherwise a reused effect
    // could be shown without starting.
    effect->isPlaying = false;
    effect->TryPlay();

    Engine::Node& node = effect->GetNode();
    // The parent comes first, as position, angles and scale are relative to it. Setting all three
    // also overwrites what the last use left.
    node.SetParent(&parent, false);
    node.SetLocalPosition(pos);
    node.SetLocalEulerAngles(rot);
    node.SetLocalScale(Engine::Vector3(view_->Feedback.HitFxSize));
    if (node.ChildCount() > 0) node.Child(0).SetRotation(node.Rotation());

    if (shownCount_ == shown_.size()) {  // more out than the pools first held
        // Doubles, but to no less than 16: 12 full slots become 24, 3 become 16. Entries are moved
        // in queue order, so the oldest lands at 0 and the head restarts there.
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
    // Each entry gets the same duration added to the time of its hit, so return times do not go
    // down along the queue and checking the head is enough.
    while (shownCount_ > 0 && shown_[shownHead_].returnAt <= now) {
        ShownEffect& due = shown_[shownHead_];
        shownHead_ = (shownHead_ + 1) % shown_.size();
        --shownCount_;
        if (Controls::HitEffectControl* effect = due.effect.Get()) {
            // Moved back under the manager before pooling, so an idle effect does not stay tied to
            // the node it was shown on.
            effect->GetNode().SetParent(&GetNode(), true);
            hitEffectPools[static_cast<std::size_t>(due.pool)]->ReturnObject(effect);
        }
        due.effect.Reset();
    }
}

// DefaultEffect and the effect art: HitEffects.cpp.

// ---- hit sounds ----------------------------------------------------------------------------

namespace {

// Returns a reference, so LoadChosenSounds can replace the id in its copy. The order click, drag,
// flick must match HitSoundCategories, which is read with the same index.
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

Engine::Audio::HitSoundPlayer* HitSoundManager::Player() const {
    Engine::Audio::AudioEngine* audio = App().GetAudio();
    return audio ? &audio->HitSounds() : nullptr;
}

void HitSoundManager::OnAwake() {
    LoadChosenSounds(Global::GlobalSettings::CurrentSettings());
    RefreshVolumes();
    // A new choice or volume applies at once, also in the middle of a play.
    settings_.Follow([this](const Global::GlobalSettings& settings) {
        LoadChosenSounds(settings);
        RefreshVolumes();
    });
}

void HitSoundManager::LoadChosenSounds(const Global::GlobalSettings& current) {
    Global::GlobalSettings settings = current;
    bool reset = false;
    for (int i = 0; i < 3; ++i) {
        const auto index = static_cast<std::size_t>(i);
        std::string& id = SoundIdSetting(settings, i);
        if (id == chosen_[index]) continue;  // loaded already
        const std::string_view category = NoteTypes::HitSoundCategories[index];
        // A locked or missing sound falls back to "Default", which itself needs no unlocking. If
        // index 1 holds a locked "Bell", the clip stays null, the id becomes "Default", that clip
        // is loaded, and `reset` leads to one save after the loop.
        const bool locked = id != "Default" && !view_->IsHitSoundUnlocked(id, category);
        Engine::Audio::ClipPtr clip =
            locked ? nullptr : Engine::Resources::Load<Engine::Audio::AudioClip>(HitSoundPath(category, id));
        if (!clip) {
            reset = reset || id != "Default";
            id = "Default";
            clip = Engine::Resources::Load<Engine::Audio::AudioClip>(HitSoundPath(category, "Default"));
        }
        SetHitSound(i, std::move(clip));
        // Records what was really chosen, before the save below: should saving call the follower
        // again, the ids match and nothing is loaded or saved twice.
        chosen_[index] = id;
    }
    if (reset) Global::GlobalSettings::SaveSettings(settings);
}

void HitSoundManager::OnDestroy() {
    // Done first, since the follower captures `this` and must not load sounds into a manager that
    // is being torn down.
    settings_.Reset();
    Engine::Audio::HitSoundPlayer* player = Player();
    for (int& id : _lowLatencyIds) {
        if (player && id >= 0) player->Unload(id);
        id = -1;
    }
}

// The clip is kept even without a player. With one, the old id is unloaded before the new clip is
// loaded; an empty clip leaves −1, for which nothing is played.
void HitSoundManager::SetHitSound(int soundIndex, Engine::Audio::ClipPtr clip) {
    if (soundIndex < 0 || soundIndex >= 3) return;
    const auto index = static_cast<std::size_t>(soundIndex);
    _lowLatencySounds[index] = std::move(clip);
    Engine::Audio::HitSoundPlayer* player = Player();
    if (!player) return;
    if (_lowLatencyIds[index] >= 0) player->Unload(_lowLatencyIds[index]);
    _lowLatencyIds[index] = _lowLatencySounds[index] ? player->Load(_lowLatencySounds[index]) : -1;
}

const Engine::Audio::ClipPtr& HitSoundManager::HitSound(int soundIndex) const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const Engine::Audio::ClipPtr none;
    if (soundIndex < 0 || soundIndex >= 3) return none;
    return _lowLatencySounds[static_cast<std::size_t>(soundIndex)];
}

void HitSoundManager::RefreshVolumes() {
    HitFeedbackState& feedback = view_->Feedback;
    feedback._hitSoundVolume = Global::GlobalSettings::CurrentSettings().HitSoundVolume;
    if (Engine::Audio::HitSoundPlayer* player = Player()) player->SetAllVolumes(feedback._hitSoundVolume);
    feedback._lowLatencyOptions.Volume = feedback._hitSoundVolume;
}

void HitSoundManager::Play(int soundIndex) { PlayByLowLatencyAudio(soundIndex); }

void HitSoundManager::PlayByLowLatencyAudio(int soundIndex) {
    HitFeedbackState& feedback = view_->Feedback;
    if (soundIndex < 0 || soundIndex >= 3) return;
    // At or below 0.01 a sound is muted and not counted. Above that the count rises even when
    // there is no player or no loaded sound.
    if (feedback._hitSoundVolume <= 0.01f) return;
    const auto index = static_cast<std::size_t>(soundIndex);
    ++feedback.PlayedCounts[index];
    Engine::Audio::HitSoundPlayer* player = Player();
    if (player && _lowLatencyIds[index] >= 0) player->Play(_lowLatencyIds[index], feedback._lowLatencyOptions);
}

// ---- vibration -----------------------------------------------------------------------------

void HapticManager::PrepareHaptic(const HapticVolume& volume) {
    HitFeedbackState& feedback = view_->Feedback;
    if (!feedback.isNeedToPlay) {
        feedback.PendingHaptic = volume;
        feedback.isNeedToPlay = true;
        return;
    }
    HapticVolume& pending = feedback.PendingHaptic;
    // The larger of each value wins, so waiting requests merge into one: (0.4, 0.9, 0.05) and
    // (0.8, 0.2, 0.1) give (0.8, 0.9, 0.1).
    pending.intensity = std::max(pending.intensity, volume.intensity);
    pending.sharpness = std::max(pending.sharpness, volume.sharpness);
    pending.duration = std::max(pending.duration, volume.duration);
}

void HapticManager::OnUpdate() {
    HitFeedbackState& feedback = view_->Feedback;
    if (!feedback.isNeedToPlay) return;
    const double now = App().GetTime().GameTimeAsDouble();
    // More than 0.05 s must lie between two vibrations. After one at 10.00, a request at 10.03
    // stays pending, still open to merging, and can go out at 10.06.
    if (!(now - feedback.lastTime > 0.05)) return;
    IHaptics& output = view_->Output;
    const HapticVolume& pending = feedback.PendingHaptic;
    if (output.IsSupported()) output.PlayContinuous(pending.intensity, pending.sharpness, pending.duration);
    feedback.isNeedToPlay = false;
    feedback.lastTime = now;
}

// Null is replaced by none_, so haptics_ is never set to null here. Only the pointer is stored;
// the caller keeps ownership.
void HapticManager::SetHaptics(IHaptics* haptics) { haptics_ = haptics ? haptics : &none_; }

}  // namespace TOVAMI::Gameplay::Managers
