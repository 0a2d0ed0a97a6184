// Source filters on the headless output: attenuation, bypass, glides and retargeted glides.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/AudioTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Biquad.h"
#include "engine/audio/Mixer.h"
#include "engine/headless/HeadlessAudio.h"

namespace TOVAMI::Engine::Audio {
namespace {

using namespace Testing;
using Headless::HeadlessAudioDevice;

// Plays sine tones through an AudioSource and measures how its low-pass and high-pass filters
// change the level, then feeds a bare Biquad extreme settings. The fixture joins a mixer, a
// headless device and one source: a test sets the clip and filter, calls Play, then advances
// virtual frames and reads back the captured samples. Playback and filter state carry on between
// renders, so successive renders within a test hear one continuous signal. The constructor opens,
// starts and sets the device to capture before a test advances the first frame.
class FilterTest : public testing::Test {
protected:
    FilterTest() {
        device.Open(mixer, 512);
        device.Start();
        device.SetCapture(true);
    }
    // Renders `seconds` of virtual frames and returns them.
    std::vector<float> RenderSeconds(double seconds) {
        // Clearing first makes the result hold just the new stretch, from index 0, while the mix
        // itself carries on. At 60 fps and 48000 Hz a virtual frame adds 800 audio frames, so 0.25
        // s is 15 virtual frames and 12000 audio frames.
        device.ClearCaptured();
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) device.OnFrame();
        return device.Captured();
    }

    // Declared first and so destroyed last: the device and the source are both handed this mixer.
    Mixer mixer{Rate};
    HeadlessAudioDevice device{60};
    AudioSource source{mixer};
};

struct AttenuationCase {
    FilterKind kind;
    float cutoff;
    double toneHz;
    double minDb, maxDb;  // level change through the filter
};

TEST_F(FilterTest, AttenuatesAboveOrBelowTheCutoff) {
    const AttenuationCase cases[] = {
        {FilterKind::LowPass, 200, 1000, -100, -12},  // stop band
        {FilterKind::LowPass, 200, 100, -1.5, 1.5},   // pass band
        {FilterKind::HighPass, 1000, 100, -100, -12},
        {FilterKind::HighPass, 1000, 8000, -1.5, 1.5},
        {FilterKind::LowPass, 22000, 10000, -1.5, 1.5},  // the neutral settings leave music alone
        {FilterKind::HighPass, 10, 100, -1.5, 1.5},
    };
    for (const AttenuationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == FilterKind::LowPass ? "low" : "high")
                                        << "-pass " << c.cutoff << " Hz, tone " << c.toneHz << " Hz");
        const ClipPtr tone = SineClip(c.toneHz, 1.0);
        source.SetClip(tone);
        source.SetFilter(c.kind, {true, c.cutoff, 0.7071f});
        source.Play();
        const std::vector<float> out = RenderSeconds(1.0);
        source.Stop();
        // The cases share one source, whose low-pass and high-pass can be on together. Left
        // enabled, the 200 Hz low-pass would also cut the 8000 Hz tone of a later high-pass case.
        source.SetFilter(c.kind, {false, c.cutoff, 0.7071f});
        // Skip the first 0.1 s while the filter settles.
        const double in = Rms(tone->Interleaved(), 4800, 46000);
        // Input and output are measured over the same frames, so 0 dB means unchanged. A quarter
        // of the amplitude gives 20 × log10(0.25) ≈ −12 dB, the least cut accepted in the stop
        // band.
        const double level = Decibels(Rms(out, 4800, 46000) / in);
        EXPECT_GE(level, c.minDb);
        EXPECT_LE(level, c.maxDb);
    }
}

