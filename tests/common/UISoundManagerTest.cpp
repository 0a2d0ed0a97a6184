/*
 * Plays interface sounds from generated WAV files through an output that needs no sound card, so
 * the tests can check both how often a file is read and how loud the result is. The fixture writes
 * the files, installs the output and replaces the clip loader with one that counts reads. A play
 * needs some frames to load and sound, so the tests step the application before they look at the
 * cache, the static key queue and its length, or the recorded peak.
 */
#include "common/UISoundManager.h"

#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "profile/GlobalSettings.h"
#include "support/GameTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using TOVAMI::Engine::EngineServices;
using TOVAMI::GameUI::Global::Managers::UISoundManager;
using TOVAMI::Global::GlobalSettings;
using TOVAMI::Testing::ContentProfileTest;
namespace Audio = TOVAMI::Engine::Audio;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;

// An output without a sound card: renders one block per frame and keeps the loudest sample.
class PeakDevice final : public Audio::AudioDevice {
public:
    explicit PeakDevice(float* peak) : peak_(peak) {}
    void Open(Audio::Mixer& mixer, int) override { mixer_ = &mixer; }
    void Close() override { mixer_ = nullptr; }
    bool IsOpen() const override { return mixer_ != nullptr; }
    void Start() override { running_ = true; }
    void Stop() override { running_ = false; }
    bool IsRunning() const override { return running_; }
    Audio::AudioConfiguration GetConfiguration() const override { return {kRate, 256}; }
    Audio::AudioConfiguration Reset(const Audio::AudioConfiguration&) override { return GetConfiguration(); }
    double DspTime() const override { return mixer_ ? mixer_->DspTime() : 0; }
    double OutputLatency() const override { return 0; }
    std::int64_t ImmediateStartFrame() const override { return mixer_ ? mixer_->FramesRendered() : 0; }
    // A render of 800 frames at 48000 Hz lasts 1/60 s, the frame time the fixture runs at, so
    // audio keeps pace with the frames. The buffer holds two samples per frame. While stopped, the
    // mixer is still updated but nothing is rendered. The peak only ever rises here, so a test
    // that wants a new reading must set it to zero itself.
    void OnFrame() override {
        if (!mixer_) return;
        mixer_->Update();
        if (!running_) return;
        std::vector<float> block(2 * 800);
        mixer_->Render(block.data(), 800);
        for (const float s : block) *peak_ = std::max(*peak_, std::abs(s));
        mixer_->Update();
    }

private:
    Audio::Mixer* mixer_ = nullptr;
    bool running_ = false;
    // Points at a field of the fixture, because the device itself is handed over to the engine
    // services. It is not owned and must outlive the device.
    float* peak_;
};

// A mono 16-bit WAV holding a constant level.
void WriteWav(const fs::path& path, float level, int frames = 4800) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(frames) * 2;
    out.write("RIFF", 4);
    // The size field counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples. With 4800 frames that is 36 + 9600 = 9636.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes per second: one channel with two bytes per sample. The next two values are the bytes
    // per frame and the bits per sample, and must agree with it.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    // A level of 0.5 gives 16383.5, rounded to 16384. Levels outside -1 to 1 would not fit the
    // 16-bit sample.
    const auto sample = static_cast<std::int16_t>(std::lround(level * 32767));
    for (int i = 0; i < frames; ++i) out.write(reinterpret_cast<const char*>(&sample), 2);
}

class UISoundManagerTest : public ContentProfileTest {
protected:
    UISoundManagerTest() : ContentProfileTest(1.0 / 60) {}

    // The queue and the length are static and outlive any manager, so without this one test's
    // sounds would count in the next.
    void ResetGameState() override {
        UISoundManager::KeyQueue.clear();
        UISoundManager::soundLength = 0;
        GlobalSettings::ResetCurrentSettings();
    }
    void PrepareProfile() override {
        // Nine sounds are one more than the cache keeps, just enough to force a release.
        for (int i = 1; i <= 9; ++i) WriteWav(Content() / ("Sounds/S" + std::to_string(i) + ".wav"), 0.5f);
        WriteWav(Content() / "Sounds/HitSounds/NoteSFX_Click_Default.wav", 0.5f);
    }
    void ConfigureServices(EngineServices& services) override {
        services.AudioOutput = std::make_unique<PeakDevice>(&peak_);
        services.AudioSettings = {kRate, 256};
    }
    void SetUp() override {
        // The base set-up has to come first, since app_ is used right after it.
        ContentProfileTest::SetUp();
        // Counts the files actually read, so a cached play and a reload can be told apart.
        app_->GetResources().RegisterLoader<Audio::AudioClip>(
            {".wav"}, [this](const fs::path& file, const std::string& path) {
                // Counted under the resource path without its extension, the same form that Loads
                // builds from a key.
                ++loads_[path];
                return std::const_pointer_cast<Audio::AudioClip>(Audio::DecodeFile(file.string(), kRate));
            });
    }

