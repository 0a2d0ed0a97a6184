/*
 * Turns requested buffer sizes and callback timing into frame numbers, by arithmetic on the
 * arguments alone.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace TOVAMI::Engine::Audio {

int NormalisedBufferSize(int frames) {
    const int clamped = std::clamp(frames, MinDspBufferSize, MaxDspBufferSize);
    // Doubling from 64 turns 500 into 512.
    int size = MinDspBufferSize;
    while (size < clamped) size *= 2;
    return size;
}

std::int64_t EstimateStartFrame(std::int64_t callbackStartFrame, int callbackFrames,
                                double secondsSinceCallback, int sampleRate) {
    const double elapsed = std::max(0.0, secondsSinceCallback) * static_cast<double>(sampleRate);
    const std::int64_t offset =
        std::min<std::int64_t>(static_cast<std::int64_t>(elapsed), std::max(0, callbackFrames - 1));
    // At 48000 Hz, 0.005 s into a 512-frame callback that started at frame 1000, this gives 1000 +
    // 512 + 240 = 1752.
    return callbackStartFrame + callbackFrames + offset;
}

}  // namespace TOVAMI::Engine::Audio
