/*
 * Checks that the installed game services live on through a scene load and that changed settings
 * reach the frame limiter and the audio output. The fixture stores a profile with a frame rate of
 * 144 and gives the engine an output device that records its resets. Each test calls Install, runs
 * some frames and reads the effects back. The device writes into a vector held by the fixture, so
 * a test can see how many resets came and with what sizes.
 */
#include "app/GameServices.h"

#include "common/PopupManager.h"
#include "common/UISoundManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"
#include "profile/GameManager.h"
#include "profile/GlobalSettings.h"
#include "profile/SettingsApplier.h"
#include "support/GameTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TOVAMI::Global::GameServices;
using TOVAMI::Global::GlobalSettings;
using TOVAMI::GameUI::Global::Managers::UISoundManager;
using TOVAMI::GameUI::Global::Popup::PopupManager;
namespace Audio = TOVAMI::Engine::Audio;

namespace {

// An output that keeps the buffer sizes it was reset to.
class ResettableDevice final : public Audio::AudioDevice {
public:
    // The vector stays the caller's; the device writes to it through this pointer and so must not
    // be reset after the vector is gone.
    explicit ResettableDevice(std::vector<int>* resets) : resets_(resets) {}
    void Open(Audio::Mixer& mixer, int frames) override {
        // A non-null mixer is the sole mark of an open device. Close drops the pointer, and
        // running means the same as open, since Start and Stop do nothing.
        mixer_ = &mixer;
        buffer_ = frames;
    }
    void Close() override { mixer_ = nullptr; }
    bool IsOpen() const override { return mixer_ != nullptr; }
    void Start() override {}
    void Stop() override {}
    bool IsRunning() const override { return mixer_ != nullptr; }
    Audio::AudioConfiguration GetConfiguration() const override { return {48000, buffer_}; }
    Audio::AudioConfiguration Reset(const Audio::AudioConfiguration& configuration) override {
        // Only the buffer size is taken from the request. The rate stays at 48000, and the
        // configuration returned is the one obtained.
        buffer_ = configuration.DspBufferSize;
        resets_->push_back(buffer_);
        return GetConfiguration();
    }
    double DspTime() const override { return 0; }
    double OutputLatency() const override { return 0; }
    std::int64_t ImmediateStartFrame() const override { return 0; }
    void OnFrame() override {
        // No audio thread exists here: the mixer moves on when OnFrame is called, and not while
        // the device is closed.
        if (mixer_) mixer_->Update();
    }

private:
    Audio::Mixer* mixer_ = nullptr;
    std::vector<int>* resets_;
    int buffer_ = 512;
};

class GameServicesTest : public TOVAMI::Testing::ContentProfileTest {
protected:
    void ResetGameState() override { GlobalSettings::ResetCurrentSettings(); }
    void PrepareProfile() override {
        GlobalSettings stored;
        stored.TargetFrameRate = 144;
        GlobalSettings::SaveSettings(stored);
        // Dropping the current settings after the save means that the 144 expected later has to
        // come from the stored profile.
        GlobalSettings::ResetCurrentSettings();
    }
    void ConfigureServices(TOVAMI::Engine::EngineServices& services) override {
        services.AudioOutput = std::make_unique<ResettableDevice>(&resets_);
    }
    std::vector<int> resets_;
};

TEST_F(GameServicesTest, ServicesOutliveSceneLoadsAndPopupsShowOverEveryScene) {
    app_->GetScenes().Register("Scenes/A", [](TOVAMI::Engine::Scene&) {});
    GameServices::Install(*app_);
    Frames(1);
    // Loading another scene is the point of the test: the three instances below must still be
    // there afterwards.
    app_->GetScenes().LoadScene("Scenes/A");
    Frames(2);
    ASSERT_NE(UISoundManager::Instance(), nullptr);
    ASSERT_NE(PopupManager::Instance(), nullptr);
    ASSERT_NE(TOVAMI::Global::GameManager::Instance(), nullptr);

    TOVAMI::Engine::ScopedLogCapture log;
    PopupManager::PopupSingleStatic("hello");
    Frames(2);
    EXPECT_TRUE(PopupManager::Instance()->IsPopping());
    bool logged = false;
    // Searches all the lines, because the two frames may log other things too.
    for (const auto& line : log.Infos()) logged = logged || line == "Popup : hello";
    EXPECT_TRUE(logged);
}

TEST_F(GameServicesTest, FrameRateAndAudioBufferFollowTheSettings) {
    const auto view = GameServices::Install(*app_);
    Frames(1);
    EXPECT_EQ(app_->GetFrameLimiter().TargetFrameRate(), 144);
    EXPECT_TRUE(resets_.empty()) << "the stored buffer is the device's own";
    EXPECT_EQ(view.Settings.ObtainedBufferSize(), 512);

    GlobalSettings::Change([](GlobalSettings& s) { s.TargetFrameRate = 60; });
    // No frame runs between the change and this check, so a change must take effect at once.
    EXPECT_EQ(app_->GetFrameLimiter().TargetFrameRate(), 60);
    GlobalSettings::Change([](GlobalSettings& s) { s.DSPBufferSize = 1024; });
    GlobalSettings::Change([](GlobalSettings& s) { s.MusicVolume = 0.5f; });
    GlobalSettings::Change([](GlobalSettings& s) { s.DSPBufferSize = 1000; });  // the same size once normalised
    // Three changes, one entry: the volume leaves the device alone, and 1000 becomes the 1024
    // already in use. A reset for each change would give three.
    EXPECT_EQ(resets_, std::vector<int>{1024});
    EXPECT_EQ(view.Settings.ObtainedBufferSize(), 1024);

    // Gone with its object: later changes reach nothing.
    app_->DestroyImmediate(view.Settings.GetNode());
    GlobalSettings::Change([](GlobalSettings& s) { s.TargetFrameRate = 90; });
    EXPECT_EQ(app_->GetFrameLimiter().TargetFrameRate(), 60);
}

}  // namespace
