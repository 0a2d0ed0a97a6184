#pragma once
// Decoded sound: interleaved stereo float PCM at one sample rate (the mixer's). The samples never
// change after construction, so the audio thread may read them while the main thread holds the
// clip; clips are shared through std::shared_ptr<const AudioClip>.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TOVAMI::Engine::Audio {

class AudioClip {
public:
    // `interleavedStereo` holds 2 × frames floats (left, right, left, right, ...).
    AudioClip(std::string name, int frequency, std::vector<float> interleavedStereo);

    static constexpr int Channels = 2;  // every clip is stored as stereo

    const std::string& Name() const { return name_; }
    // Sample frames in the clip (one frame = one left and one right sample).
    std::int64_t Samples() const { return frames_; }
    // Sample rate in Hz.
    int Frequency() const { return frequency_; }
    // Duration in seconds, Samples() / Frequency() in float32.
    float Length() const;

    // Interleaved stereo samples, 2 × Samples() floats.
    const float* Data() const { return samples_.data(); }
    const std::vector<float>& Interleaved() const { return samples_; }

private:
    std::string name_;
    int frequency_;
    std::int64_t frames_;
    std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace TOVAMI::Engine::Audio
