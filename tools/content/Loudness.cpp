/*
 * Measures the loudness of stereo sound with libebur128 and brings sounds to a target loudness
 * below a peak ceiling. ReadStereo decodes a file into left and right samples in turn, the layout
 * used by the other functions here. Master measures the sound, scales it, limits it and measures
 * again, correcting the gain until the result is close enough. The limiter works on an oversampled
 * peak envelope, so it also catches peaks that lie between samples.
 */
#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numbers>
#include <stdexcept>

#include <ebur128.h>
#include <sndfile.h>

namespace ContentBuilder {

namespace {

// Zero has no logarithm, so it becomes a finite value far below every real level.
double ToDb(double linear) { return linear > 0 ? 20 * std::log10(linear) : -1e9; }
double FromDb(double db) { return std::pow(10.0, db / 20); }

// Four-times oversampling for the limiter's peak detector: a Hann-windowed sinc per phase, eight
// input samples either side.
constexpr int kPhases = 4, kHalf = 8;

// Row p holds the weights for the point p / 4 of the way from one frame to the next. The offsets
// stay within eight samples, where the window reaches zero.
struct Interpolator {
    double Taps[kPhases][2 * kHalf];
    Interpolator() {
        for (int p = 0; p < kPhases; ++p) {
            double sum = 0;
            for (int k = 0; k < 2 * kHalf; ++k) {
                const double t = (k - kHalf + 1) - static_cast<double>(p) / kPhases;  // offset from the output point
                const double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * t / kHalf);
                Taps[p][k] = sinc * window;
                sum += Taps[p][k];
            }
            // Scaling the weights to a sum of 1 lets a constant signal through at its own level in
            // every phase.
            for (double& tap : Taps[p]) tap /= sum;
        }
    }
};

// The highest absolute value of the oversampled signal between frame i and the next, over both
// channels. Quiet stretches keep their sample peak: the interpolation only matters near the ceiling.
std::vector<float> PeakEnvelope(const std::vector<float>& stereo, float threshold) {
    static const Interpolator interpolator;
    const std::size_t frames = stereo.size() / 2;
    std::vector<float> peak(frames);
    // Entry i covers frame i, frame i + 1 and the three points between them, for both channels
    // together.
    for (std::size_t i = 0; i < frames; ++i) {
        float sample = 0;
        for (int c = 0; c < 2; ++c) {
            sample = std::max(sample, std::abs(stereo[2 * i + c]));
            if (i + 1 < frames) sample = std::max(sample, std::abs(stereo[2 * (i + 1) + c]));
        }
        if (sample < threshold) {
            peak[i] = sample;
            continue;
        }
        double highest = sample;
        for (int c = 0; c < 2; ++c)
            for (int p = 1; p < kPhases; ++p) {
                double value = 0;
                for (int k = 0; k < 2 * kHalf; ++k) {
                    // Signed, because near the start the index goes below zero (frame 0 begins at
                    // -7). Frames outside the sound count as silence.
                    const auto at = static_cast<std::ptrdiff_t>(i) + k - kHalf + 1;
                    if (at >= 0 && at < static_cast<std::ptrdiff_t>(frames)) value += interpolator.Taps[p][k] * stereo[2 * static_cast<std::size_t>(at) + c];
                }
                highest = std::max(highest, std::abs(value));
            }
        peak[i] = static_cast<float>(highest);
    }
    return peak;
}

// Look-ahead limiting to `ceiling` (linear): the gain each frame needs, its minimum over a few
// milliseconds either side, a slow release, and an average over the same window so that the
// gain ramps smoothly into every peak and still meets it.
void Limit(std::vector<float>& stereo, int rate, float ceiling) {
    const std::vector<float> peak = PeakEnvelope(stereo, ceiling * 0.5f);
    const std::size_t frames = peak.size();
    // 2 ms either side, which is 96 frames at 48000 Hz.
    const auto reach = static_cast<std::size_t>(0.002 * rate);
    std::vector<float> need(frames);
    // With a ceiling of 0.8 a peak of 1.0 needs a gain of 0.8; anything at or under the ceiling
    // needs none.
    for (std::size_t i = 0; i < frames; ++i) need[i] = peak[i] > ceiling ? ceiling / peak[i] : 1.0f;
    // Moving minimum over [i − reach, i + reach].
    std::vector<float> low(frames);
    // Holds frame indices whose needed gains rise from front to back, so the front is the minimum.
    // An entry goes when a later one is as small or smaller, which keeps the work linear.
    std::deque<std::size_t> window;
    // j runs `reach` frames ahead of the output and past the end, so that the last frames get
    // their minimum too.
    for (std::size_t j = 0; j < frames + reach; ++j) {
        if (j < frames) {
            while (!window.empty() && need[window.back()] >= need[j]) window.pop_back();
            window.push_back(j);
        }
        if (j < reach) continue;
        const std::size_t i = j - reach;
        while (window.front() + reach < i) window.pop_front();
        low[i] = need[window.front()];
    }
    const double release = 1 - std::exp(-1.0 / (0.08 * rate));
    double held = 1;
    for (std::size_t i = 0; i < frames; ++i) {
        // The gain drops at once but recovers with a time constant of 80 ms, and it never rises
        // above the minimum for this frame.
        held = std::min<double>(low[i], held + (1 - held) * release);
        low[i] = static_cast<float>(held);
    }
    // Running totals give any window's sum by one subtraction; doubles keep the rounding error
    // small over long sounds.
    std::vector<double> sum(frames + 1, 0);
    for (std::size_t i = 0; i < frames; ++i) sum[i + 1] = sum[i] + low[i];
    for (std::size_t i = 0; i < frames; ++i) {
        // Near the ends, where the window is cut short, the minimum alone keeps the peaks.
        const bool whole = i >= reach && i + reach < frames;
        // Each gain averaged here had frame i inside its own minimum window, so none is above
        // need[i] and neither is their mean.
        const double gain = whole ? (sum[i + reach + 1] - sum[i - reach]) / static_cast<double>(2 * reach + 1) : low[i];
        // Both channels get the same gain, so the stereo balance does not shift.
        stereo[2 * i] *= static_cast<float>(gain);
        stereo[2 * i + 1] *= static_cast<float>(gain);
    }
}

void Scale(std::vector<float>& stereo, double gain) {
    for (float& v : stereo) v = static_cast<float>(v * gain);
}

}  // namespace

