/*
 * Checks the player's settings record: its defaults, its JSON form, the ranges its values are held
 * to, and the shared instance that is loaded from the preferences and saved back to them. The
 * tests on the fixture go through CurrentSettings and Change against a store in a temporary
 * folder; the plain ones build or parse records of their own and need no store. Shared settings,
 * TovPrefs and the engine store outlive a single test, so the fixture resets them before and
 * after. A restart is imitated by dropping both caches and opening the same folder again.
 */
#include "profile/GlobalSettings.h"

#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "profile/TovPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TOVAMI::Global;
using TOVAMI::Engine::PlayerPrefs;
using TOVAMI::Engine::ScopedLogCapture;
namespace fs = std::filesystem;

namespace {

// Compared with ToJson character for character, so member order, indentation and the written form
// of the floats all count. A member added to the record has to be added here too.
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
        // Process id and test name keep test processes that run side by side out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("tovami-settings-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears what an aborted run with the same process id may have left behind.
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
        // The folder goes last, after the store that lives in it has been closed.
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(GlobalSettingsTest, FreshProfileReadsDefaultsWithoutStoringThem) {
    const GlobalSettings& settings = GlobalSettings::CurrentSettings();
    EXPECT_EQ(settings, GlobalSettings{});
    // The local offset is 0 by default, so the whole value is the latency of the 512 frame buffer.
    EXPECT_FLOAT_EQ(settings.ChartOffsetReal(), 0.06656f);
    EXPECT_EQ(settings.GlobalNoteSpeed(), 1.0f);
    EXPECT_FALSE(settings.UsingAutoPlay());
    // Later calls hand out the same object, so a reference stays good until the shared settings
    // are reset.
    EXPECT_EQ(&GlobalSettings::CurrentSettings(), &settings);
    EXPECT_FALSE(TovPrefs::HasKey(GlobalSettings::SettingsKey));
    EXPECT_EQ(settings.ToJson(), kDefaultsJson);
}

// The latency is proportional to the buffer, 0.00013 s per frame: 512 × 0.00013 = 0.06656.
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
    // The real offset is built from the clamped 0.5, not from the stored 0.8, plus the buffer
    // latency.
    EXPECT_FLOAT_EQ(settings.ChartOffsetReal(), 0.5f + 0.06656f);

    settings.SetChartOffsetLocal(-0.7f);
    // Writing clamps before it stores, so unlike the 0.8 set directly above, the slot itself now
    // holds the limit.
    EXPECT_EQ(settings.ChartOffsetLocalWireless, -0.5f);
    EXPECT_EQ(settings.ChartOffsetLocalWired, 0.1f);

    // Switching the connection only selects the other slot; the wired 0.1 comes back untouched.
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
    // The trailing comma makes the search match the complete number, so 1.55 would not pass as
    // 1.5.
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
    // 60.0 is accepted for an integer member because it has no fraction; 60.5 is an error.
    EXPECT_EQ(read.TargetFrameRate, 60);
    EXPECT_EQ(read.ChartOffsetLocalWired, -0.9f);  // kept as stored, clamped when used
    EXPECT_EQ(read.ChartOffsetLocal(), -0.5f);
    EXPECT_EQ(read.ClickSoundResId, "Piano");
    EXPECT_FALSE(read.UsingHaptic);
    // The text says true, yet auto play stays off: this member is written out but not taken from
    // stored text.
    EXPECT_FALSE(read.UsingAutoPlay());
    EXPECT_EQ(read.DSPBufferSize, 512);
    EXPECT_EQ(read.HitFxSize, 1.0f);
    EXPECT_EQ(read.DragSoundResId, "Default");

    // Over given defaults, and back through the written form unchanged.
    GlobalSettings base;
    base.DSPBufferSize = 1024;
    base.HitFxSize = 0.75f;
    // The second argument supplies the members the text leaves out, in place of the built-in
    // defaults.
    EXPECT_EQ(GlobalSettings::FromJson(R"({"UIVolume": 0.5})", base).DSPBufferSize, 1024);
    EXPECT_EQ(GlobalSettings::FromJson(read.ToJson()), read);
}

