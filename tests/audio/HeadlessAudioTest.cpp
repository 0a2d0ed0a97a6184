// The headless output: audio frames per virtual frame, the DSP clock, reconfiguration.

#include <gtest/gtest.h>

#include "audio/AudioTestSupport.h"
#include "engine/Log.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/HeadlessAudio.h"

namespace TOVAMI::Engine::Audio {
namespace {

using namespace Testing;
using Headless::HeadlessAudioDevice;

// Drives the headless device one virtual frame at a time and checks that audio time follows
// virtual time to the sample. The first tests open a device on a mixer directly; the later ones
// hand it to an AudioEngine, which resets it and steps it through its own OnFrame. Ramp clips,
// whose samples count upward, show exactly which clip frame reached the output. The device must be
// started before frames move the clock.
TEST(HeadlessAudioTest, EachVirtualFrameRendersItsShareOfSamplesExactly) {
    struct Case { int rate, fps; };
    for (const Case c : {Case{48000, 60}, Case{44100, 144}, Case{48000, 7}, Case{22050, 120}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.fps << " fps");
        Mixer mixer(c.rate, Traced());
        HeadlessAudioDevice device(c.fps);
        device.Open(mixer, 512);
        device.Start();
        for (std::int64_t frame = 1; frame <= 3 * c.fps + 1; ++frame) {
            device.OnFrame();
            // The total is rounded down, not each frame's share, so fractions are not lost. At
            // 44100 Hz and 144 fps a frame is worth 306.25 samples: the totals run 306, 612, 918,
            // 1225, where adding 306 each time would give 1224.
            ASSERT_EQ(mixer.FramesRendered(), frame * c.rate / c.fps) << "frame " << frame;
        }
        // Whole seconds of virtual time are whole seconds of DSP time.
        EXPECT_EQ(mixer.FramesRendered(), 3 * c.rate + c.rate / c.fps);
    }
}

TEST(HeadlessAudioTest, TheClockStandsStillWhileStopped) {
    Mixer mixer(Rate, Traced());
    HeadlessAudioDevice device(60);
    device.Open(mixer, 256);
    // A frame before Start must leave the clock at zero. Once started, 30 frames of 800 samples
    // make 24000, or 0.5 s.
    device.OnFrame();
    EXPECT_EQ(device.DspTime(), 0.0);
    device.Start();
    for (int i = 0; i < 30; ++i) device.OnFrame();
    EXPECT_DOUBLE_EQ(device.DspTime(), 0.5);
    device.Stop();
    device.OnFrame();
    EXPECT_DOUBLE_EQ(device.DspTime(), 0.5);
}

TEST(HeadlessAudioTest, ResetChangesTheBufferSizeAndKeepsPlaying) {
    ScopedLogCapture log;
    AudioEngine engine(std::make_unique<HeadlessAudioDevice>(60), {Rate, 512}, Traced());
    auto& device = static_cast<HeadlessAudioDevice&>(engine.Device());
    device.SetCapture(true);
    AudioSource source(engine.GetMixer());
    source.SetClip(RampClip(Rate));
    source.Play();
    for (int i = 0; i < 10; ++i) engine.OnFrame();

    struct Case { int requested, obtained; };
    // The obtained sizes are powers of two from 64 to 4096: 100 becomes 128, while 10 and 5000
    // land on the two limits. One virtual frame is rendered after each reset, so playback crosses
    // every change.
    for (const Case c : {Case{64, 64}, Case{100, 128}, Case{4096, 4096}, Case{5000, 4096}, Case{10, 64}, Case{2048, 2048}}) {
        const AudioConfiguration obtained = engine.Reset({Rate, c.requested});
        EXPECT_EQ(obtained.DspBufferSize, c.obtained) << c.requested;
        EXPECT_EQ(engine.GetConfiguration(), obtained);
        EXPECT_TRUE(engine.Device().IsRunning());
        EXPECT_DOUBLE_EQ(engine.Device().OutputLatency(), c.obtained / double(Rate));
        engine.OnFrame();
    }
    EXPECT_EQ(log.Infos().back(), "Audio output (headless): 48000 Hz, 2048 frames per buffer");

    // Reconfiguring never skipped or repeated a sample.
    const std::vector<float> out = device.Captured();
    ASSERT_EQ(out.size(), 16u * 800 * 2);
    // The ramp holds i + 1 at frame i, so a lost or repeated sample shifts everything after it.
    // Ten frames before the resets and six among them give 12800 samples, well within the
    // 48000-frame clip.
    for (std::size_t i = 0; i < out.size() / 2; ++i) ASSERT_EQ(out[2 * i], static_cast<float>(i + 1));

    engine.Reset({44100, 512});
    EXPECT_EQ(engine.GetConfiguration().SampleRate, Rate);
    EXPECT_EQ(log.Warnings().back(), "Audio output: the sample rate stays 48000 Hz");
}

TEST(HeadlessAudioTest, ScheduledMusicFollowsTheVirtualClock) {
    // What a play does: read the DSP clock once and start the music a little later on it.
    AudioEngine engine(std::make_unique<HeadlessAudioDevice>(60), {Rate, 512}, Traced());
    auto& device = static_cast<HeadlessAudioDevice&>(engine.Device());
    for (int i = 0; i < 180; ++i) engine.OnFrame();  // a 3-second lead-in
    device.SetCapture(true);
    AudioSource music(engine.GetMixer());
    music.SetClip(RampClip(Rate * 2));
    const double overshoot = 0.0123;
    // Capture began after the lead-in, so index 0 of the output is the DSP time read here. The
    // start falls inside the first 800-sample virtual frame, not on its edge.
    music.PlayScheduled(engine.DspTime() + overshoot);
    for (int i = 0; i < 60; ++i) engine.OnFrame();
    const std::vector<float> out = device.Captured();
    EXPECT_EQ(FirstNonZeroFrame(out), 590);  // 0.0123 s × 48000, rounded
    EXPECT_EQ(out[2 * 590], 1.0f);
    EXPECT_EQ(music.TimeSamples(), Rate - 590);
}

}  // namespace
}  // namespace TOVAMI::Engine::Audio
