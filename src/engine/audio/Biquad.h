#pragma once
// Second-order IIR filter for interleaved stereo (the cookbook low- and high-pass designs).
// Coefficients and state are double: a 10 Hz high-pass at 48 kHz sits too close to the unit
// circle for float. Real-time safe: no allocation, no locks.

namespace TOVAMI::Engine::Audio {

enum class FilterKind { LowPass = 0, HighPass = 1 };

class Biquad {
public:
    // Sets the response for `cutoffHz` (clamped to 10 Hz … 0.49 × rate) and resonance `q`
    // (clamped to 0.1 … 30; 0.7071 is maximally flat). Keeps the running state so a glide is smooth.
    void Design(FilterKind kind, double sampleRate, double cutoffHz, double q);
    // Clears the running state (for a filter switched on after being bypassed).
    void Reset();
    // Filters `frames` interleaved stereo frames in place.
    void Process(float* interleavedStereo, int frames);

    static double ClampCutoff(double cutoffHz, double sampleRate);
    static double ClampQ(double q);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_[2] = {0, 0};
    double z2_[2] = {0, 0};
};

}  // namespace TOVAMI::Engine::Audio