// Feeds the sound in steps of 10 ms and keeps the loudest momentary value. Without `truePeak` the
// peak stays 0 and TruePeak comes out as -1e9, which is no measurement.
Loudness Measure(const std::vector<float>& stereo, int rate, bool truePeak) {
    const int mode = EBUR128_MODE_I | EBUR128_MODE_M | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(ebur128_init(2, static_cast<unsigned long>(rate), mode),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (!state) throw std::runtime_error("libebur128 cannot measure at " + std::to_string(rate) + " Hz");
    Loudness result;
    const std::size_t frames = stereo.size() / 2, hop = static_cast<std::size_t>(rate) / 100;
    // Short sounds are measured inside a window of silence, so their 400 ms are complete.
    const std::size_t padded = std::max(frames, static_cast<std::size_t>(rate) * 2 / 5);
    const std::vector<float> silence(hop * 2, 0.0f);
    // Runs 400 ms past the end, so the momentary window also slides off the sound. Wholly silent
    // blocks fall below the standard's gate and do not pull the integrated value down.
    for (std::size_t at = 0; at < padded + static_cast<std::size_t>(rate) * 2 / 5; at += hop) {
        const std::size_t count = at < frames ? std::min(hop, frames - at) : hop;
        ebur128_add_frames_float(state.get(), at < frames ? stereo.data() + 2 * at : silence.data(), count);
        double momentary;
        // Silence gives minus infinity, which is skipped so that the result stays finite.
        if (ebur128_loudness_momentary(state.get(), &momentary) == EBUR128_SUCCESS && std::isfinite(momentary))
            result.Momentary = std::max(result.Momentary, momentary);
    }
    double integrated;
    if (ebur128_loudness_global(state.get(), &integrated) == EBUR128_SUCCESS && std::isfinite(integrated)) result.Integrated = integrated;
    double peak = 0;
    for (unsigned channel = 0; truePeak && channel < 2; ++channel) {
        double p;
        if (ebur128_true_peak(state.get(), channel, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
    }
    result.TruePeak = ToDb(peak);
    return result;
}

std::vector<float> ReadStereo(const std::filesystem::path& file, int& rate) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.string().c_str(), SFM_READ, &info);
    if (!handle) throw std::runtime_error("Cannot read " + file.string() + ": " + sf_strerror(nullptr));
    std::vector<float> data(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(handle, data.data(), info.frames);
    sf_close(handle);
    // Checked after closing, so a failure does not leave the file open. Only mono and stereo pass,
    // and `rate` is set only on success.
    if (read != info.frames || info.channels < 1 || info.channels > 2) throw std::runtime_error("Cannot decode " + file.string());
    rate = info.samplerate;
    if (info.channels == 2) return data;
    std::vector<float> stereo(data.size() * 2);
    // Mono goes to both channels at full level.
    for (std::size_t i = 0; i < data.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = data[i];
    return stereo;
}

// Changes `stereo` in place. A sound below -70 is refused before anything is changed.
void Master(std::vector<float>& stereo, int rate, double lufs, double ceiling, bool shortSound) {
    const auto gauge = [&](const std::vector<float>& sound) {
        const Loudness value = Measure(sound, rate, false);
        return shortSound ? value.Momentary : value.Integrated;
    };
    const std::vector<float> source = stereo;
    const double before = gauge(source);
    if (before < -70) throw std::runtime_error("a sound too quiet to master");
    double gainDb = lufs - before;
    for (int round = 0; round < 8; ++round) {
        // Each round starts from the untouched source, so limiting never piles up.
        stereo = source;
        Scale(stereo, FromDb(gainDb));
        // A little under the ceiling: a gain that moves between the samples lifts a peak slightly.
        Limit(stereo, rate, static_cast<float>(FromDb(ceiling - 0.15)));
        const double after = gauge(stereo);
        if (std::abs(after - lufs) < 0.05) return;
        // Limiting lowers the loudness, so the shortfall is added: aiming for -14 and reaching
        // -14.8 raises the gain by 0.8 dB. After eight rounds the last result stands, without an
        // error.
        gainDb += lufs - after;
    }
}

// Needs a result measured with `truePeak` for a meaningful second number.
std::string Describe(const Loudness& loudness) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f LUFS, %.1f dBTP", loudness.Integrated, loudness.TruePeak);
    return text;
}

}  // namespace ContentBuilder
