// The content builder's loudness meter and mastering, on signals whose loudness is known.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "../../tools/content/Loudness.h"

namespace ContentBuilder {
namespace {

constexpr int kRate = 48000;

std::vector<float> Sine(double frequency, double amplitude, double seconds, double phase = 0) {
    std::vector<float> stereo(static_cast<std::size_t>(seconds * kRate) * 2);
    for (std::size_t i = 0; i < stereo.size() / 2; ++i)
        stereo[2 * i] = stereo[2 * i + 1] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / kRate + phase));
    return stereo;
}

// A drum loop of sorts: a decaying low thump every half second under a quiet tone, peaky enough
// that loudness alone would drive it far past the ceiling.
std::vector<float> Beats(double seconds) {
    std::vector<float> stereo = Sine(220, 0.02, seconds);
    for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
        const double t = std::fmod(static_cast<double>(i) / kRate, 0.5);
        const float thump = static_cast<float>(0.9 * std::sin(2 * std::numbers::pi * 60 * t) * std::exp(-t * 12));
        stereo[2 * i] += thump;
        stereo[2 * i + 1] += thump * 0.8f;
    }
    return stereo;
}

TEST(Loudness, ReferenceTonesMeasureAsTheStandardSays) {
    // 1 kHz at −23 dBFS in both channels reads −23 LUFS (EBU Tech 3341, case 1).
    const Loudness tone = Measure(Sine(1000, std::pow(10.0, -23.0 / 20), 20), kRate);
    EXPECT_NEAR(tone.Integrated, -23.0, 0.1);
    EXPECT_NEAR(tone.Momentary, -23.0, 0.1);
    EXPECT_NEAR(tone.TruePeak, -23.0, 0.1);
    // A full-scale tone at a quarter of the rate, sampled 45° off its crests: the samples stay at
    // −3 dBFS, the true peak is 0 dBTP.
    const std::vector<float> offCrest = Sine(kRate / 4.0, 1.0, 2, std::numbers::pi / 4);
    float samplePeak = 0;
    for (const float v : offCrest) samplePeak = std::max(samplePeak, std::abs(v));
    EXPECT_NEAR(20 * std::log10(samplePeak), -3.01, 0.01);
    EXPECT_NEAR(Measure(offCrest, kRate).TruePeak, 0.0, 0.3);
}

TEST(Loudness, MasteringMeetsTheTargetUnderTheCeiling) {
    for (const double target : {-14.0, -18.0}) {
        SCOPED_TRACE(target);
        std::vector<float> song = Beats(12);
        Master(song, kRate, target, -1.0);
        const Loudness after = Measure(song, kRate);
        EXPECT_NEAR(after.Integrated, target, 0.05);
        EXPECT_LE(after.TruePeak, -1.0);
    }
    // A short sound is measured by its loudest 400 ms, whatever silence follows it.
    std::vector<float> click = Sine(1500, 0.3, 0.08);
    for (std::size_t i = 0; i < click.size() / 2; ++i) click[2 * i] = click[2 * i + 1] *= static_cast<float>(std::exp(-40.0 * i / kRate));
    Master(click, kRate, -20.0, -1.0, true);
    EXPECT_NEAR(Measure(click, kRate).Momentary, -20.0, 0.05);
    click.resize(click.size() + kRate * 2, 0.0f);
    EXPECT_NEAR(Measure(click, kRate).Momentary, -20.0, 0.05);

    std::vector<float> silence(kRate * 2, 0.0f);
    EXPECT_THROW(Master(silence, kRate, -14.0, -1.0), std::runtime_error);
}

}  // namespace
}  // namespace ContentBuilder
