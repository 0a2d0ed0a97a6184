#pragma once
// The low-latency player for short sounds (note hits): sounds are loaded once, each Play takes a
// voice from a fixed pool and starts it inside the next audio callback at the offset matching the
// moment of the call, so hits keep their spacing whatever the buffer size. Overlapping hits
// overlap; when every voice is busy the one started longest ago is taken over.
// Main thread only; the mixer and the device must outlive the player.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace TOVAMI::Engine::Audio {

class AudioDevice;
class Mixer;

struct HitPlayOptions {
    float Volume = 1;       // 0 … 1
    float Pan = 0;          // −1 left … 1 right
    float StartOffset = 0;  // seconds into the sound
    bool Loop = false;
};

class HitSoundPlayer {
public:
    static constexpr int DefaultVoiceCount = 48;

    // `device` supplies the start frame of an immediate play; without one a play starts at the
    // beginning of the next callback.
    HitSoundPlayer(Mixer& mixer, const AudioDevice* device, int voiceCount = DefaultVoiceCount);
    ~HitSoundPlayer();
    HitSoundPlayer(const HitSoundPlayer&) = delete;
    HitSoundPlayer& operator=(const HitSoundPlayer&) = delete;

    // Keeps `clip` ready to play; returns its sound id (>= 0).
    int Load(ClipPtr clip);
    // Forgets a sound; voices still playing it finish normally.
    void Unload(int soundId);
    bool IsLoaded(int soundId) const;

    // Number of voices ("sources") in the pool.
    int VoiceCount() const { return voiceCount_; }
    // A voice not playing anything, or the one started longest ago when all are busy.
    int GetFreeVoice();

    // Plays a loaded sound on a free voice now; returns the voice, or −1 for an unknown sound.
    int Play(int soundId, const HitPlayOptions& options = {});
    // Plays on the given voice (0 … VoiceCount()−1), cutting what it played.
    int PlayOnVoice(int voice, int soundId, const HitPlayOptions& options = {});
    // Plays so that the sound begins at DSP frame `startFrame` (−1: the next callback's start).
    int PlayAt(int soundId, const HitPlayOptions& options, std::int64_t startFrame);

    // Changes the volume of whatever a voice plays (the next Play sets it from its options).
    void SetVolume(int voice, float volume);
    void SetAllVolumes(float volume);
    void StopAll();

private:
    int Start(int voice, int soundId, const HitPlayOptions& options, std::int64_t startFrame);

    Mixer& mixer_;
    const AudioDevice* device_;
    int firstVoice_;
    int voiceCount_;
    int cursor_ = 0;
    std::vector<ClipPtr> sounds_;
};

}  // namespace TOVAMI::Engine::Audio