    UISoundManager& AddManager() { return NewNode("ui sounds").AddComponent<UISoundManager>(); }
    // Plays and lets the load and the play complete.
    void PlayAndWait(const std::string& key, std::optional<float> volume = std::nullopt) {
        UISoundManager::Play(key, volume);
        Frames(2);
    }
    // A key that was never read gives 0, because the map creates the missing entry.
    int Loads(const std::string& key) { return loads_["Sounds/" + key]; }
    // Copies the static queue from front to back, so the sound that is released next comes first.
    static std::vector<std::string> Queue() { return {UISoundManager::KeyQueue.begin(), UISoundManager::KeyQueue.end()}; }

    float peak_ = 0;
    std::map<std::string, int> loads_;
};

// Fills the cache with eight sounds, then checks that a ninth pushes out the one loaded first and
// that the length stays at eight.
TEST_F(UISoundManagerTest, NinthSoundReleasesTheOldestAndItReloadsWhenPlayedAgain) {
    UISoundManager& manager = AddManager();
    for (int i = 1; i <= 8; ++i) PlayAndWait("S" + std::to_string(i));
    EXPECT_EQ(manager.SoundDict().size(), 8u);
    EXPECT_EQ(UISoundManager::soundLength, 8);

    PlayAndWait("S4");  // cached: played without reading the file again
    EXPECT_EQ(Loads("S4"), 1);

    PlayAndWait("S9");
    EXPECT_FALSE(manager.SoundDict().contains("S1"));
    EXPECT_TRUE(manager.SoundDict().contains("S9"));
    EXPECT_EQ(UISoundManager::soundLength, 8);
    // S4 keeps its place although it was played again just before: the order follows loading, not
    // the last use.
    EXPECT_THAT(Queue(), ElementsAre("S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"));

    // S1 was released above, so this play reads its file a second time and goes to the back of the
    // queue, pushing out S2.
    PlayAndWait("S1");
    EXPECT_EQ(Loads("S1"), 2);
    EXPECT_FALSE(manager.SoundDict().contains("S2"));  // one release per play
    EXPECT_THAT(Queue(), ElementsAre("S3", "S4", "S5", "S6", "S7", "S8", "S9", "S1"));
    EXPECT_EQ(UISoundManager::soundLength, 8);
}

TEST_F(UISoundManagerTest, HitSoundPreviewsLoadEveryTimeAndStayOutOfTheCache) {
    UISoundManager& manager = AddManager();
    const std::string preview = "HitSounds/NoteSFX_Click_Default";
    PlayAndWait(preview);
    // Shows that the preview was heard at all. The bound is loose because no volume is set in this
    // test.
    EXPECT_GT(peak_, 0.1f);
    PlayAndWait(preview);
    EXPECT_EQ(Loads(preview), 2);
    EXPECT_THAT(manager.SoundDict(), IsEmpty());
    EXPECT_THAT(Queue(), IsEmpty());
    EXPECT_EQ(UISoundManager::soundLength, 0);
}

TEST_F(UISoundManagerTest, PlaysAtTheGivenVolumeOrTheUsersInterfaceVolume) {
    // The settings are put in place before the first play, which passes no volume and so takes
    // UIVolume.
    GlobalSettings settings;
    settings.UIVolume = 0.5f;
    GlobalSettings::UseSettings(settings);
    AddManager();

    PlayAndWait("S1");
    Frames(2);
    EXPECT_NEAR(peak_, 0.25f, 0.01f);  // 0.5 level × 0.5 volume

    // A clip of 4800 frames lasts 0.1 s, or six frames. If it were still sounding, it would add to
    // the second one and spoil the peak.
    Frames(10);  // the first sound has ended
    peak_ = 0;
    PlayAndWait("S1", 1.0f);
    EXPECT_NEAR(peak_, 0.5f, 0.01f);
}

TEST_F(UISoundManagerTest, MissingSoundPlaysNothingAndIsNotCached) {
    UISoundManager& manager = AddManager();
    PlayAndWait("Nothing_Here");
    Frames(2);
    // The peak starts at zero, so an exact comparison shows that no sample was heard.
    EXPECT_EQ(peak_, 0.0f);
    EXPECT_THAT(manager.SoundDict(), IsEmpty());
    EXPECT_EQ(UISoundManager::soundLength, 0);
}

TEST_F(UISoundManagerTest, OnlyTheFirstManagerServesAndWithoutOneNothingPlays) {
    // No manager exists yet, so the request is dropped without a read.
    UISoundManager::Play("S1");
    Frames(2);
    EXPECT_EQ(Loads("S1"), 0);

    UISoundManager& first = AddManager();
    // The second manager does not survive the next frame, so it is watched through a weak
    // reference; a plain one would be left dangling.
    const TOVAMI::Engine::WeakRef<UISoundManager> second(&AddManager());
    Frames(1);
    EXPECT_EQ(UISoundManager::Instance(), &first);
    EXPECT_FALSE(second);

    // A manager destroyed while its load is pending neither caches nor plays the sound.
    UISoundManager::Play("S2");
    // No frame has run since the play, so the load cannot have completed when the node is
    // destroyed.
    TOVAMI::Engine::Destroy(first.GetNode());
    Frames(3);
    EXPECT_EQ(UISoundManager::Instance(), nullptr);
    EXPECT_EQ(UISoundManager::soundLength, 0);
    EXPECT_EQ(peak_, 0.0f);
}

}  // namespace
