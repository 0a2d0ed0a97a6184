// Songs played while they are still being decoded, previews that start in the middle, files that
// are not what they claim, and the master bus's limiter.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HitSoundPlayer.h"

namespace TOVAMI::Engine::Audio {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

// Frame i of the ramp is (i + 1, −(i + 1)), exact in a float WAV.
float RampValue(std::int64_t frame) { return static_cast<float>(frame + 1); }

// A tone whose pitch wanders, so that a sample from the wrong place cannot pass for the right one.
float Melody(std::int64_t frame, int rate) {
    // The phase 220t + 40t² gives a pitch of 220 + 80t Hz, rising from 220 Hz to 1020 Hz after ten
    // seconds. Working in seconds keeps the tune the same at every sample rate.
    const double t = static_cast<double>(frame) / rate;
    return static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (220 * t + 40 * t * t)));
}

// Writes a stereo file whose right channel is the negated left, so swapped or merged channels show
// up. The ASSERT macros need a void function, and a failure leaves only this helper, not the test
// that called it.
void WriteFile(const fs::path& path, int format, int rate, std::int64_t frames, float (*value)(std::int64_t, int)) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Zero frames are allowed and give a file with a valid header and no samples.
    std::vector<float> data(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        data[static_cast<std::size_t>(2 * i)] = value(i, rate);
        data[static_cast<std::size_t>(2 * i + 1)] = -value(i, rate);
    }
    // The count is in frames, not in single samples, for the argument as well as the result.
    ASSERT_EQ(sf_writef_float(file, data.data(), frames), frames);
    // Closing completes the file on disk, which has to happen before a test opens it for decoding.
    sf_close(file);
}

// Gives RampValue the signature WriteFile expects; the ramp does not depend on the rate.
float Ramp(std::int64_t frame, int) { return RampValue(frame); }

// Gives each test a folder of its own for generated sound files and removes it afterwards, also
// when an assertion has failed.
class StreamingTest : public testing::Test {
protected:
    StreamingTest() {
        // Process id and test name together keep tests running in parallel from sharing a folder.
        folder = fs::temp_directory_path() / ("tovami-streaming-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    ~StreamingTest() override { fs::remove_all(folder); }

    // Decodes the rest on another thread, a millisecond per chunk, as a slow worker would.
    static std::thread DecodeSlowly(ClipStream& stream) {
        // The thread holds a reference to the stream, so the caller must join it before the stream
        // goes out of scope.
        return std::thread([&stream] {
            stream.DecodeRest([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Returning false lets the decoding carry on to the end.
                return false;
            });
        });
    }

    fs::path folder;
};

TEST_F(StreamingTest, AScheduledStartLandsOnTheRequestedSampleWhileTheSongStillDecodes) {
    const fs::path path = folder / "ramp.wav";
    WriteFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, Rate, 5 * AudioClip::ChunkFrames, Ramp);
    ClipStream stream(path.string(), Rate, "ramp");
    // Decodes only the part around frame 0, which leaves the clip playable but incomplete.
    stream.DecodeFirst(0);
    const ClipPtr clip = stream.Clip();
    EXPECT_EQ(clip->Samples(), 5 * AudioClip::ChunkFrames);  // known before it is decoded
    EXPECT_FALSE(clip->IsComplete());

    Mixer mixer(Rate, Traced());
    // Rendering now waits for a missing chunk instead of playing silence, so the result does not
    // depend on how fast the worker is.
    mixer.SetWaitForStreams(true);  // as the headless device does
    AudioSource source(mixer);
    source.SetClip(clip);
    constexpr std::int64_t start = 12345;  // inside a buffer, not on its edge
    source.PlayScheduled(static_cast<double>(start) / Rate);
    std::thread worker = DecodeSlowly(stream);
    // Covers the silent lead-in and four of the five chunks, of which only the first was sure to
    // be decoded when rendering began.
    const std::vector<float> out = RenderFrames(mixer, start + 4 * AudioClip::ChunkFrames);
    worker.join();
    // The frame just before the start is still silent; with the loop below this pins the start to
    // one exact sample.
    EXPECT_EQ(out[2 * (start - 1)], 0.0f);
    for (std::int64_t k = 0; k < 4 * AudioClip::ChunkFrames; ++k) {
        ASSERT_EQ(out[static_cast<std::size_t>(2 * (start + k))], RampValue(k)) << k;
        ASSERT_EQ(out[static_cast<std::size_t>(2 * (start + k) + 1)], -RampValue(k)) << k;
    }
    // No frame was replaced by silence for want of data.
    EXPECT_EQ(mixer.StarvedFrames(), 0);
}

TEST_F(StreamingTest, WhatIsNotDecodedYetIsSilenceAndTheMusicStaysInTime) {
    const fs::path path = folder / "ramp.wav";
    WriteFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, Rate, 3 * AudioClip::ChunkFrames, Ramp);
    ClipStream stream(path.string(), Rate, "ramp");
    stream.DecodeFirst(0);
    Mixer mixer(Rate, Traced());  // the audio thread's way: never waits
    AudioSource source(mixer);
    source.SetClip(stream.Clip());
    source.Play();
    // Runs 1000 frames into the second chunk, which is not decoded yet.
    const std::int64_t first = AudioClip::ChunkFrames + 1000;
    const std::vector<float> before = RenderFrames(mixer, first);
    // The last decoded frame is still heard in full; the next one is the first of the silence.
    EXPECT_EQ(before[2 * (AudioClip::ChunkFrames - 1)], RampValue(AudioClip::ChunkFrames - 1));
    EXPECT_EQ(before[2 * AudioClip::ChunkFrames], 0.0f);
    // Counts the frames that were due but not available, here the part past the first chunk.
    EXPECT_EQ(mixer.StarvedFrames(), 1000);
    // The clip passes on a frame position where data was missed; divided by the chunk size it
    // names chunk 1, the second one.
    EXPECT_EQ(stream.Clip()->TakePrefetch() / AudioClip::ChunkFrames, 1);  // the decoder is told where play is

