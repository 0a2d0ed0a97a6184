// The low-latency hit-sound player: sample-accurate starts, overlap, the voice pool, options.

#include <gtest/gtest.h>

#include "audio/AudioTestSupport.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/HitSoundPlayer.h"
#include "engine/audio/Mixer.h"
#include "engine/headless/HeadlessAudio.h"

namespace TOVAMI::Engine::Audio {
namespace {

using namespace Testing;

// Checks, sample by sample, what HitSoundPlayer puts into the mix: when a hit starts, how hits add
// up, which voice is reused and how long a clip stays alive. A test loads a clip to get an id,
// plays the id to get a voice, then renders the mixer directly and compares samples exactly, which
// works because these mixers run without the master limiter. The fixture's player has no device;
// one test adds a headless one, and the last checks the start-frame arithmetic alone.
class HitSoundPlayerTest : public testing::Test {
protected:
    Mixer mixer{Rate, Traced()};
    HitSoundPlayer player{mixer, nullptr, 48};
};

TEST_F(HitSoundPlayerTest, HitsStartAtTheirOwnSampleInsideOneCallback) {
    const int click = player.Load(ConstantClip(1000, 0.25f));
    RenderFrames(mixer, 2048);
    const std::int64_t next = mixer.FramesRendered();
    // Start times are absolute frames on the mixer's clock. The next render begins at `next`, so
    // these hits land at indexes 100 and 400 of its output and, being 1000 frames long, end at
    // 1100 and 1400.
    player.PlayAt(click, {}, next + 100);
    player.PlayAt(click, {}, next + 400);
    // One callback of 2048 frames holds both starts and both ends, so no callback boundary can
    // help the timing.
    const std::vector<float> left = LeftChannel(RenderFrames(mixer, 2048, 2048));
    EXPECT_EQ(left[99], 0.0f);
    EXPECT_EQ(left[100], 0.25f);
    EXPECT_EQ(left[399], 0.25f);
    EXPECT_EQ(left[400], 0.5f);   // the second overlaps the first
    EXPECT_EQ(left[1099], 0.5f);
    EXPECT_EQ(left[1100], 0.25f);
    EXPECT_EQ(left[1399], 0.25f);
    EXPECT_EQ(left[1400], 0.0f);
}

TEST_F(HitSoundPlayerTest, FortyOverlappingHitsAreAllHeard) {
    // Forty hits fit the pool of 48, and 40 / 64 = 0.625 is exact in float, as are the partial
    // sums, so one missing hit would show. The 480-frame sound is still playing after the first
    // 256 frames and over before the second render ends.
    const int click = player.Load(ConstantClip(480, 1.0f / 64));
    for (int i = 0; i < 40; ++i) player.Play(click);
    const std::vector<float> first = LeftChannel(RenderFrames(mixer, 256));
    EXPECT_EQ(mixer.ActiveVoiceCount(), 40);
    const std::vector<float> second = LeftChannel(RenderFrames(mixer, 256));
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
    EXPECT_EQ(first[0], 40.0f / 64);
    EXPECT_EQ(second[479 - 256], 40.0f / 64);
    EXPECT_EQ(second[480 - 256], 0.0f);
}

TEST_F(HitSoundPlayerTest, AFullPoolTakesOverTheOldestVoice) {
    HitSoundPlayer small(mixer, nullptr, 4);
    std::vector<int> sounds;
    // The levels are 1, 2, 4, 8 and 16 sixty-fourths. Since they are powers of two, the sum tells
    // exactly which voices are sounding: 30 / 64 means all but the first.
    for (int i = 0; i < 5; ++i) sounds.push_back(small.Load(ConstantClip(4800, float(1 << i) / 64)));
    std::vector<int> voices;
    for (int i = 0; i < 5; ++i) voices.push_back(small.Play(sounds[static_cast<std::size_t>(i)]));
    EXPECT_EQ(voices[4], voices[0]);
    const std::vector<float> left = LeftChannel(RenderFrames(mixer, 512));
    EXPECT_EQ(left[10], (2 + 4 + 8 + 16) / 64.0f);  // the first hit (1/64) was cut

    // Voices come free again when their sound ends.
    RenderFrames(mixer, 4800);
    mixer.Update();
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
    std::vector<int> again;
    // Four plays must get four different voices. The order in which free voices are handed out is
    // left open, hence the sort before comparing.
    for (int i = 0; i < 4; ++i) again.push_back(small.Play(sounds[0]));
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(HitSoundPlayerTest, OptionsShapeEachPlayback) {
    struct Case {
        const char* name;
        HitPlayOptions options;
        std::vector<std::pair<float, float>> expected;  // first frames, (left, right)
    };
    // Sound: frames 1, 2, 3, 4 (left), negated on the right.
    const int sound = player.Load(RampClip(4));
    // Options are volume, pan, start offset in seconds and loop. Pan only lowers the opposite
    // side: at 0.5 the left is halved and the right stays full, at −1 the right is silent. An
    // offset of 2 / Rate skips two frames, so 3 is heard first. The closing zeros prove that a
    // sound ended; the loop case has none and wraps to 1 instead.
    const Case cases[] = {
        {"plain", {}, {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {0, 0}}},
        {"volume", {0.5f, 0, 0, false}, {{0.5f, -0.5f}, {1, -1}, {1.5f, -1.5f}, {2, -2}, {0, 0}}},
        {"pan left", {1, -1, 0, false}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0}}},
        {"half right", {1, 0.5f, 0, false}, {{0.5f, -1}, {1, -2}, {1.5f, -3}, {2, -4}, {0, 0}}},
        {"start offset", {1, 0, 2.0f / Rate, false}, {{3, -3}, {4, -4}, {0, 0}}},
        {"loop", {1, 0, 0, true}, {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {1, -1}, {2, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.StopAll();
        RenderFrames(mixer, 64);
        player.Play(sound, c.options);
        const std::vector<float> out = RenderFrames(mixer, 64);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(out[2 * i], c.expected[i].first) << "frame " << i;
            EXPECT_EQ(out[2 * i + 1], c.expected[i].second) << "frame " << i;
        }
    }
}

TEST_F(HitSoundPlayerTest, VolumeChangesReachPlayingVoices) {
    const int sound = player.Load(ConstantClip(4800, 0.5f));
    const int voice = player.Play(sound);
    player.Play(sound);
    EXPECT_EQ(LeftChannel(RenderFrames(mixer, 16))[0], 1.0f);
    player.SetVolume(voice, 0);
    EXPECT_EQ(LeftChannel(RenderFrames(mixer, 16))[0], 0.5f);
    // This sets each voice's volume rather than scaling it: the muted voice comes back, and 2 ×
    // 0.5 × 0.5 = 0.5. Scaling would leave only 0.25.
    player.SetAllVolumes(0.5f);
    EXPECT_EQ(LeftChannel(RenderFrames(mixer, 16))[0], 0.5f);
    player.StopAll();
    EXPECT_EQ(LeftChannel(RenderFrames(mixer, 16))[0], 0.0f);
}

TEST_F(HitSoundPlayerTest, UnloadingKeepsASoundAliveUntilItsLastVoiceEnds) {
    std::weak_ptr<const AudioClip> watch;
    {
        ClipPtr clip = ConstantClip(1000, 0.5f);
        watch = clip;
        // The clip is moved in so that the test keeps no owning reference; after this only the
        // player and mixer can keep it alive, and `watch` sees when they let go.
        const int id = player.Load(std::move(clip));
        player.Play(id);
        player.Unload(id);
        EXPECT_FALSE(player.IsLoaded(id));
        EXPECT_EQ(player.Play(id), -1);
    }
    // After 512 of 1000 frames the voice still needs the clip although its id is unloaded. The
    // second 512 frames pass the end, and by the Update that follows the last reference is gone.
    RenderFrames(mixer, 512);
    mixer.Update();
    EXPECT_FALSE(watch.expired());
    RenderFrames(mixer, 512);
    mixer.Update();
    EXPECT_TRUE(watch.expired());
}

TEST_F(HitSoundPlayerTest, RefusesClipsAtAnotherRate) {
    EXPECT_THROW(player.Load(ConstantClip(10, 1, 44100)), std::invalid_argument);
    EXPECT_THROW(player.Load(nullptr), std::invalid_argument);
}

TEST(HitSoundPlayerHeadlessTest, APlayDuringAFrameStartsTheNextRender) {
    Mixer mixer(Rate, Traced());
    Headless::HeadlessAudioDevice device(60);
    device.Open(mixer, 256);
    device.Start();
    HitSoundPlayer player(mixer, &device);
    const int click = player.Load(ConstantClip(100, 0.5f));
    device.OnFrame();
    device.SetCapture(true);
    // Played between two virtual frames, with capture switched on just before, so index 0 is the
    // first sample rendered after the call.
    player.Play(click);
    device.OnFrame();
    EXPECT_EQ(FirstNonZeroFrame(device.Captured()), 0);
}

TEST(StartFrameEstimateTest, ASoundStartedNowLandsInTheNextCallbackAtItsOwnOffset) {
    struct Case { std::int64_t callbackStart; int frames; double since; std::int64_t expected; };
    const Case cases[] = {
        {0, 512, 0.0, 512},                  // right as the callback began
        {1024, 512, 100.0 / Rate, 1636},     // 100 frames later
        {1024, 512, 511.0 / Rate, 2047},     // the last frame of the next callback
        {1024, 512, 0.5, 2047},              // a late callback: clamped, still the next one
        {1024, 512, -0.001, 1536},           // clock skew never goes back
        {4096, 64, 30.0 / Rate, 4190},
    };
    for (const Case& c : cases) {
        // The estimate is callbackStart + frames + the elapsed time in samples, with that last
        // part held to 0 … frames − 1. So 1024 + 512 + 100 = 1636, while 0.5 s would be 24000
        // samples and is cut to 511, giving 2047.
        EXPECT_EQ(EstimateStartFrame(c.callbackStart, c.frames, c.since, Rate), c.expected)
            << c.callbackStart << " + " << c.since;
    }
}

}  // namespace
}  // namespace TOVAMI::Engine::Audio