// Without a problem list the first argument is all or nothing: text that is not an object or a
// member of the wrong type throws. 4294967296 is 2^32 and does not fit the 32-bit member, and 1
// does not pass for a boolean.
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
    GlobalSettings::Change([](GlobalSettings& settings) {
        // The flag is set first because SetChartOffsetLocal writes to the slot of the connection
        // active at that moment.
        settings.UsingWireless = true;
        settings.SetChartOffsetLocal(0.125f);
        settings.SetGlobalNoteSpeed(1.25f);
        settings.DSPBufferSize = 256;
        settings.FlickSoundResId = "Bell";
    });
    // A copy, not a reference: the reset below discards the shared object this is compared with.
    const GlobalSettings saved = GlobalSettings::CurrentSettings();
    EXPECT_EQ(saved.DSPBufferSize, 256);
    EXPECT_EQ(*TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey), saved.ToJson());

    TovPrefs::Reset();
    GlobalSettings::ResetCurrentSettings();
    PlayerPrefs::Open(folder_);
    EXPECT_EQ(GlobalSettings::CurrentSettings(), saved);
}

TEST_F(GlobalSettingsTest, ChangesAreHeldToTheirRangesSavedAndAnnouncedOnce) {
    std::vector<GlobalSettings> seen;
    // The handler refers to the local vector, so it has to be removed before the test ends; the id
    // is what Remove needs.
    const int id = GlobalSettings::Changed().Add([&](const GlobalSettings& now) { seen.push_back(now); });

    GlobalSettings::Change([](GlobalSettings& s) {
        s.MusicVolume = 1.5f;
        s.TargetFrameRate = 0;
        // NaN is unequal even to itself, so if it were kept, the comparison of the current
        // settings with the announced ones would fail.
        s.HitFxSize = std::numeric_limits<float>::quiet_NaN();
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].MusicVolume, 1.0f);
    EXPECT_EQ(seen[0].TargetFrameRate, 30);
    EXPECT_EQ(seen[0].HitFxSize, 1.0f);
    EXPECT_EQ(GlobalSettings::CurrentSettings(), seen[0]);
    EXPECT_EQ(*TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey), seen[0].ToJson());

    // An edit that changes nothing neither saves nor announces.
    GlobalSettings::Change([](GlobalSettings& s) { s.MusicVolume = 1.0f; });
    // The volume was already brought down from 1.5 to 1.0, so setting 1.0 leaves the record equal
    // and the count stays at one.
    EXPECT_EQ(seen.size(), 1u);
    GlobalSettings::Changed().Remove(id);
}

