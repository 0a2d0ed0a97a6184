/*
 * Plays short loaded sounds on a run of mixer voices set aside for this player. The play calls
 * turn a sound id into a clip and a voice, and Start brings the options into range and queues the
 * voice start. Voice numbers seen by callers count from 0 within the pool; firstVoice_ is added
 * when one goes to the mixer.
 */
#include "engine/audio/HitSoundPlayer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/MixerCore.h"

namespace TOVAMI::Engine::Audio {

HitSoundPlayer::HitSoundPlayer(Mixer& mixer, const AudioDevice* device, int voiceCount)
    : mixer_(mixer),
      device_(device),
      firstVoice_(mixer.Core().ReserveVoices(voiceCount)),
      voiceCount_(voiceCount) {}

HitSoundPlayer::~HitSoundPlayer() {
    // The stop is queued before the voices are given back, so it comes ahead of any start from
    // their next owner.
    StopAll();
    mixer_.Core().ReleaseVoices(firstVoice_, voiceCount_);
}

int HitSoundPlayer::Load(ClipPtr clip) {
    if (!clip) throw std::invalid_argument("HitSoundPlayer: no clip to load");
    if (clip->Frequency() != mixer_.SampleRate()) {
        throw std::invalid_argument("HitSoundPlayer: clip \"" + clip->Name() +
                                    "\" is not at the mixer's sample rate");
    }
    // Freed ids are used again, lowest first: with 0, 1 and 2 loaded and 1 unloaded, the next
    // sound becomes 1. An id kept after Unload may thus name another sound.
    for (std::size_t id = 0; id < sounds_.size(); ++id) {
        if (!sounds_[id]) {
            sounds_[id] = std::move(clip);
            return static_cast<int>(id);
        }
    }
    sounds_.push_back(std::move(clip));
    return static_cast<int>(sounds_.size() - 1);
}

void HitSoundPlayer::Unload(int soundId) {
    // Voices hold their own reference, so a sound being heard stays valid until it ends.
    if (IsLoaded(soundId)) sounds_[static_cast<std::size_t>(soundId)].reset();
}

bool HitSoundPlayer::IsLoaded(int soundId) const {
    return soundId >= 0 && static_cast<std::size_t>(soundId) < sounds_.size() &&
           sounds_[static_cast<std::size_t>(soundId)] != nullptr;
}

int HitSoundPlayer::GetFreeVoice() {
    return mixer_.Core().PickVoice(firstVoice_, voiceCount_, cursor_) - firstVoice_;
}

int HitSoundPlayer::Play(int soundId, const HitPlayOptions& options) {
    const std::int64_t startFrame = device_ != nullptr ? device_->ImmediateStartFrame() : -1;
    return PlayAt(soundId, options, startFrame);
}

int HitSoundPlayer::PlayAt(int soundId, const HitPlayOptions& options, std::int64_t startFrame) {
    // Checked before a voice is picked, so an unknown id neither moves the cursor nor cuts a
    // sound.
    if (!IsLoaded(soundId)) return -1;
    return Start(GetFreeVoice(), soundId, options, startFrame);
}

int HitSoundPlayer::PlayOnVoice(int voice, int soundId, const HitPlayOptions& options) {
    if (!IsLoaded(soundId) || voice < 0 || voice >= voiceCount_) return -1;
    const std::int64_t startFrame = device_ != nullptr ? device_->ImmediateStartFrame() : -1;
    return Start(voice, soundId, options, startFrame);
}

int HitSoundPlayer::Start(int voice, int soundId, const HitPlayOptions& options,
                          std::int64_t startFrame) {
    const ClipPtr& clip = sounds_[static_cast<std::size_t>(soundId)];
    // A negative offset counts as 0; 0.01 s at 48000 Hz is frame 480. An offset past the end is
    // cut to the clip's length by the mixer.
    const std::int64_t position = std::max<std::int64_t>(
        0, Detail::SecondsToFrames(static_cast<double>(options.StartOffset), mixer_.SampleRate()));
    mixer_.Core().StartVoice(firstVoice_ + voice, clip, startFrame, position,
                             std::clamp(options.Volume, 0.0f, 1.0f),
                             std::clamp(options.Pan, -1.0f, 1.0f), options.Loop);
    return voice;
}

void HitSoundPlayer::SetVolume(int voice, float volume) {
    // An out-of-range voice, such as the -1 of a failed Play, is ignored.
    if (voice < 0 || voice >= voiceCount_) return;
    Detail::Command command;
    command.type = Detail::CommandType::VoiceVolume;
    command.slot = firstVoice_ + voice;
    command.valueA = std::clamp(volume, 0.0f, 1.0f);
    mixer_.Core().Push(command);
}

void HitSoundPlayer::SetAllVolumes(float volume) {
    Detail::Command command;
    command.type = Detail::CommandType::VoiceRangeVolume;
    command.slot = firstVoice_;
    // For range commands frameA carries the number of voices, not a frame.
    command.frameA = voiceCount_;
    command.valueA = std::clamp(volume, 0.0f, 1.0f);
    mixer_.Core().Push(command);
}

void HitSoundPlayer::StopAll() {
    Detail::Command command;
    command.type = Detail::CommandType::VoiceRangeStop;
    command.slot = firstVoice_;
    command.frameA = voiceCount_;
    mixer_.Core().Push(command);
}

}  // namespace TOVAMI::Engine::Audio
