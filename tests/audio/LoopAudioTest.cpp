// The menu music loop: pass bounds, the update loop's timing and fades, and the filter glides,
// stepped frame by frame on the headless output.

#include <gtest/gtest.h>

#include "audio/AudioTestSupport.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/HeadlessAudio.h"
#include "profile/GlobalSettings.h"
#include "profile/LoopAudio.h"

namespace TOVAMI::Global::Components {
namespace {

using Engine::Vector2;
using Engine::Audio::ClipPtr;
using Engine::Audio::FilterKind;

// Checks where each pass of the menu music begins and ends, then runs the loop itself against
// simulated time. The fixture's Step advances clock, tasks, tweens and audio together, so waits,
// fades and glides play out in exact frames with no real waiting. A test builds a loop object on
// the shared source, calls Awake, gives it a clip and calls Play; the loop then starts the source,
// drives its volume and restarts it at the end of a pass. The last tests add filter glides that
// move cutoff, resonance and volume.
TEST(LoopAudioTest, PassBoundsFollowTheClipLengthAndRange) {
    struct Case { const char* name; bool all; Vector2 range; float length; LoopPass expected; };
    // The stretched and default passes last 18.5 s: {30, 31} becomes 30 to 48.5. For the default
    // range the start is half the length minus 16.75 and the end half the length plus 1.75, so 120
    // s gives 43.25 and 61.75. The 3.5 s limit is inclusive, and clips under 30 s ignore the
    // range.
    const Case cases[] = {
        {"a clip under 30 s loops whole whatever the range", false, {5, 12}, 20, {0, 20}},
        {"under 30 s with the default range", false, {0, 0}, 29.5f, {0, 29.5f}},
        {"a range shorter than 3.5 s is stretched", false, {30, 31}, 120, {30, 48.5f}},
        {"the default range centres on the song", false, {0, 0}, 120, {43.25f, 61.75f}},
        {"a long enough range stands", false, {30, 60}, 120, {30, 60}},
        {"exactly 3.5 s stands", false, {30, 33.5f}, 120, {30, 33.5f}},
        {"loop all stops 0.1 s short of the end", true, {7, 9}, 100, {0, 99.9f}},
        {"at exactly 30 s the default range starts before the clip", false, {0, 0}, 30, {-1.75f, 16.75f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoopAudio::PassBounds(c.all, c.range, c.length), c.expected) << c.name;
    }
    // With loop all, the first pass starts at the range's own start while later passes start at 0,
    // so this can differ from the pass bounds.
    EXPECT_EQ(LoopAudio::FirstPassStart(true, {7, 9}, 100), 7.0f);  // taken as it stands
    EXPECT_EQ(LoopAudio::FirstPassStart(false, {0, 0}, 120), 43.25f);
    EXPECT_EQ(LoopAudio::FirstPassStart(false, {5, 0}, 20), 0.0f);
}

// One application frame: clock, update-phase tasks, tweens, end-of-frame tasks, audio.
class LoopAudioFrames : public testing::Test {
protected:
    static constexpr int Rate = 8000;  // long clips stay small
    static constexpr int Fps = 60;

    LoopAudioFrames() {
        // The current scheduler is shared state outside the fixture, so it must be set before a
        // loop is used.
        Engine::TaskScheduler::SetCurrent(&scheduler);
        device.Open(mixer, 256);
        device.Start();
        GlobalSettings settings;
        settings.MusicVolume = 0.5f;
        GlobalSettings::UseSettings(settings);
    }
    // Clears the shared pointer before the scheduler member is destroyed; otherwise it would
    // dangle into the next test.
    ~LoopAudioFrames() override { Engine::TaskScheduler::SetCurrent(nullptr); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            // Time comes from the running frame count, not from adding up steps, so rounding
            // errors do not build up over thousands of frames.
            time.BeginFrame(static_cast<double>(frame) / Fps);
            tweens.BeginFrame();
            scheduler.CancelOrphans();
            scheduler.RunUpdate();
            tweens.Update(time.DeltaTime(), time.UnscaledDeltaTime());
            scheduler.RunEndOfFrame();
            // Audio is rendered last, so it uses the volume and filter values that tasks and
            // tweens set in this same frame.
            device.OnFrame();
        }
    }
    // Rounds so that a product falling just below a whole number does not lose a frame.
    void StepSeconds(double seconds) { Step(static_cast<int>(std::lround(seconds * Fps))); }
    ClipPtr Clip(float seconds) {
        return std::make_shared<const Engine::Audio::AudioClip>(
            "song", Rate, std::vector<float>(static_cast<std::size_t>(seconds * Rate) * 2, 0.5f));
    }
    float Position() const { return source.Time(); }

    long long frame = 0;
    Engine::Time time;
    Engine::TaskScheduler scheduler{time};
    Engine::TweenManager tweens;
    Engine::Audio::Mixer mixer{Rate};
    Engine::Headless::HeadlessAudioDevice device{Fps};
    Engine::Audio::AudioSource source{mixer};
};

TEST_F(LoopAudioFrames, AwakeStopsTheSourceLoopsItAndPlaysWhenAsked) {
    source.SetClip(Clip(20));
    source.Play();
    LoopAudio loop(source, time, tweens);
    // Awake has to stop the source that is already playing. Play then waits before starting it,
    // which is why the loop is active below while the source is silent.
    loop.playOnAwake = true;
    loop.Awake();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.Loop());
    EXPECT_TRUE(loop.IsLooping());
    EXPECT_FLOAT_EQ(loop.volumeFactor, 0.5f);  // Play(true) applied the music volume
}

TEST_F(LoopAudioFrames, AShortClipLoopsWholeWithFadesAtBothEnds) {
    LoopAudio loop(source, time, tweens);
    loop.SetRange(5, 12);
    loop.Awake();
    loop.SetClip(Clip(20));
    loop.Play(false);

    Step(14);  // 14/60 s: still inside the 0.25 s real-time delay
    EXPECT_FALSE(source.IsPlaying());
    Step(2);
    ASSERT_TRUE(source.IsPlaying());
    // Pass times are read from the game clock, not from the position in the clip, so elapsed time
    // is GameTime minus this value.
    const float passStart = loop.PrevStartTime();
    EXPECT_GT(passStart, 0.0f);

    // Fade in along the curve, hold, fade out: volume = factor × curve(e / 1.75).
    auto expected = [&](float span) {
        // For a 20 s pass the fade out begins at 18.25 s and mirrors the fade in: with 0.75 s left
        // the curve is read at 0.75 / 1.75 ≈ 0.43.
        const float e = time.GameTime() - passStart;
        if (e < 1.75f) return 1.0f * loop.volumeCurve.Evaluate(e / 1.75f);
        if (e > span - 1.75f) return 1.0f * loop.volumeCurve.Evaluate((span - e) / 1.75f);
        return 1.0f;
    };
    Step(30);
    EXPECT_FLOAT_EQ(source.Volume(), expected(20));
    EXPECT_GT(source.Volume(), 0.2f);
    EXPECT_LT(source.Volume(), 0.4f);
    StepSeconds(5);
    EXPECT_EQ(source.Volume(), 1.0f);
    // Together with the 0.5 s and 5 s above this reaches about 19.25 s, inside the fade out.
    StepSeconds(13.75);
    EXPECT_FLOAT_EQ(source.Volume(), expected(20));
    EXPECT_LT(source.Volume(), 0.5f);

    // Past the end of the pass: the next pass starts at 0.
    while (loop.PrevStartTime() == passStart && frame < 100000) Step();
    EXPECT_GT(time.GameTime() - passStart, 20.0f);
    EXPECT_LT(time.GameTime() - passStart, 20.0f + 2.0f / Fps);
    Step();
    EXPECT_LT(Position(), 0.05f);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(LoopAudioFrames, PassesStartAndRestartWhereTheBoundsSay) {
    struct Case { const char* name; float length; bool all; Vector2 range; float firstStart, restart, span; };
    const Case cases[] = {
        {"stretched range", 120, false, {30, 31}, 30, 30, 18.5f},
        {"default range", 120, false, {0, 0}, 43.25f, 43.25f, 18.5f},
        {"loop all", 100, true, {0, 0}, 0, 0, 99.9f},
        {"loop all from an authored start", 100, true, {60, 0}, 60, 0, 99.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own loop object on the one shared source, so Stop at the end of the
        // body must release it before the next case.
        LoopAudio loop(source, time, tweens);
        loop.loopAllRange = c.all;
        loop.loopRange = c.range;
        loop.Awake();
        loop.SetClip(Clip(c.length));
        loop.Play(false);
        // The 0.25 s delay is 15 frames at 60 fps, so 16 steps are enough for the pass to have
        // begun.
        Step(16);
        const float first = loop.PrevStartTime();
        Step();
        EXPECT_NEAR(Position(), c.firstStart, 0.05f);

        for (const long long limit = frame + 10000; loop.PrevStartTime() == first && frame < limit;) Step();
        // The span counts from the pass's start time wherever the clip began. Starting at 60 s in
        // a 100 s clip, the first pass still lasts 99.9 s, longer than the 40 s left, so the
        // looping source wraps round before the restart at 0.
        EXPECT_GT(time.GameTime() - first, c.span);
        EXPECT_LT(time.GameTime() - first, c.span + 2.0f / Fps);
        Step();
        EXPECT_NEAR(Position(), c.restart, 0.05f);
        loop.Stop();
        EXPECT_FALSE(source.IsPlaying());
        EXPECT_FALSE(loop.IsLooping());
    }
}

TEST_F(LoopAudioFrames, PlayWithTheGlobalVolumeMultipliesEachTime) {
    LoopAudio loop(source, time, tweens);
    loop.Play(true);
    loop.Play(true);
    // The music volume of 0.5 is multiplied into the factor and not reset between calls: 1 × 0.5 ×
    // 0.5 = 0.25. Play(false) leaves the factor as it is.
    EXPECT_FLOAT_EQ(loop.volumeFactor, 0.25f);
    loop.Play(false);
    EXPECT_FLOAT_EQ(loop.volumeFactor, 0.25f);
}

TEST_F(LoopAudioFrames, WaitsForAClipAndStopsCleanly) {
    LoopAudio loop(source, time, tweens);
    loop.Awake();
    loop.Play(false);
    StepSeconds(2);
    EXPECT_FALSE(source.IsPlaying());
    loop.SetClip(Clip(40));
    Step(14);
    EXPECT_FALSE(source.IsPlaying()) << "the 0.25 s delay runs from when the clip arrived";
    Step(3);
    EXPECT_TRUE(source.IsPlaying());

    // Stopped during the 1.75 s fade in, so a loop still running would raise the volume between
    // the two readings below. Equal values show that it has let go while the source plays on.
    loop.StopLoopOnly();
    StepSeconds(1);
    EXPECT_TRUE(source.IsPlaying());
    const float volume = source.Volume();
    StepSeconds(1);
    EXPECT_EQ(source.Volume(), volume) << "nothing drives the volume any more";

    loop.Play(false);
    // Twenty frames outlast the start delay, so Stop meets a running pass; the Step after it would
    // reveal a leftover task that starts the source again.
    Step(20);
    loop.Stop();
    Step();
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(LoopAudioFrames, VolumeFactorGlides) {
    LoopAudio loop(source, time, tweens);
    loop.DoVolumeFactor(0.2f, 0);
    // Even a glide of zero length takes effect only when the tweens are next updated, so the old
    // value still stands here.
    EXPECT_EQ(loop.volumeFactor, 1.0f);
    Step();
    EXPECT_FLOAT_EQ(loop.volumeFactor, 0.2f);
    loop.DoVolumeFactor(0.6f, 1).SetEase(Engine::Ease::Linear);
    StepSeconds(0.5);
    EXPECT_NEAR(loop.volumeFactor, 0.4f, 0.02f);
    StepSeconds(0.6);
    EXPECT_FLOAT_EQ(loop.volumeFactor, 0.6f);
}

TEST_F(LoopAudioFrames, LowPassGlidesInAndARetoggleStartsFromTheValuesReached) {
    LoopAudioLowPass loop(source, time, tweens);
    loop.passFreq = 500;
    loop.passRes = 3;
    loop.passVolume = 0.5f;
    loop.passDuration = 1;
    loop.Awake();
    EXPECT_TRUE(source.Filter(FilterKind::LowPass).Enabled);
    EXPECT_EQ(source.Filter(FilterKind::LowPass).CutoffFrequency, 22000.0f);
    loop.SetClip(Clip(20));
    loop.Play(false);
    StepSeconds(3);  // playing, fade-in done

    loop.SetLowPassOn(true);
    StepSeconds(0.5);
    const float cutoff = source.Filter(FilterKind::LowPass).CutoffFrequency;
    const float q = source.Filter(FilterKind::LowPass).ResonanceQ;
    // Halfway through, a linear glide is at (22000 + 500) / 2 = 11250 Hz and Q at (1 + 3) / 2 = 2,
    // the middle of these bounds. A glide in equal ratios would be near 3300 Hz and fail.
    EXPECT_LT(cutoff, 14000.0f);
    EXPECT_GT(cutoff, 9000.0f);
    EXPECT_GT(q, 1.5f);
    EXPECT_LT(q, 2.5f);
    EXPECT_NEAR(source.Volume(), loop.nowVolume, 1e-6f);  // factor 1 × the glide's multiplier

    // Switched off half way: the glide back starts from where the first one got to.
    loop.SetLowPassOn(false);
    Step(2);
    // Two frames of the way back move the cutoff by about 360 Hz, within the tolerance of about
    // 733 Hz. A glide restarted from 500 Hz would miss by more than 10000.
    EXPECT_NEAR(source.Filter(FilterKind::LowPass).CutoffFrequency, cutoff, 22000.0f / 30);
    EXPECT_NEAR(source.Filter(FilterKind::LowPass).ResonanceQ, q, 0.1f);
    StepSeconds(1.1);
    EXPECT_EQ(source.Filter(FilterKind::LowPass).CutoffFrequency, 22000.0f);
    EXPECT_EQ(source.Filter(FilterKind::LowPass).ResonanceQ, 1.0f);
    EXPECT_EQ(loop.nowVolume, 1.0f);

    // Fully on: the pass settings, and the volume multiplier reaches the source.
    loop.SetLowPassOn(true);
    StepSeconds(1.1);
    EXPECT_EQ(source.Filter(FilterKind::LowPass).CutoffFrequency, 500.0f);
    EXPECT_EQ(source.Filter(FilterKind::LowPass).ResonanceQ, 3.0f);
    EXPECT_EQ(loop.nowVolume, 0.5f);
    // The fade in is over and the fade out far off, so the source volume is just the factor 1
    // times the glide's 0.5.
    EXPECT_EQ(source.Volume(), 0.5f);
}

TEST_F(LoopAudioFrames, HighPassGlidesBackToTenHertz) {
    LoopAudioHighPass loop(source, time, tweens);
    loop.passFreq = 3000;
    loop.passDuration = 0.5f;
    loop.Awake();
    // The filter rests at 10 Hz, the neutral high-pass setting, so each glide starts from and
    // returns to a value that leaves the music alone.
    EXPECT_EQ(source.Filter(FilterKind::HighPass).CutoffFrequency, 10.0f);
    loop.SetClip(Clip(20));
    loop.Play(false);
    Step(20);
    loop.SetHighPassOn(true);
    EXPECT_TRUE(loop.HighPassOn());
    // Slightly longer than the 0.5 s glide, so the cutoff has arrived and can be compared exactly.
    StepSeconds(0.6);
    EXPECT_EQ(source.Filter(FilterKind::HighPass).CutoffFrequency, 3000.0f);
    loop.SetHighPassOn(false);
    StepSeconds(0.6);
    EXPECT_EQ(source.Filter(FilterKind::HighPass).CutoffFrequency, 10.0f);
}

}  // namespace
}  // namespace TOVAMI::Global::Components
