#pragma once
// Clips and measurements shared by the audio tests.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

namespace TOVAMI::Engine::Audio::Testing {

inline constexpr int Rate = 48000;

// Mixer settings for tests that follow exact sample values through the mix: no master limiter.
inline MixerLimits Traced() {
    MixerLimits limits;
    limits.MasterLimiter = false;
    return limits;
}

// Frame i holds (i + 1, −(i + 1)): every frame is unique and exact in float, so a test can tell
// which clip frame reached the output.
inline ClipPtr RampClip(std::int64_t frames, int rate = Rate) {
    std::vector<float> data(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        data[static_cast<std::size_t>(2 * i)] = static_cast<float>(i + 1);
        data[static_cast<std::size_t>(2 * i + 1)] = -static_cast<float>(i + 1);
    }
    return std::make_shared<const AudioClip>("ramp", rate, std::move(data));
}

inline ClipPtr ConstantClip(std::int64_t frames, float value, int rate = Rate) {
    return std::make_shared<const AudioClip>(
        "constant", rate, std::vector<float>(static_cast<std::size_t>(frames) * 2, value));
}

inline ClipPtr SineClip(double hz, double seconds, float amplitude = 0.5f, int rate = Rate) {
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    std::vector<float> data(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        data[static_cast<std::size_t>(2 * i)] = value;
        data[static_cast<std::size_t>(2 * i + 1)] = value;
    }
    return std::make_shared<const AudioClip>("sine", rate, std::move(data));
}

// Renders `frames` frames in callbacks of `block` frames; returns the interleaved output.
inline std::vector<float> RenderFrames(Mixer& mixer, std::int64_t frames, int block = 512) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
        mixer.Render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

inline std::vector<float> LeftChannel(const std::vector<float>& interleaved) {
    std::vector<float> left(interleaved.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = interleaved[2 * i];
    return left;
}

// Root mean square of the left channel over frames [from, to).
inline double Rms(std::span<const float> interleaved, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(interleaved[2 * i]) * interleaved[2 * i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

inline std::int64_t FirstNonZeroFrame(const std::vector<float>& interleaved) {
    for (std::size_t i = 0; i < interleaved.size() / 2; ++i) {
        if (interleaved[2 * i] != 0.0f || interleaved[2 * i + 1] != 0.0f) {
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

}  // namespace TOVAMI::Engine::Audio::Testing