TEST_F(FilterTest, DisabledFiltersLeaveSamplesUntouched) {
    const ClipPtr tone = SineClip(1000, 0.2);
    source.SetClip(tone);
    source.SetFilter(FilterKind::LowPass, {true, 200, 1});
    source.SetFilter(FilterKind::HighPass, {true, 5000, 1});
    source.SetFilter(FilterKind::LowPass, {false, 200, 1});
    source.SetFilter(FilterKind::HighPass, {false, 5000, 1});
    source.Play();
    const std::vector<float> out = RenderSeconds(0.1);
    ASSERT_GE(out.size(), 4800u * 2);
    for (std::size_t i = 0; i < 4800 * 2; ++i) ASSERT_EQ(out[i], tone->Interleaved()[i]) << i;
}

TEST_F(FilterTest, CutoffGlidesSmoothlyAndARetargetStartsFromTheValueReached) {
    source.SetClip(SineClip(1000, 4.0));
    source.SetLoop(true);
    source.SetFilter(FilterKind::LowPass, {true, 22000, 0.7071f});
    source.Play();
    const double open = Rms(RenderSeconds(0.25), 0, 12000);

    // 1 s glide down to 200 Hz, turned back after 0.75 s (the cutoff is then near 650 Hz).
    source.SetFilterCutoff(FilterKind::LowPass, 200, 1.0f);
    const std::vector<float> down = RenderSeconds(0.75);
    std::vector<double> levels;
    // A window of 2400 frames is 50 ms, or 50 whole periods of the 1 kHz tone, so the phase does
    // not make the level ripple.
    for (std::size_t w = 0; w + 2400 <= down.size() / 2; w += 2400) levels.push_back(Rms(down, w, w + 2400));
    for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LE(levels[i], levels[i - 1] * 1.02) << i;
    const std::size_t end = down.size() / 2;
    // The 650 Hz implies a glide in equal ratios: 22000 × (200 / 22000)^0.75 ≈ 648. A second-order
    // low-pass with Q 0.7071 then passes about 0.39 of a 1 kHz tone, between the two bounds below;
    // a linear glide would still be at 5650 Hz and pass nearly all of it.
    const double reached = Rms(down, end - 480, end);
    EXPECT_LT(reached, open * 0.6);
    EXPECT_GT(reached, open * 0.2) << "part way, not yet at the end";

    // The new glide starts where the first one got to: no jump either way.
    source.SetFilterCutoff(FilterKind::LowPass, 22000, 1.0f);
    EXPECT_NEAR(Rms(RenderSeconds(0.1), 0, 480), reached, reached * 0.1);
    RenderSeconds(1.0);
    EXPECT_NEAR(Rms(RenderSeconds(0.25), 0, 12000), open, open * 0.02);

    // A full glide down ends at least 12 dB down.
    source.SetFilterCutoff(FilterKind::LowPass, 200, 0.5f);
    RenderSeconds(0.6);
    EXPECT_LT(Decibels(Rms(RenderSeconds(0.25), 0, 12000) / open), -12.0);
}

TEST(BiquadTest, ExtremeSettingsStayFinite) {
    struct Setting { FilterKind kind; double cutoff, q; };
    const Setting settings[] = {
        {FilterKind::LowPass, 0, 1},      {FilterKind::LowPass, 1e9, 1},
        {FilterKind::HighPass, -5, 0},    {FilterKind::HighPass, 30000, 1000},
        {FilterKind::LowPass, NAN, NAN},  {FilterKind::HighPass, 10, 0.7071},
    };
    const ClipPtr tone = SineClip(440, 0.5, 1.0f);
    for (const Setting& s : settings) {
        Biquad filter;
        // Each setting gets a new filter, since a non-finite value kept in a filter's history
        // would spoil later samples and blame the wrong setting.
        filter.Design(s.kind, Rate, s.cutoff, s.q);
        std::vector<float> samples(tone->Interleaved().begin(), tone->Interleaved().end());
        filter.Process(samples.data(), static_cast<int>(samples.size() / 2));
        for (float sample : samples) ASSERT_TRUE(std::isfinite(sample)) << s.cutoff << " " << s.q;
    }
}

}  // namespace
}  // namespace TOVAMI::Engine::Audio
