#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace TOVAMI::Engine::Audio {

AudioClip::AudioClip(std::string name, int frequency, std::vector<float> interleavedStereo)
    : name_(std::move(name)),
      frequency_(frequency),
      frames_(static_cast<std::int64_t>(interleavedStereo.size() / Channels)),
      samples_(std::move(interleavedStereo)) {
    if (frequency_ <= 0) throw std::invalid_argument("AudioClip: sample rate must be positive");
    if (samples_.size() % Channels != 0)
        throw std::invalid_argument("AudioClip: interleaved stereo data has an odd sample count");
}

float AudioClip::Length() const {
    return static_cast<float>(frames_) / static_cast<float>(frequency_);
}

}  // namespace TOVAMI::Engine::Audio