// Numbers out of range move to the nearest limit, such as 100000 to 300 frames per second, while
// NaN and infinity, accepted as strings, fall back to the default. The local offsets are the
// exception: 0.8 is kept here and clamped on use.
TEST(GlobalSettingsForm, ValuesReadAreHeldToTheirRanges) {
    const struct {
        const char* json;
        std::function<bool(const GlobalSettings&)> check;
    } cases[] = {
        {R"({"MusicVolume": -1, "HitSoundVolume": 2, "UIVolume": 0.25})",
         [](const GlobalSettings& s) { return s.MusicVolume == 0 && s.HitSoundVolume == 1 && s.UIVolume == 0.25f; }},
        {R"({"TargetFrameRate": 0})", [](const GlobalSettings& s) { return s.TargetFrameRate == 30; }},
        {R"({"TargetFrameRate": -5})", [](const GlobalSettings& s) { return s.TargetFrameRate == 30; }},
        {R"({"TargetFrameRate": 100000})", [](const GlobalSettings& s) { return s.TargetFrameRate == 300; }},
        {R"({"TargetFrameRate": 75})", [](const GlobalSettings& s) { return s.TargetFrameRate == 75; }},
        {R"({"DSPBufferSize": 2147483647})", [](const GlobalSettings& s) { return s.DSPBufferSize == 4096; }},
        {R"({"DSPBufferSize": -2147483648})", [](const GlobalSettings& s) { return s.DSPBufferSize == 64; }},
        {R"({"HitFxSize": "NaN"})", [](const GlobalSettings& s) { return s.HitFxSize == 1; }},
        {R"({"HitFxSize": 9})", [](const GlobalSettings& s) { return s.HitFxSize == 3; }},
        {R"({"ChartOffsetLocalWired": "Infinity"})", [](const GlobalSettings& s) { return s.ChartOffsetLocalWired == 0; }},
        {R"({"ChartOffsetLocalWireless": 0.8})", [](const GlobalSettings& s) { return s.ChartOffsetLocalWireless == 0.8f; }},
        {R"({"GlobalNoteSpeed": "NaN"})", [](const GlobalSettings& s) { return s.GlobalNoteSpeed() == 1; }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.check(GlobalSettings::FromJson(c.json))) << c.json;
}

// Given a list, FromJson no longer throws for a wrong member: it adds one entry naming it, keeps
// that member's default and reads on.
TEST(GlobalSettingsForm, WrongTypesAreNotedMemberByMemberWhenAsked) {
    std::vector<std::string> problems;
    const GlobalSettings read = GlobalSettings::FromJson(
        R"({"MusicVolume": "loud", "UIVolume": 0.5, "UsingHaptic": 1, "DSPBufferSize": 1024})", GlobalSettings{},
        &problems);
    EXPECT_EQ(read.MusicVolume, 1.0f);
    EXPECT_EQ(read.UIVolume, 0.5f);
    EXPECT_TRUE(read.UsingHaptic);
    EXPECT_EQ(read.DSPBufferSize, 1024);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("MusicVolume"), std::string::npos);
    EXPECT_NE(problems[1].find("UsingHaptic"), std::string::npos);
}

TEST_F(GlobalSettingsTest, DamagedStoredSettingsKeepWhatCanBeReadAndWarnOnce) {
    const struct {
        const char* stored;
        float musicVolume;  // what the run uses
        std::int32_t frameRate;
        const char* warningPart;
    } cases[] = {
        {R"({"MusicVolume": "loud", "TargetFrameRate": 60})", 1.0f, 60, "for those members"},
        {R"({"MusicVolume": 0.5, "TargetFrameRate": "fast"})", 0.5f, 120, "\"TargetFrameRate\""},
        {R"(not json at all)", 1.0f, 120, "the defaults are used"},
        {R"([1, 2])", 1.0f, 120, "not a JSON object"},
    };
    for (const auto& c : cases) {
        // The settings have to be dropped in each round, or CurrentSettings would return the
        // record from the round before without looking at the new text.
        GlobalSettings::ResetCurrentSettings();
        TovPrefs::CurrentPrefs().JsonDict.Set(GlobalSettings::SettingsKey, c.stored);
        ScopedLogCapture capture;
        const GlobalSettings& settings = GlobalSettings::CurrentSettings();
        EXPECT_EQ(settings.MusicVolume, c.musicVolume) << c.stored;
        EXPECT_EQ(settings.TargetFrameRate, c.frameRate) << c.stored;
        ASSERT_EQ(capture.Warnings().size(), 1u) << c.stored;
        EXPECT_NE(capture.Warnings()[0].find(c.warningPart), std::string::npos) << capture.Warnings()[0];
        // The loaded record is now shared, so this call does not parse the damaged text again.
        GlobalSettings::CurrentSettings();
        EXPECT_EQ(capture.Warnings().size(), 1u) << "warned again";
        // Nothing overwrote the stored text until the next save, which writes the whole record.
        EXPECT_EQ(*TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey), c.stored);
        GlobalSettings::Change([](GlobalSettings& s) { s.UIVolume = 0.75f; });
        // Parsed without a problem list, so this would throw if any of the damaged text were still
        // stored.
        EXPECT_EQ(GlobalSettings::FromJson(*TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey)),
                  GlobalSettings::CurrentSettings());
    }
}

}  // namespace
