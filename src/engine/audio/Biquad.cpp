/*
 * Computes low-pass or high-pass coefficients and runs stereo blocks through them in place. The
 * state carries over between Process calls, so consecutive blocks filter like one long one, with
 * Design allowed in between.
 */
#include "engine/audio/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TOVAMI::Engine::Audio {

double Biquad::ClampCutoff(double cutoffHz, double sampleRate) {
    // std::clamp would pass a NaN through, since its comparisons all fail.
    if (std::isnan(cutoffHz)) cutoffHz = 10.0;
    // 30000 Hz at a rate of 48000 becomes 23520, which keeps w0 below pi and alpha above zero in
    // Design.
    return std::clamp(cutoffHz, 10.0, 0.49 * sampleRate);
}

double Biquad::ClampQ(double q) {
    if (std::isnan(q)) q = 1.0;
    return std::clamp(q, 0.1, 30.0);
}

void Biquad::Design(FilterKind kind, double sampleRate, double cutoffHz, double q) {
    const double w0 = 2.0 * std::numbers::pi * ClampCutoff(cutoffHz, sampleRate) / sampleRate;
    const double cosW0 = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * ClampQ(q));
    const double a0 = 1.0 + alpha;
    double b0 = 0, b1 = 0;
    if (kind == FilterKind::LowPass) {
        b1 = 1.0 - cosW0;
        b0 = b1 * 0.5;
    } else {
        b1 = -(1.0 + cosW0);
        b0 = -b1 * 0.5;
    }
    // Dividing by a0 lets Process leave it out; b2 equals b0 in both designs.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b0 / a0;
    a1_ = -2.0 * cosW0 / a0;
    a2_ = (1.0 - alpha) / a0;
}

void Biquad::Reset() {
    z1_[0] = z1_[1] = 0;
    z2_[0] = z2_[1] = 0;
}

void Biquad::Process(float* interleavedStereo, int frames) {
    // Transposed direct form II, one state pair per channel.
    for (int channel = 0; channel < 2; ++channel) {
        double z1 = z1_[channel];
        double z2 = z2_[channel];
        float* sample = interleavedStereo + channel;
        for (int i = 0; i < frames; ++i, sample += 2) {
            const double x = *sample;
            const double y = b0_ * x + z1;
            z1 = b1_ * x - a1_ * y + z2;
            z2 = b2_ * x - a2_ * y;
            *sample = static_cast<float>(y);
        }
        z1_[channel] = z1;
        z2_[channel] = z2;
    }
}

}  // namespace TOVAMI::Engine::Audio
