#include "profile/GlobalSettings.h"

#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "profile/TovPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using namespace TOVAMI::Global;
using TOVAMI::Engine::PlayerPrefs;
using TOVAMI::Engine::ScopedLogCapture;
namespace fs = std::filesystem;

namespace {

const std::string kDefaultsJson = R"({
  "MusicVolume": 1.0,
  "HitSoundVolume": 1.0,
  "UIVolume": 1.0,
  "TargetFrameRate": 120,
  "ClickSoundResId": "Default",
  "DragSoundResId": "Default",
  "FlickSoundResId": "Default",
  "ChartOffsetLocalWired": 0.0,
  "ChartOffsetLocalWireless": 0.0,
  "UsingWireless": false,
  "UsingHaptic": true,
  "UsingAutoPlay": false,
  "GlobalNoteSpeed": 1.0,
  "HitFxSize": 1.0,
  "DSPBufferSize": 512
})";

// A fresh profile in a temporary engine store, and no shared settings loaded yet.
class GlobalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tovami-settings-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        PlayerPrefs::Open(folder_);
        TovPrefs::Reset();
        GlobalSettings::ResetCurrentSettings();
    }
    void TearDown() override {
        GlobalSettings::ResetCurrentSettings();
        TovPrefs::Reset();
        PlayerPrefs::Close();
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(GlobalSettingsTest, FreshProfileReadsDefaultsWithoutStoringThem) {
    const GlobalSettings& settings = GlobalSettings::CurrentSettings();
    EXPECT_EQ(settings, GlobalSettings{});
    EXPECT_FLOAT_EQ(settings.ChartOffsetReal(), 0.06656f);
    EXPECT_EQ(settings.GlobalNoteSpeed(), 1.0f);
    EXPECT_FALSE(settings.UsingAutoPlay());
    EXPECT_EQ(&GlobalSettings::CurrentSettings(), &settings);
    EXPECT_FALSE(TovPrefs::HasKey(GlobalSettings::SettingsKey));
    EXPECT_EQ(settings.ToJson(), kDefaultsJson);
}

TEST(GlobalSettingsValues, DspLatencyFollowsTheBufferSize) {
    GlobalSettings settings;
    const struct {
        std::int32_t frames;
        float seconds;
    } cases[] = {{512, 0.06656f}, {1024, 0.13312f}, {256, 0.03328f}, {0, 0.0f}};
    for (const auto& c : cases) {
        settings.DSPBufferSize = c.frames;
        EXPECT_FLOAT_EQ(settings.ChartOffsetDSP(), c.seconds) << c.frames;
    }
}

TEST(GlobalSettingsValues, ActiveOffsetIsClampedOnReadAndWriteAndTouchesOnlyItsOwnSlot) {
    GlobalSettings settings;
    settings.UsingWireless = true;
    settings.ChartOffsetLocalWireless = 0.8f;
    settings.ChartOffsetLocalWired = 0.1f;
    EXPECT_EQ(settings.ChartOffsetLocal(), 0.5f);
    EXPECT_EQ(settings.ChartOffsetLocalWireless, 0.8f);  // stored as it was
    EXPECT_FLOAT_EQ(settings.ChartOffsetReal(), 0.5f + 0.06656f);

    settings.SetChartOffsetLocal(-0.7f);
    EXPECT_EQ(settings.ChartOffsetLocalWireless, -0.5f);
    EXPECT_EQ(settings.ChartOffsetLocalWired, 0.1f);

    settings.UsingWireless = false;
    EXPECT_EQ(settings.ChartOffsetLocal(), 0.1f);
    settings.SetChartOffsetLocal(0.25f);
    EXPECT_EQ(settings.ChartOffsetLocalWired, 0.25f);
    EXPECT_EQ(settings.ChartOffsetLocalWireless, -0.5f);
}

TEST(GlobalSettingsValues, NoteSpeedStaysBetweenOneAndOneAndAHalf) {
    const struct {
        float set, stored;
    } cases[] = {{2.0f, 1.5f}, {0.5f, 1.0f}, {1.2f, 1.2f}, {1.5f, 1.5f}, {-3.0f, 1.0f}};
    for (const auto& c : cases) {
        GlobalSettings settings;
        settings.SetGlobalNoteSpeed(c.set);
        EXPECT_EQ(settings.GlobalNoteSpeed(), c.stored) << c.set;
    }
    // Out-of-range stored values are clamped when read, and written clamped.
    const GlobalSettings read = GlobalSettings::FromJson(R"({"GlobalNoteSpeed": 3})");
    EXPECT_EQ(read.GlobalNoteSpeed(), 1.5f);
    EXPECT_NE(read.ToJson().find("\"GlobalNoteSpeed\": 1.5,"), std::string::npos);
}

TEST(GlobalSettingsForm, ReadingKeepsDefaultsForMissingMembersAndIgnoresOthers) {
    const GlobalSettings read = GlobalSettings::FromJson(R"({
        "Unknown": {"nested": [1, 2]},
        "UsingAutoPlay": true,
        "MusicVolume": 0.1,
        "TargetFrameRate": 60.0,
        "ChartOffsetLocalWired": -0.9,
        "ClickSoundResId": "Piano",
        "UsingHaptic": false
    })");
    EXPECT_EQ(read.MusicVolume, 0.1f);
    EXPECT_EQ(read.TargetFrameRate, 60);
    EXPECT_EQ(read.ChartOffsetLocalWired, -0.9f);  // kept as stored, clamped when used
    EXPECT_EQ(read.ChartOffsetLocal(), -0.5f);
    EXPECT_EQ(read.ClickSoundResId, "Piano");
    EXPECT_FALSE(read.UsingHaptic);
    EXPECT_FALSE(read.UsingAutoPlay());
    EXPECT_EQ(read.DSPBufferSize, 512);
    EXPECT_EQ(read.HitFxSize, 1.0f);
    EXPECT_EQ(read.DragSoundResId, "Default");

    // Over given defaults, and back through the written form unchanged.
    GlobalSettings base;
    base.DSPBufferSize = 1024;
    base.HitFxSize = 0.75f;
    EXPECT_EQ(GlobalSettings::FromJson(R"({"UIVolume": 0.5})", base).DSPBufferSize, 1024);
    EXPECT_EQ(GlobalSettings::FromJson(read.ToJson()), read);
}

