// Decoding: every format the game ships or accepts from test-play packages, written here with
// libsndfile, read back at the mixer's rate.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "audio/AudioTestSupport.h"
#include "engine/audio/AudioDecoder.h"

namespace TOVAMI::Engine::Audio {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

struct Format {
    const char* name;
    int format;  // SF_FORMAT_* container | encoding
    const char* extension;
};

const Format Wav{"WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, ".wav"};
const Format Flac{"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ".flac"};
const Format Ogg{"OGG", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ".ogg"};
const Format Mp3{"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ".mp3"};

// Asks libsndfile whether this build supports the combination, without creating a file.
bool CanWrite(const Format& format, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format.format;
    return sf_format_check(&info) != 0;
}

// A 440 Hz sine at half scale; on the right channel, if any, at a quarter.
float Tone(std::int64_t frame, int channel, int rate) {
    // The value is computed from the frame number and the rate alone. A test can therefore write
    // the tone at 44100 Hz and compute at 48000 Hz what the converted clip should hold.
    const double value = std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / rate);
    return static_cast<float>(value * (channel == 0 ? 0.5 : 0.25));
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper but not the
// test that called it.
void WriteTone(const fs::path& path, const Format& format, int rate, int channels, std::int64_t frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        // Samples are interleaved: with two channels, frame 3 has its left sample at index 6 and
        // its right one at 7.
        for (int c = 0; c < channels; ++c) data[static_cast<std::size_t>(i * channels + c)] = Tone(i, c, rate);
    }
    ASSERT_EQ(sf_writef_float(file, data.data(), frames), frames);
    // The file has to be closed before it is decoded, since closing writes out what is still
    // buffered and completes the header.
    sf_close(file);
}

class AudioDecoderTest : public testing::Test {
protected:
    AudioDecoderTest() {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folder.
        folder = fs::temp_directory_path() / ("tovami-audio-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    ~AudioDecoderTest() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(AudioDecoderTest, EachFormatDecodesToTheExpectedLength) {
    // The expected length is frames × 48000 / rate: 9600 frames at 96000 Hz become 4800, and 22050
    // at 22050 Hz become 48000.
    struct Case { const Format& format; int rate, channels; std::int64_t frames, expected; };
    const Case cases[] = {
        {Wav, 48000, 2, 12345, 12345},
        {Wav, 44100, 1, 44100, 48000},
        {Wav, 96000, 2, 9600, 4800},
        {Flac, 48000, 2, 30000, 30000},
        {Flac, 22050, 1, 22050, 48000},
        {Ogg, 48000, 2, 24000, 24000},
        {Ogg, 44100, 2, 88200, 96000},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.name << " " << c.rate << " Hz × " << c.channels);
        // The running number keeps cases with the same extension from writing to the same file.
        const fs::path path = folder / ("tone" + std::to_string(index++) + c.format.extension);
        WriteTone(path, c.format, c.rate, c.channels, c.frames);
        const ClipPtr clip = DecodeFile(path.string(), Rate);
        EXPECT_EQ(clip->Frequency(), Rate);
        EXPECT_EQ(clip->Samples(), c.expected);
        EXPECT_FLOAT_EQ(clip->Length(), static_cast<float>(c.expected) / Rate);
        // Two samples per frame for mono files too, because a decoded clip is stereo whatever the
        // source had.
        EXPECT_EQ(clip->Interleaved().size(), static_cast<std::size_t>(c.expected) * 2);
    }
}

TEST_F(AudioDecoderTest, Mp3DecodesToTheExpectedLength) {
    // Writing MP3 depends on how libsndfile was built, so the test is skipped, not failed, where
    // it cannot make its input.
    if (!CanWrite(Mp3, 48000, 2)) {
        GTEST_SKIP() << "this libsndfile cannot write MP3, so no MP3 file can be made for the test";
    }
    const fs::path path = folder / "tone.mp3";
    WriteTone(path, Mp3, 48000, 2, 48000);
    const ClipPtr clip = DecodeFile(path.string(), Rate);
    // The decoder removes the encoder delay and padding recorded in the LAME header.
    EXPECT_EQ(clip->Samples(), 48000);
    const std::size_t middle = 24000;
    // A sine with peak 0.5 has an RMS of 0.5 / √2, about 0.354. The 4800 frames hold 44 whole
    // periods of 440 Hz, so the phase at which the window starts does not matter.
    EXPECT_NEAR(Rms(clip->Interleaved(), middle, middle + 4800), 0.5 / std::numbers::sqrt2, 0.02);
}

TEST_F(AudioDecoderTest, SamplesSurviveDecodingAndRateConversion) {
    // The tolerance is the largest error allowed in a single sample. For 16-bit FLAC it is one
    // quantisation step, about 0.00003.
    struct Case { const Format& format; int rate; float tolerance; };
    const Case cases[] = {
        {Wav, 48000, 0.0f},            // float WAV is exact
        {Flac, 48000, 1.0f / 32768},   // 16-bit quantisation
        {Wav, 44100, 2e-4f},           // the resampler's error, away from the ends
        {Flac, 32000, 3e-4f},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.name << " at " << c.rate << " Hz");
        const fs::path path = folder / ("tone" + std::to_string(index++) + c.format.extension);
        // Writes as many frames as the rate, so each file lasts one second and decodes to about
        // 48000 frames.
        WriteTone(path, c.format, c.rate, 2, c.rate);
        const ClipPtr clip = DecodeFile(path.string(), Rate);
        const std::span<const float> data = clip->Interleaved();
        float worst = 0;
        // Leaves out 1000 frames at each end, where the resampler has no neighbouring input on one
        // side and its error is larger.
        for (std::int64_t i = 1000; i < clip->Samples() - 1000; ++i) {
            worst = std::max(worst, std::abs(data[static_cast<std::size_t>(2 * i)] - Tone(i, 0, Rate)));
            worst = std::max(worst, std::abs(data[static_cast<std::size_t>(2 * i + 1)] - Tone(i, 1, Rate)));
        }
        // At most, not less than: the float WAV has a tolerance of zero and must match exactly.
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(AudioDecoderTest, LossyOggKeepsTheLevel) {
    const fs::path path = folder / "tone.ogg";
    WriteTone(path, Ogg, 48000, 2, 48000);
    const ClipPtr clip = DecodeFile(path.string(), Rate);
    // A lossy codec changes single samples, so the test compares loudness over a long stretch away
    // from the ends and allows half a decibel either way.
    EXPECT_NEAR(Decibels(Rms(clip->Interleaved(), 4800, 43200) / (0.5 / std::numbers::sqrt2)), 0.0, 0.5);
}

TEST_F(AudioDecoderTest, MonoIsHeardOnBothSides) {
    const fs::path path = folder / "mono.wav";
    WriteTone(path, Wav, 48000, 1, 1000);
    const ClipPtr clip = DecodeFile(path.string(), Rate);
    for (std::int64_t i = 0; i < clip->Samples(); ++i) {
        // Exact equality is fair here, since a float WAV at the mixer's own rate is neither
        // quantised nor resampled. Both sides must carry the mono signal at full level, not split
        // in half.
        ASSERT_EQ(clip->Data()[2 * i], Tone(i, 0, Rate));
        ASSERT_EQ(clip->Data()[2 * i + 1], Tone(i, 0, Rate));
    }
}

TEST_F(AudioDecoderTest, LoadsFromFileUrlsResourcesAndMemory) {
    // A test-play package folder with spaces and CJK characters in its name.
    const fs::path package = folder / "TestPlay" / "我的 谱面";
    fs::create_directories(package);
    WriteTone(package / "music.ogg", Ogg, 48000, 2, 4800);
    EXPECT_EQ(LoadClip("file://" + (package / "music.ogg").string(), "", Rate)->Samples(), 4800);

    // Resources: the path without extension finds the file; .ogg is preferred over .wav.
    const fs::path content = folder / "content";
    fs::create_directories(content / "Sounds" / "HitSounds");
    WriteTone(content / "Sounds" / "HitSounds" / "NoteSFX_Click_Default.wav", Wav, 48000, 2, 100);
    // The two files named Both differ in length, so the 200 or 100 samples below tell which one
    // was opened. Giving the extension overrides the preference for .ogg.
    WriteTone(content / "Sounds" / "Both.wav", Wav, 48000, 2, 100);
    WriteTone(content / "Sounds" / "Both.ogg", Ogg, 48000, 2, 200);
    EXPECT_EQ(LoadClip("Sounds/HitSounds/NoteSFX_Click_Default", content.string(), Rate)->Samples(), 100);
    EXPECT_EQ(LoadClip("Sounds/Both", content.string(), Rate)->Samples(), 200);
    EXPECT_EQ(LoadClip("Sounds/Both.wav", content.string(), Rate)->Samples(), 100);
    // The clip's name is the file name without folder or extension.
    EXPECT_EQ(LoadClip("Sounds/Both", content.string(), Rate)->Name(), "Both");

    // The same bytes from memory.
    std::ifstream in(content / "Sounds" / "Both.wav", std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Asks for 44100 Hz to show that the rate is the caller's choice and not fixed at the mixer's.
    const ClipPtr fromMemory = DecodeMemory(bytes.data(), bytes.size(), 44100, "memory");
    EXPECT_EQ(fromMemory->Name(), "memory");
    EXPECT_EQ(fromMemory->Frequency(), 44100);
    // The exact result is 91.875 frames.
    EXPECT_EQ(fromMemory->Samples(), 92);  // 100 × 44100 / 48000, rounded
}

TEST_F(AudioDecoderTest, UnreadableInputThrows) {
    // The extension promises a sound but the content is plain text, so the file can be opened and
    // still has to be refused.
    std::ofstream(folder / "noise.ogg") << "this is not a sound file";
    const std::string noise = (folder / "noise.ogg").string();
    EXPECT_THROW(DecodeFile(noise, Rate), AudioDecodeError);
    EXPECT_THROW(DecodeFile((folder / "missing.wav").string(), Rate), AudioDecodeError);
    EXPECT_THROW(LoadClip("file://" + noise, "", Rate), AudioDecodeError);
    // Here the failure comes earlier than in the cases above: no file is found for the resource
    // name at all.
    EXPECT_THROW(LoadClip("Sounds/Nothing", folder.string(), Rate), AudioDecodeError);
    // Begins like a WAV header but stops before any format data, so matching the opening letters
    // is not enough to accept it.
    const char garbage[] = "RIFF....WAVEfmt ";
    EXPECT_THROW(DecodeMemory(garbage, sizeof garbage, Rate, "garbage"), AudioDecodeError);
    // EXPECT_THROW checks the type but not the text, so the call is repeated here to read the
    // message, which must name the resource as it was asked for.
    try {
        LoadClip("Sounds/Nothing", folder.string(), Rate);
    } catch (const AudioDecodeError& error) {
        EXPECT_STREQ(error.what(), "no audio resource \"Sounds/Nothing\"");
    }
}

}  // namespace
}  // namespace TOVAMI::Engine::Audio
