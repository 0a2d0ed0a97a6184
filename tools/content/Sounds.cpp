/*
 * Synthesises the hit sounds and the calibration clip sample by sample from sines, decays and
 * seeded noise, so the same arguments give the same samples. HitSound builds one mono voice per
 * sound set, shapes it with a short attack and hands it to ToStereo, which sets the level and
 * widens it. CalibrationClip writes its stereo samples directly and takes just the struck tone
 * from Partials.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ContentBuilder {

namespace {

constexpr double kPi = std::numbers::pi;

struct Noise {
    std::uint32_t State = 12345;
    double Next() {
        State = State * 1664525u + 1013904223u;
        // Reading the 32 wrapped bits as signed spreads the result from -1 up to, but not
        // including, 1.
        return static_cast<std::int32_t>(State) / 2147483648.0;
    }
};

// A struck resonator: decaying partials at `ratios` of `frequency`.
double Partials(double t, double frequency, std::initializer_list<double> ratios, double decay) {
    double value = 0, weight = 1;
    for (const double ratio : ratios) {
        // Higher partials die sooner as well as starting weaker: at decay 0.09 a second partial of
        // ratio 2 falls by e every 0.045 s and starts at 0.55 of the first.
        value += weight * std::sin(2 * kPi * frequency * ratio * t) * std::exp(-t / (decay / ratio));
        weight *= 0.55;
    }
    return value;
}

std::vector<float> ToStereo(const std::vector<double>& mono, double width) {
    // The tiny floor keeps the division below finite for a silent input.
    double peak = 1e-9;
    for (const double v : mono) peak = std::max(peak, std::abs(v));
    std::vector<float> out(mono.size() * 2);
    const std::size_t shift = static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        out[2 * i] = static_cast<float>(0.8 * mono[i] / peak);
        // The right channel lags by `width` whole frames, 12 being 0.25 ms at 48 kHz; the first
        // frames repeat sample 0, which the attack in HitSound has made zero.
        out[2 * i + 1] = static_cast<float>(0.8 * mono[i >= shift ? i - shift : 0] / peak);
    }
    return out;
}

}  // namespace

std::vector<float> HitSound(const std::string& type, const std::string& set, int rate) {
    const double length = type == "Flick" ? 0.28 : 0.18;
    std::vector<double> mono(static_cast<std::size_t>(length * rate));
    Noise noise;
    double low = 0;
    const double pitch = type == "Click" ? 1.0 : type == "Drag" ? 1.5 : 0.8;
    for (std::size_t n = 0; n < mono.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double attack = std::min(1.0, t / 0.0015);
        double v = 0;
        if (set == "Annular") {
            v = Partials(t, 880 * pitch, {1, 2.0, 3.01, 4.2}, 0.09);
        } else if (set == "Crystal") {
            const double modulator = std::sin(2 * kPi * 1320 * pitch * 3.5 * t) * 2.5 * std::exp(-t * 25);
            v = std::sin(2 * kPi * 1320 * pitch * t + modulator) * std::exp(-t * 18);
        } else if (set == "Wood") {
            const double white = noise.Next();
            low += 0.2 * (white - low);
            v = Partials(t, 620 * pitch, {1, 2.57}, 0.035) + low * std::exp(-t * 120) * 0.8;
        } else {  // Default: a bright tick with body
            const double white = noise.Next();
            v = std::sin(2 * kPi * (1600 * pitch) * t) * std::exp(-t * 45) + 0.6 * std::sin(2 * kPi * 420 * pitch * t) * std::exp(-t * 30) +
                white * std::exp(-t * 300) * 0.5;
        }
        if (type == "Flick") {  // an upward swoosh on top
            const double white = noise.Next();
            // The low-pass opens from 0.05 to 0.61 over the 0.28 s, so what is left in white - low
            // moves upwards.
            low += (0.05 + t * 2) * (white - low);
            v = 0.7 * v + (white - low) * std::sin(kPi * t / length) * 0.5;
        }
        mono[n] = v * attack;
    }
    return ToStereo(mono, type == "Drag" ? 12 : 6);
}

std::vector<float> CalibrationClip(int rate) {
    const std::size_t frames = static_cast<std::size_t>(8.5 * rate);
    std::vector<float> out(frames * 2, 0.0f);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / rate;
        const double drone = 0.04 * (std::sin(2 * kPi * 110 * t) + 0.5 * std::sin(2 * kPi * 165 * t)) * std::min(1.0, t / 0.5) *
                             std::min(1.0, (8.5 - t) / 0.5);
        out[2 * n] = static_cast<float>(drone);
        out[2 * n + 1] = static_cast<float>(drone);
    }
    for (const int beat : {1, 3, 5, 7}) {
        // Whole seconds times the whole rate give an exact frame, so no beat is shifted by
        // rounding; the last tick ends at 7.15 s, inside the 8.5 s.
        const std::size_t first = static_cast<std::size_t>(beat) * static_cast<std::size_t>(rate);
        for (std::size_t n = 0; n < static_cast<std::size_t>(0.15 * rate); ++n) {
            const double t = static_cast<double>(n) / rate;
            const double v = 0.8 * Partials(t, 1000, {1, 2.57}, 0.03) * std::min(1.0, t / 0.0005);
            out[2 * (first + n)] += static_cast<float>(v);
            out[2 * (first + n) + 1] += static_cast<float>(v);
        }
    }
    return out;
}

}  // namespace ContentBuilder