    // Without a callback, and on this thread, so the whole clip is ready when it returns.
    stream.DecodeRest({});
    const std::vector<float> after = RenderFrames(mixer, 100);
    // Playback goes on at first + k, not at the start of the second chunk: the position kept
    // advancing through the silence, so the missed 1000 frames are skipped rather than played
    // late.
    for (std::int64_t k = 0; k < 100; ++k) ASSERT_EQ(after[static_cast<std::size_t>(2 * k)], RampValue(first + k)) << k;
}

// Compares a stream opened in the middle with a decode of the whole file, first for the two
// seconds that are heard and then for the entire clip once the rest has been filled in.
TEST_F(StreamingTest, APreviewStartsAtItsStartWithoutDecodingFromTheBeginning) {
    struct Case {
        const char* name;
        int format, rate;
        float tolerance;  // against a whole-file decode
    };
    const Case cases[] = {
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Rate, 0.0f},  // the content's format: exact
        {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1e-5f},  // a resampler started mid-song has settled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / (std::string("song.") + c.name);
        WriteFile(path, c.format, c.rate, 14 * c.rate, Melody);
        // The reference: the same file decoded in one go, at the mixer's rate.
        const ClipPtr whole = DecodeFile(path.string(), Rate);

        ClipStream stream(path.string(), Rate, "song");
        // 10.3 s at 48000 is frame 494400; rounding keeps a tiny error in the product from
        // truncating to the frame before.
        const std::int64_t preview = std::llround(10.3 * Rate);
        stream.DecodeFirst(preview);
        const ClipPtr clip = stream.Clip();
        // The length is counted after resampling, so it has to agree for the 44100 file as well.
        EXPECT_EQ(clip->Samples(), whole->Samples());
        EXPECT_TRUE(clip->IsReady(preview));
        // Shows that decoding began at the preview and did not work its way there from the start.
        EXPECT_FALSE(clip->IsReady(0));

        Mixer mixer(Rate, Traced());
        mixer.SetWaitForStreams(true);
        AudioSource source(mixer);
        source.SetClip(clip);
        source.SetTimeSamples(preview);
        source.Play();
        std::thread worker = DecodeSlowly(stream);
        // Two seconds, from 10.3 to 12.3, which stays inside the 14-second song.
        const std::vector<float> out = RenderFrames(mixer, 2 * Rate);
        worker.join();
        float worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Data() is interleaved, so frame 494400 begins at float 988800; the loop then covers
            // both channels.
            worst = std::max(worst, std::abs(out[i] - whole->Data()[2 * preview + static_cast<std::int64_t>(i)]));
        }
        EXPECT_LE(worst, c.tolerance);
        // Every chunk got decoded in the end, each as the whole-file decode has it.
        ASSERT_TRUE(clip->IsComplete());
        float everywhere = 0;
        for (std::int64_t i = 0; i < 2 * clip->Samples(); ++i) {
            // Also checks the chunks before the preview, which were decoded after it, and the
            // joins between the two parts.
            everywhere = std::max(everywhere, std::abs(clip->Data()[i] - whole->Data()[i]));
        }
        EXPECT_LE(everywhere, c.tolerance);
    }
}

