/*
 * Opens the device on the mixer, gives the hit-sound player its voices, then starts the device;
 * teardown runs the other way.
 */
#include "engine/audio/AudioEngine.h"

#include <stdexcept>

namespace TOVAMI::Engine::Audio {

AudioEngine::AudioEngine(std::unique_ptr<AudioDevice> device,
                         const AudioConfiguration& configuration, const MixerLimits& limits,
                         int hitSoundVoices)
    : mixer_(configuration.SampleRate, limits), device_(std::move(device)) {
    if (!device_) throw std::invalid_argument("AudioEngine: no device");
    device_->Open(mixer_, configuration.DspBufferSize);
    hitSounds_ = std::make_unique<HitSoundPlayer>(mixer_, device_.get(), hitSoundVoices);
    device_->Start();
}

AudioEngine::~AudioEngine() {
    // Destroying the player stops its voices and hands them back, which needs the mixer alive.
    hitSounds_.reset();
    device_->Close();  // no callback touches the mixer past this point
}

}  // namespace TOVAMI::Engine::Audio
