#pragma once
// The audio pieces in the order they must live and die: the mixer first, then the device that
// calls it, then the hit-sound player that queues into it. The application owns one and calls
// OnFrame once per frame; every AudioSource made on its mixer must be gone before it is.

#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/HitSoundPlayer.h"
#include "engine/audio/Mixer.h"

namespace TOVAMI::Engine::Audio {

class AudioEngine {
public:
    // Opens `device` with `configuration` (rate and buffer size) and starts it. Throws
    // AudioDeviceError when the output cannot be opened.
    AudioEngine(std::unique_ptr<AudioDevice> device, const AudioConfiguration& configuration,
                const MixerLimits& limits = {},
                int hitSoundVoices = HitSoundPlayer::DefaultVoiceCount);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    Mixer& GetMixer() { return mixer_; }
    AudioDevice& Device() { return *device_; }
    const AudioDevice& Device() const { return *device_; }
    HitSoundPlayer& HitSounds() { return *hitSounds_; }

    // The DSP clock in seconds.
    double DspTime() const { return device_->DspTime(); }
    AudioConfiguration GetConfiguration() const { return device_->GetConfiguration(); }
    // New buffer size; see AudioDevice::Reset.
    AudioConfiguration Reset(const AudioConfiguration& configuration) {
        return device_->Reset(configuration);
    }

    // Once per frame on the main thread.
    void OnFrame() { device_->OnFrame(); }

private:
    Mixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<HitSoundPlayer> hitSounds_;
};

}  // namespace TOVAMI::Engine::Audio
