// The desktop settings file (window size and mode, font) and the window sizes chosen from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/sdl/DesktopSettings.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

// Checks that desktop settings survive a save and a reload, and that window sizes are derived from
// them. Each fixture test works in its own temporary folder: Write puts raw text where Load looks,
// and Read returns what Save left there. The folder is removed before and after the test, so no
// earlier run can leak in. The window size tests need no files and use plain tables of cases.
class DesktopSettingsTest : public ::testing::Test {
protected:
    DesktopSettingsTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tovami-desktop-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        // The subfolder has a space and non-ASCII letters in its name and is not created here;
        // Write creates it when a test needs a file.
        file_ = folder_ / "sub folder 设置" / DesktopSettings::FileName;
    }
    ~DesktopSettingsTest() override { std::filesystem::remove_all(folder_); }
    void Write(const std::string& text) {
        std::filesystem::create_directories(file_.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Load opens the file.
        std::ofstream(file_) << text;
    }
    std::string Read() const {
        std::ifstream in(file_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_, file_;
};

TEST_F(DesktopSettingsTest, SavedSettingsComeBackAndForeignMembersStay) {
    // "x" and "future" are not settings the test touches, so Save has to merge into the existing
    // file instead of writing a fresh one.
    Write(R"({"window": {"width": 10, "x": 5}, "font": "Noto Sans CJK JP", "future": [1, 2]})");
    DesktopSettings settings = DesktopSettings::Load(file_);
    EXPECT_EQ(settings.Font, "Noto Sans CJK JP");
    settings.Window = {1600, 900};
    settings.Fullscreen = true;
    settings.Maximized = false;
    ASSERT_TRUE(settings.Save(file_));

    const DesktopSettings loaded = DesktopSettings::Load(file_);
    EXPECT_EQ(loaded.Window, (WindowSize{1600, 900}));
    EXPECT_TRUE(loaded.Fullscreen);
    EXPECT_FALSE(loaded.Maximized);
    EXPECT_EQ(loaded.Font, "Noto Sans CJK JP");
    const nlohmann::json json = nlohmann::json::parse(Read());
    EXPECT_EQ(json["future"], nlohmann::json({1, 2}));
    EXPECT_EQ(json["window"]["x"], 5);
    // No temporary file may stay beside the settings after a successful save.
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".tmp"));
}

TEST_F(DesktopSettingsTest, MissingOrBrokenFilesGiveDefaults) {
    struct Case {
        const char* Name;
        const char* Text;  // null: no file
        // Text that is no JSON object warns once; members of the wrong type fall back silently.
        bool Warns;
    };
    const Case cases[] = {
        {"missing", nullptr, false},
        {"not JSON", "{ width: 3", true},
        {"not an object", "[1, 2]", true},
        {"wrong types", R"({"window": {"width": "big", "height": 2, "fullscreen": 1}, "font": 7})", false},
        {"half a size", R"({"window": {"width": 800}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(folder_);
        if (c.Text) Write(c.Text);
        ScopedLogCapture capture;
        const DesktopSettings settings = DesktopSettings::Load(file_);
        // A size counts only as a pair: width 800 without a height gives 0 x 0, not 800 x 0.
        EXPECT_EQ(settings.Window, (WindowSize{0, 0}));
        EXPECT_FALSE(settings.Fullscreen);
        EXPECT_EQ(settings.Font, "");
        EXPECT_EQ(capture.Warnings().size(), c.Warns ? 1u : 0u);
    }
}

TEST(WindowSizeTest, DefaultsAre16By9InsideTheDisplay) {
    struct Case {
        WindowSize Usable, Expected;
    };
    // In the first case 85 % of 1050 is 892.5, and 16:9 makes that about 1586 wide, below the
    // width limit of 1632.
    const Case cases[] = {
        {{1920, 1050}, {1586, 892}},   // 85 % of the height decides
        {{1280, 1024}, {1088, 612}},   // 85 % of the width decides
        {{3840, 2160}, {1920, 1080}},  // never above the reference layout
        {{300, 200}, {640, 360}},      // never below the smallest window
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultWindowSize(c.Usable), c.Expected) << c.Usable.Width;
}

TEST(WindowSizeTest, RememberedSizesShrinkOntoSmallerDisplays) {
    struct Case {
        WindowSize Wanted, Usable, Expected;
    };
    // The second case scales by 1280 / 2000 = 0.64, so 1000 becomes 640. The third scales by 0.5
    // to 500 x 1000, then the width is raised to 640.
    const Case cases[] = {
        {{1600, 900}, {1920, 1080}, {1600, 900}},
        {{2000, 1000}, {1280, 1024}, {1280, 640}},
        {{1000, 2000}, {1920, 1000}, {640, 1000}},  // narrower than the smallest: at least 640 wide
        {{0, 0}, {1920, 1050}, {1586, 892}},        // nothing remembered: the default
    };
    for (const Case& c : cases) EXPECT_EQ(FitWindowSize(c.Wanted, c.Usable), c.Expected) << c.Wanted.Width;
}

}  // namespace
}  // namespace TOVAMI::Tests
