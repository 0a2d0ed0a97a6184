// The mixer and its sources, rendered by hand: scheduling, pause, loops, seeking, volume, the
// main thread's view of the audio thread, and clip lifetimes.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"

namespace TOVAMI::Engine::Audio {
namespace {

using namespace Testing;

// Clip frame index (0-based) heard at each output frame, −1 for silence.
std::vector<std::int64_t> RampIndices(const std::vector<float>& out) {
    // Output is interleaved stereo, two floats per frame, and the left one alone identifies the
    // clip frame.
    std::vector<std::int64_t> indices(out.size() / 2);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // A ramp sample holds its frame index plus one, so clip frame 0 (1.0) can be told from
        // silence (0.0, which becomes −1). This maps back only while one source sounds at full
        // volume, since any gain or mixing would change the value.
        indices[i] = static_cast<std::int64_t>(out[2 * i]) - 1;
    }
    return indices;
}

// One request for a scheduled start, with the frame on the mixer's absolute clock where it must be
// heard.
struct ScheduleCase {
    const char* name;
    std::int64_t framesBefore;  // DSP frames already rendered when scheduling
    double delaySeconds;        // scheduled at DspTime() + delay
    std::int64_t expectedFrame; // absolute DSP frame of the first sample
};

TEST(MixerTest, ScheduledStartLandsOnTheRequestedSample) {
    // At 48000 frames per second 0.5 s is frame 24000 and 47 * 512 is frame 24064. A delay of
    // 0.0123 s is 590.4 frames, which lands on 590 after the 5120 already rendered. A time 480
    // frames in the past starts at 5120, still from the clip's first frame.
    const ScheduleCase cases[] = {
        {"start of the next callback", 0, 0.0, 0},
        {"inside a callback", 0, 0.5, 24000},
        {"on a callback boundary", 0, 47 * 512 / 48000.0, 47 * 512},
        {"one frame before a boundary", 0, (47 * 512 - 1) / 48000.0, 47 * 512 - 1},
        {"lead-in overshoot after running a while", 5120, 0.0123, 5120 + 590},
        {"already past", 5120, -0.01, 5120},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer(Rate, Traced());
        AudioSource source(mixer);
        source.SetClip(ConstantClip(48000, 0.25f));
        // Advances the DSP clock before the request, so that DspTime() is no longer zero in the
        // last two cases.
        RenderFrames(mixer, c.framesBefore);
        const double at = mixer.DspTime() + c.delaySeconds;
        // PlayScheduled takes an absolute DSP time, not a delay.
        source.PlayScheduled(std::max(0.0, at));
        // A scheduled source counts as playing from the request on, before its first sample is
        // heard.
        EXPECT_TRUE(source.IsPlaying());
        // 30000 frames reach past the latest start (24064) but not to the end of the 48000-frame
        // clip, so the source must still be playing afterwards.
        const std::vector<float> out = RenderFrames(mixer, 30000);
        // FirstNonZeroFrame counts from the start of this buffer, so the frames rendered earlier
        // are added to get an absolute frame.
        EXPECT_EQ(FirstNonZeroFrame(out) + c.framesBefore, c.expectedFrame);
        EXPECT_TRUE(source.IsPlaying());
        // Sample-exact: the first audible frame is the clip's first frame at full value.
        EXPECT_EQ(out[2 * static_cast<std::size_t>(c.expectedFrame - c.framesBefore)], 0.25f);
    }
}

// Joins what is heard before and after a pause and expects the unbroken ramp: 1000 frames, a pause
// left out of the recording, then 4500 more. A frame lost or repeated at the pause would shift
// every later index.
TEST(MixerTest, PauseAndResumeLoseNoSamples) {
    Mixer mixer(Rate, Traced());
    AudioSource source(mixer);
    source.SetClip(RampClip(5000));
    source.Play();

    std::vector<float> heard;
    auto keep = [&](const std::vector<float>& out) { heard.insert(heard.end(), out.begin(), out.end()); };
    keep(RenderFrames(mixer, 1000, 333));  // callbacks that do not divide the clip evenly
    source.Pause();
    EXPECT_TRUE(source.IsPaused());
    EXPECT_FALSE(source.IsPlaying());
    // Checked for silence but not kept, so the pause leaves no gap in the recording.
    const std::vector<float> paused = RenderFrames(mixer, 777, 333);
    EXPECT_EQ(FirstNonZeroFrame(paused), -1);
    // The position stands still during the pause: 1000, not 1777.
    EXPECT_EQ(source.TimeSamples(), 1000);
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
    // Only 4000 clip frames remain, so the last 500 of these 4500 must be silent.
    keep(RenderFrames(mixer, 4500, 333));

    const std::vector<std::int64_t> indices = RampIndices(heard);
    for (std::int64_t i = 0; i < 5000; ++i) ASSERT_EQ(indices[static_cast<std::size_t>(i)], i) << "frame " << i;
    for (std::size_t i = 5000; i < indices.size(); ++i) ASSERT_EQ(indices[i], -1);
    EXPECT_TRUE(source.HasFinished());
    EXPECT_FALSE(source.IsPlaying());
    // Once the clip has ended by itself the position reads 0 again, not 5000.
    EXPECT_EQ(source.TimeSamples(), 0);
}

struct LoopCase {
    const char* name;
    std::int64_t clipFrames;
    // The range is half-open: with an end of 300 the last frame heard is 299. An end beyond the
    // clip is cut to its length (5000 becomes 1000), and an empty range such as 0–0 or 400–400
    // stands for the whole clip.
    std::int64_t rangeStart, rangeEnd;  // as given to SetLoopRangeSamples
    std::int64_t seekTo;
    // Both ends of a run are included, unlike the end of the loop range.
    std::vector<std::pair<std::int64_t, std::int64_t>> expectedRuns;  // [first, last] clip frames
};

TEST(MixerTest, LoopsWrapExactly) {
    // In "range" the source starts at 250, plays 50 frames to 299, runs through 100–299 twice (200
    // frames each) and stops being observed after 150 more, at 249. The range moves only the wrap
    // point, so a start before or after it plays straight on until the range end or the clip end
    // is met.
    const LoopCase cases[] = {
        {"range", 1000, 100, 300, 250, {{250, 299}, {100, 299}, {100, 299}, {100, 249}}},
        {"whole clip", 1000, 0, 0, 0, {{0, 999}, {0, 149}}},
        {"range end beyond the clip", 1000, 900, 5000, 0, {{0, 999}, {900, 999}, {900, 949}}},
        {"empty range loops the whole clip", 1000, 400, 400, 990, {{990, 999}, {0, 999}, {0, 139}}},
        {"seeked past the range plays to the end first", 1000, 100, 300, 800, {{800, 999}, {100, 299}, {100, 249}}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer(Rate, Traced());
        AudioSource source(mixer);
        source.SetClip(RampClip(c.clipFrames));
        source.SetLoop(true);
        source.SetLoopRangeSamples(c.rangeStart, c.rangeEnd);
        source.SetTimeSamples(c.seekTo);
        source.Play();
        std::vector<std::int64_t> expected;
        for (const auto& [first, last] : c.expectedRuns) {
            for (std::int64_t i = first; i <= last; ++i) expected.push_back(i);
        }
        // Callbacks of 64 frames put wraps in the middle of a buffer: in "range" the first comes
        // after 50 frames. A wrap handled only between callbacks would fail here.
        const std::vector<float> out = RenderFrames(mixer, static_cast<std::int64_t>(expected.size()), 64);
        EXPECT_EQ(RampIndices(out), expected);
        EXPECT_TRUE(source.IsPlaying());
        // A looping source wraps instead of ending, so it never reports that it has finished.
        EXPECT_FALSE(source.HasFinished());
    }
}

TEST(MixerTest, PlayStopAndSeekFollowTheClipPosition) {
    Mixer mixer(Rate, Traced());
    AudioSource source(mixer);
    source.SetClip(RampClip(10000));

    source.SetTimeSamples(3000);  // a position set while stopped is where Play starts
    // Nothing has been rendered yet, so this reads back the request itself.
    EXPECT_EQ(source.TimeSamples(), 3000);
    source.Play();
    // Rendering a single frame shows exactly where playback stands, at the cost of advancing it by
    // one.
    EXPECT_EQ(RampIndices(RenderFrames(mixer, 1))[0], 3000);
    RenderFrames(mixer, 99);
    // The single frame and these 99 make 100, hence 3100.
    EXPECT_EQ(source.TimeSamples(), 3100);

    source.Play();  // Play while playing starts over
    EXPECT_EQ(RampIndices(RenderFrames(mixer, 1))[0], 0);

    source.SetTime(0.125f);  // a seek while playing applies at the next callback
    // The new time is readable at once, although the audio thread applies it in the next callback;
    // 0.125 s is frame 6000.
    EXPECT_FLOAT_EQ(source.Time(), 0.125f);
    EXPECT_EQ(RampIndices(RenderFrames(mixer, 1))[0], 6000);

    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    // Stop rewinds, unlike Pause, so the next Play starts from frame 0.
    EXPECT_EQ(source.TimeSamples(), 0);
    EXPECT_EQ(FirstNonZeroFrame(RenderFrames(mixer, 512)), -1);
    source.Play();
    EXPECT_EQ(RampIndices(RenderFrames(mixer, 1))[0], 0);

    source.SetTimeSamples(50000);  // clamped to the clip: the next callback ends it
    // 10000 is one past the last frame (9999), a valid position with nothing left to play.
    EXPECT_EQ(source.TimeSamples(), 10000);
    RenderFrames(mixer, 16);
    EXPECT_TRUE(source.HasFinished());
    EXPECT_FALSE(source.IsPlaying());
}

// Requests take effect on the audio thread at a later callback, so its last report can be out of
// date. The source has to answer from the newest request until then, or game code that calls Play
// and then polls HasFinished would see the previous run's end.
TEST(MixerTest, ReadsAnswerWhatWasAskedUntilTheAudioThreadCatchesUp) {
    Mixer mixer(Rate, Traced());
    AudioSource source(mixer);
    source.SetClip(RampClip(1000));
    source.Play();
    RenderFrames(mixer, 2000);  // plays through to the end
    // Sets up the stale state: the audio thread's last word is "finished", which the reads after
    // the next Play must override.
    ASSERT_TRUE(source.HasFinished());
    ASSERT_FALSE(source.IsPlaying());

    // Nothing rendered between these calls: each read reflects the last request.
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FALSE(source.HasFinished());
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.IsPaused());
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FALSE(source.IsPaused());

    // A Pause on a source that has already ended must not look like a pause.
    source.Play();
    RenderFrames(mixer, 2000);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
}

// The clip is a constant 1.0, so each output sample is the gain itself and the glide can be read
// directly from the buffer.
TEST(MixerTest, VolumeChangesGlideToTheirTarget) {
    Mixer mixer(Rate, Traced());
    AudioSource source(mixer);
    source.SetClip(ConstantClip(48000, 1.0f));
    source.Play();
    // Gets the source sounding at full volume first, so that the change has a level to glide from.
    RenderFrames(mixer, 512);
    source.SetVolume(0.5f);
    // Small callbacks make the glide cross several buffer edges, where a gain restarted per buffer
    // would show as a step.
    const std::vector<float> left = LeftChannel(RenderFrames(mixer, 1024, 64));
    EXPECT_GT(left.front(), 0.99f);  // no jump
    // Never rising also rules out an overshoot below the target followed by a correction.
    for (std::size_t i = 1; i < left.size(); ++i) ASSERT_LE(left[i], left[i - 1]);
    EXPECT_EQ(left.back(), 0.5f);    // and it arrives exactly

    mixer.SetMasterVolume(0.5f);
    const std::vector<float> after = LeftChannel(RenderFrames(mixer, 1024));
    // Source and master volume multiply: 0.5 * 0.5 = 0.25. The last sample is checked because the
    // master volume needs time to arrive too.
    EXPECT_EQ(after.back(), 0.25f);
    EXPECT_EQ(mixer.MasterVolume(), 0.5f);

    source.SetVolume(3.0f);  // clamped
    EXPECT_EQ(source.Volume(), 1.0f);
}

TEST(MixerTest, ClipsMustBeAtTheMixersRate) {
    Mixer mixer(Rate, Traced());
    AudioSource source(mixer);
    // The mixer's rate is 48000, and a clip at another rate is refused when it is set rather than
    // played at the wrong pitch.
    EXPECT_THROW(source.SetClip(RampClip(10, 44100)), std::invalid_argument);
    source.SetClip(nullptr);  // no clip is fine: Play does nothing
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    RenderFrames(mixer, 64);
    EXPECT_FALSE(source.IsPlaying());
}

// The levels are sums of powers of two, exact in float, so plain equality works. All four sounds
// give 1.125 at frame 0; the 50-frame shot is over by frame 60 (0.875), and the 100-frame one by
// frame 150 (0.375).
TEST(MixerTest, SourcesMixAndOneShotsOverlapThem) {
    Mixer mixer(Rate, Traced());
    AudioSource music(mixer);
    AudioSource other(mixer);
    music.SetClip(ConstantClip(4800, 0.25f));
    other.SetClip(ConstantClip(4800, 0.125f));
    music.Play();
    other.Play();
    music.PlayOneShot(ConstantClip(100, 0.5f));
    // The second argument scales this shot alone: 0.5 * 0.5 = 0.25.
    music.PlayOneShot(ConstantClip(50, 0.5f), 0.5f);
    const std::vector<float> left = LeftChannel(RenderFrames(mixer, 200));
    EXPECT_EQ(left[0], 0.25f + 0.125f + 0.5f + 0.25f);
    EXPECT_EQ(left[60], 0.25f + 0.125f + 0.5f);
    EXPECT_EQ(left[150], 0.25f + 0.125f);
}

// A replaced clip goes through two steps: a callback makes the audio thread drop it, then Update
// on the main thread releases it. Both are needed, in that order, and the weak pointers observe
// the moment of release without keeping the clip alive.
TEST(MixerTest, ClipsAreFreedOnlyAfterTheAudioThreadLetsGo) {
    Mixer mixer(Rate, Traced());
    std::weak_ptr<const AudioClip> first, second;
    {
        AudioSource source(mixer);
        ClipPtr clip = RampClip(48000);
        first = clip;
        // Moved, not copied: a reference left in the test would keep the clip from ever expiring.
        source.SetClip(std::move(clip));
        source.Play();
        RenderFrames(mixer, 512);

        ClipPtr next = RampClip(100);
        second = next;
        source.SetClip(std::move(next));
        mixer.Update();
        EXPECT_FALSE(first.expired()) << "the audio thread has not seen the change yet";
        RenderFrames(mixer, 512);
        EXPECT_FALSE(first.expired()) << "freed on the main thread, not the audio thread";
        mixer.Update();
        EXPECT_TRUE(first.expired());
        EXPECT_FALSE(second.expired());
    }
    // The source is gone, but its clip has to outlive it until the audio thread has rendered once
    // more.
    mixer.Update();
    EXPECT_FALSE(second.expired());
    RenderFrames(mixer, 512);
    mixer.Update();
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(mixer.RetiredClipCount(), 0);

    // One-shots keep their clip while they play.
    std::weak_ptr<const AudioClip> shot;
    {
        AudioSource source(mixer);
        ClipPtr clip = ConstantClip(1000, 0.5f);
        shot = clip;
        // The source is destroyed before anything is rendered, yet the shot plays on and holds its
        // clip.
        source.PlayOneShot(std::move(clip));
    }
    RenderFrames(mixer, 512);
    mixer.Update();
    EXPECT_FALSE(shot.expired());
    // 1024 frames in total now exceed the clip's 1000, so the shot has ended and Update may
    // release it.
    RenderFrames(mixer, 512);
    mixer.Update();
    EXPECT_TRUE(shot.expired());
}

TEST(MixerTest, CommandsBeyondTheRingCapacityAreKeptInOrder) {
    MixerLimits limits = Traced();
    // SetClip, 100 seeks and Play make 102 requests, far more than 8. In batches of 8 they take 13
    // rounds, so the 20 callbacks below leave some to hear the result.
    limits.CommandCapacity = 8;
    Mixer mixer(Rate, limits);
    AudioSource source(mixer);
    source.SetClip(RampClip(10000));
    for (int i = 0; i < 100; ++i) source.SetTimeSamples(i * 10);
    source.Play();
    // The ring holds 8; each callback takes what is there and Update hands over the next batch.
    std::vector<std::int64_t> heard;
    for (int callback = 0; callback < 20; ++callback) {
        mixer.Update();
        // One frame per callback; the value stays −1 until the batch holding Play gets through.
        heard.push_back(RampIndices(RenderFrames(mixer, 1))[0]);
    }
    const auto first = std::find_if(heard.begin(), heard.end(), [](std::int64_t i) { return i >= 0; });
    ASSERT_NE(first, heard.end());
    // Every seek arrived, in order: the last one (990) is where playback started.
    for (auto it = first; it != heard.end(); ++it) EXPECT_EQ(*it, 990 + (it - first));
    EXPECT_TRUE(source.IsPlaying());
}

TEST(MixerTest, AudioThreadAndMainThreadRunConcurrently) {
    // Not a timing test: both sides do a fixed amount of work; the assertions check that the
    // state read back stays coherent while the audio thread renders.
    Mixer mixer(Rate, Traced());
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < 8; ++i) {
        sources.push_back(std::make_unique<AudioSource>(mixer));
        // Clips of different lengths, so that a position measured against another source's clip
        // can stand out.
        sources.back()->SetClip(RampClip(4096 + i));
    }
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> buffer(2 * 256);
        for (int i = 0; i < 4000; ++i) mixer.Render(buffer.data(), 256);
        done = true;
    });
    // A fixed seed repeats the sequence of operations; how it interleaves with the audio thread
    // still varies.
    std::mt19937 random(7);
    int operations = 0;
    // Goes on until the audio thread is through and at least 2000 operations were made, whichever
    // comes last.
    while (!done || operations < 2000) {
        AudioSource& source = *sources[random() % sources.size()];
        switch (random() % 7) {
        case 0: source.Play(); break;
        case 1: source.Pause(); break;
        case 2: source.UnPause(); break;
        case 3: source.Stop(); break;
        // Up to 4999, beyond the end of many of the clips, so that clamping is exercised as well.
        case 4: source.SetTimeSamples(random() % 5000); break;
        case 5: source.SetClip(RampClip(1000 + random() % 3000)); break;
        default: source.SetLoop(random() % 2 == 0); break;
        }
        const std::int64_t position = source.TimeSamples();
        ASSERT_GE(position, 0);
        // Must hold right after a switch to a shorter clip too, when the audio thread may still be
        // reporting a position in the old one. Clip() is not null here because the loop never sets
        // an empty one.
        ASSERT_LE(position, source.Clip()->Samples());
        mixer.Update();
        ++operations;
        if (done && operations >= 2000) break;
    }
    audio.join();
    std::vector<float> buffer(2 * 256);
    // With the thread joined, one more callback takes in the remaining requests, so that the
    // Update after it can release every retired clip. It is also the extra one in 4001.
    mixer.Render(buffer.data(), 256);
    mixer.Update();
    EXPECT_EQ(mixer.RetiredClipCount(), 0);
    EXPECT_EQ(mixer.FramesRendered(), 4001 * 256);
}

}  // namespace
}  // namespace TOVAMI::Engine::Audio