TEST(GlobalSettingsForm, WrongTypesAreErrors) {
    const char* const cases[] = {
        "",
        "[]",
        "null",
        R"({"MusicVolume": "loud"})",
        R"({"MusicVolume": null})",
        R"({"TargetFrameRate": 60.5})",
        R"({"DSPBufferSize": 4294967296})",
        R"({"UsingHaptic": 1})",
        R"({"ClickSoundResId": 5})",
        R"({"GlobalNoteSpeed": [1]})",
    };
    for (const char* text : cases) EXPECT_THROW(GlobalSettings::FromJson(text), std::runtime_error) << text;
}

TEST_F(GlobalSettingsTest, SavedSettingsAreReadBackInTheNextRun) {
    GlobalSettings& settings = GlobalSettings::CurrentSettings();
    settings.UsingWireless = true;
    settings.SetChartOffsetLocal(0.125f);
    settings.SetGlobalNoteSpeed(1.25f);
    settings.DSPBufferSize = 256;
    settings.FlickSoundResId = "Bell";
    GlobalSettings::SaveSettings(settings);  // the screens pass the shared instance itself
    EXPECT_EQ(*TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey), settings.ToJson());

    const GlobalSettings saved = settings;
    TovPrefs::Reset();
    GlobalSettings::ResetCurrentSettings();
    PlayerPrefs::Open(folder_);
    EXPECT_EQ(GlobalSettings::CurrentSettings(), saved);
}

TEST_F(GlobalSettingsTest, StoredJsonThatIsNotSettingsFailsTheFirstReaderOnly) {
    TovPrefs::CurrentPrefs().JsonDict.Set(GlobalSettings::SettingsKey, R"({"TargetFrameRate": "fast"})");
    ScopedLogCapture capture;
    EXPECT_THROW(GlobalSettings::CurrentSettings(), std::runtime_error);
    EXPECT_EQ(capture.Warnings().size(), 1u);
    EXPECT_EQ(GlobalSettings::CurrentSettings(), GlobalSettings{});
    // Nothing overwrote the stored text.
    EXPECT_EQ(*TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey), R"({"TargetFrameRate": "fast"})");
}

}  // namespace