TEST_F(StreamingTest, BadFilesAreRefusedWithAClearReason) {
    WriteFile(folder / "good.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Rate, 10 * Rate, Melody);
    {
        std::ifstream in(folder / "good.ogg", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of the bytes keep a valid beginning but lose the end of the stream, so it is
        // refused for its unknown length and not as an unknown format. The temporary closes the
        // file at the end of the statement, before it is read below.
        std::ofstream(folder / "truncated.ogg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    WriteFile(folder / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Rate, 0, Melody);
    std::ofstream(folder / "text.ogg") << "this is not a sound file";
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated.ogg", "the stream's length is unknown (a truncated file?)"},
        {"empty.wav", "it holds no samples"},
        {"text.ogg", "cannot decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            // The constructor itself has to refuse the file, before any decoding is asked for.
            ClipStream stream((folder / c.file).string(), Rate, "song");
            // Does not end the test, so the remaining cases still run. Any other type of exception
            // escapes the handler and fails the test.
            ADD_FAILURE() << "opened";
        } catch (const AudioDecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

// A failed load must finish with a null asset and one warning, not throw or hang, and a good file
// requested afterwards must still load.
TEST_F(StreamingTest, BadMusicGivesNoClipOnTheMainThreadAndTheWorkersKeepServing) {
    const fs::path content = folder / "content";
    fs::create_directories(content / "Levels");
    WriteFile(content / "Levels" / "Good.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Rate, 3 * Rate, Melody);
    WriteFile(content / "Levels" / "Empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Rate, 0, Melody);
    std::ofstream(content / "Levels" / "Text.ogg") << "this is not a sound file";
    EngineServices services;
    services.ContentDirectory = content;
    Application app(std::move(services));
    ScopedLogCapture log;
    // Paths are relative to the content directory and carry no extension; one of these finds a
    // .wav, the other an .ogg.
    auto empty = app.GetResources().LoadAsync<AudioClip>("Levels/Empty");
    auto text = app.GetResources().LoadAsync<AudioClip>("Levels/Text");
    // Results are delivered in the frame step, so the handles are examined only after it.
    app.StepFrame(0.01);
    EXPECT_TRUE(empty->IsDone());
    EXPECT_EQ(empty->Asset(), nullptr);
    EXPECT_EQ(text->Asset(), nullptr);
    // Fatal, because the lines below index into the list. The warnings come in the order of the
    // requests.
    ASSERT_EQ(log.Warnings().size(), 2u);
    EXPECT_NE(log.Warnings()[0].find("Resources: cannot load \"Levels/Empty\": "), std::string::npos);
    EXPECT_NE(log.Warnings()[0].find("holds no samples"), std::string::npos);
    EXPECT_NE(log.Warnings()[1].find("Resources: cannot load \"Levels/Text\": "), std::string::npos);

    auto good = app.GetResources().LoadAsync<AudioClip>("Levels/Good");
    app.StepFrame(0.01);
    // The asset is handed over after the first step with its full length known: 3 s, or 144000
    // frames.
    ASSERT_NE(good->Asset(), nullptr);
    EXPECT_EQ(good->Asset()->Samples(), 3 * Rate);
    app.StepFrame(0.01);  // the rest of the decoding is waited for here, in deterministic mode
    EXPECT_TRUE(good->Asset()->IsComplete());
    EXPECT_EQ(log.Warnings().size(), 2u);
}

// ---- the limiter ---------------------------------------------------------------------------

double Peak(const std::vector<float>& samples) {
    // Looks at both channels and at the magnitude, so negative peaks count as well.
    double peak = 0;
    for (float s : samples) peak = std::max(peak, static_cast<double>(std::abs(s)));
    return peak;
}

TEST(MasterLimiter, LoudSumsStayWithinFullScale) {
    struct Case {
        const char* name;
        int voices;  // hit sounds at full volume beside the music
    };
    const Case cases[] = {{"music and one hit sound: +6 dBFS", 1}, {"music and every hit-sound voice", HitSoundPlayer::DefaultVoiceCount}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with the default limits, unlike the mixers above, whose ramps come out with values
        // far beyond 1.0.
        Mixer mixer(Rate);
        HitSoundPlayer hits(mixer, nullptr);
        // The same tone as the music and started in the same callback, so the peaks coincide and
        // add up: two voices reach 2.0, which is 20 * log10(2), about 6 dB over full scale.
        const int hit = hits.Load(SineClip(440, 1.0, 1.0f));
        AudioSource music(mixer);
        music.SetClip(SineClip(440, 1.0, 1.0f));
        music.Play();
        for (int v = 0; v < c.voices; ++v) hits.Play(hit);
        const std::vector<float> out = RenderFrames(mixer, Rate / 2);
        EXPECT_LE(Peak(out), 1.0);
        // The lower bound fails a mixer that simply scales everything down by the number of
        // voices.
        EXPECT_GT(Peak(out), 0.95);  // limited, not just turned down
    }
}

TEST(MasterLimiter, QuietSignalsPassUnchanged) {
    // −12 dBFS, also right after a loud passage once the gain has recovered.
    const float quiet = static_cast<float>(std::pow(10.0, -12.0 / 20.0));
    Mixer mixer(Rate);
    AudioSource loud(mixer);
    loud.SetClip(SineClip(440, 0.2, 1.0f));
    AudioSource source(mixer);
    const ClipPtr tone = SineClip(440, 2.0, quiet);
    source.SetClip(tone);
    source.Play();
    const std::vector<float> first = RenderFrames(mixer, Rate / 2);
    // Exact equality: below the limit the samples must not be touched at all, not even by
    // rounding.
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], tone->Data()[i]) << i;

    loud.Play();
    RenderFrames(mixer, Rate / 2);  // 0.2 s at 0 dBFS, then 0.3 s to recover
    const std::vector<float> later = RenderFrames(mixer, Rate / 4);
    // Half a second was rendered first and another half during the loud passage, so the tone is at
    // frame 48000, which is float 96000.
    const std::size_t offset = static_cast<std::size_t>(Rate) * 2;  // a second into the tone
    double in = 0, out = 0;
    for (std::size_t i = 0; i < later.size(); ++i) {
        in += static_cast<double>(tone->Data()[offset + i]) * tone->Data()[offset + i];
        // Sums the energy of input and output; the root of their ratio is the average gain over
        // this quarter second. A tenth of a decibel allows about 1 % for a gain that is still
        // settling back to 1.
        out += static_cast<double>(later[i]) * later[i];
    }
    EXPECT_NEAR(Decibels(std::sqrt(out / in)), 0.0, 0.1);
}

}  // namespace
}  // namespace TOVAMI::Engine::Audio
