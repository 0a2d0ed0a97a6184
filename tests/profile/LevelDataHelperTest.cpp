/*
 * Checks the level helper in two parts: functions on difficulty flags and ratings, called with
 * literal tables, and loaders, run against a small content folder that is written to the temp
 * directory for each test. The loaders find that folder through the application the fixture
 * builds, and the pictures and charts in it differ in size or note count, so one number tells
 * which file was loaded. Loaders both return an asset and record it in the level's Using fields,
 * so each step in a loader test starts from what the step before left there.
 */
#include "profile/LevelDataHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "chart/ChartKeyword.h"
#include "engine/Application.h"
#include "engine/Log.h"

namespace TOVAMI::Data {
namespace {

namespace fs = std::filesystem;

// Index is not unique: 0 and 1 share index 0, and 4 and 32 share index 2. The abbreviation does
// tell them apart, so code that needs to know the flag cannot go back from the index.
TEST(LevelDataHelper, IndexAndAbbrOfEverySingleFlag) {
    const struct {
        std::int32_t Value;
        std::int32_t Index;
        std::string_view Abbr;
    } cases[] = {{0, 0, "-"}, {1, 0, "EZ"}, {2, 1, "PL"}, {4, 2, "RY"}, {8, 3, "HC"}, {16, 4, "ER"}, {32, 2, "TE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(LevelDataHelper::Index(static_cast<LevelHarder>(c.Value)), c.Index);
        EXPECT_EQ(LevelDataHelper::Abbr(static_cast<LevelHarder>(c.Value)), c.Abbr);
    }
}

TEST(LevelDataHelper, SetsAndUnknownValuesAreRejected) {
    // 3, 12 and 63 combine several flags (12 is 4 | 8), 64 is the first bit above the highest
    // flag, 32, and -1 has every bit set.
    for (const std::int32_t value : {3, 12, 64, -1, 63}) {
        SCOPED_TRACE(value);
        // A plain try block is used because the message and the parameter name are checked too,
        // which EXPECT_THROW cannot do.
        try {
            LevelDataHelper::Index(static_cast<LevelHarder>(value));
            ADD_FAILURE() << "Index accepted " << value;
        } catch (const Language::ArgumentOutOfRangeError& e) {
            EXPECT_STREQ(e.what(), "Invalid Level Harder");
            EXPECT_EQ(e.ParamName(), "harder");
        }
        EXPECT_THROW(LevelDataHelper::Abbr(static_cast<LevelHarder>(value)), std::out_of_range);
    }
}

TEST(LevelDataHelper, MaxAndMinIgnoreErrorAndTest) {
    // Flags 16 and 32 are left out before comparing, so 1 | 16 gives Easy for both. When nothing
    // remains, as for 0, 16 and 32, both fall back to Easy.
    const struct {
        std::int32_t Set;
        LevelHarder Max;
        LevelHarder Min;
    } cases[] = {
        {0, LevelHarder::Easy, LevelHarder::Easy},         {16, LevelHarder::Easy, LevelHarder::Easy},
        {32, LevelHarder::Easy, LevelHarder::Easy},        {12, LevelHarder::Havoc, LevelHarder::Rhythm},
        {15, LevelHarder::Havoc, LevelHarder::Easy},       {1 | 16, LevelHarder::Easy, LevelHarder::Easy},
        {2 | 4, LevelHarder::Rhythm, LevelHarder::Parallel}, {8 | 16 | 32, LevelHarder::Havoc, LevelHarder::Havoc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Set);
        EXPECT_EQ(LevelDataHelper::Max(static_cast<LevelHarder>(c.Set)), c.Max);
        EXPECT_EQ(LevelDataHelper::Min(static_cast<LevelHarder>(c.Set)), c.Min);
    }
}

TEST(LevelDataHelper, DifficultyNameRoundsDown) {
    // -0.01 must give "?", so the sign has to be looked at before the fraction is dropped:
    // truncating first would turn it into 0.
    const std::pair<float, const char*> cases[] = {{-1.0f, "?"}, {-0.01f, "?"}, {0.0f, "0"}, {14.9f, "14"}, {12.7f, "12"}, {15.0f, "15"}};
    for (const auto& [diff, name] : cases) EXPECT_EQ(LevelDataHelper::GetDifficultyName(diff), name) << diff;
}

// Reads "IMG" + width + height digits, so a test can tell which picture was loaded by its size.
struct SizeDecoder final : Engine::IImageDecoder {
    std::optional<Engine::Image> Decode(std::span<const std::uint8_t> bytes) const override {
        // The size is tested first, which keeps the indexing below in range. Any other content is
        // refused, as a real decoder refuses a broken picture.
        if (bytes.size() != 5 || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') return std::nullopt;
        Engine::Image image;
        // Width and height are one digit each: "IMG43" becomes a picture 4 wide and 3 high with 4
        // * 3 * 4 = 48 bytes of pixels.
        image.Width = bytes[3] - '0';
        image.Height = bytes[4] - '0';
        image.Pixels.assign(static_cast<std::size_t>(image.Width * image.Height * 4), 255);
        return image;
    }
};

// A chart of one track with `notes` clicks at 120 BPM.
std::string StoredChart(int notes) {
    std::string text = "#4\n@,? " + std::to_string(notes) + "\n! 0\n^? 1\n^ 0 120\n:? 1\n: 0 -1 -1 0 -1 0\n,? 0 " +
                       std::to_string(notes) + "\n";
    // The number of lines added here must agree with the count written twice in the header above.
    // For two notes the lines carry 1 and 2 as their third number.
    for (int i = 0; i < notes; ++i) text += ", 0 0 " + std::to_string(i + 1) + " 0 0 0 1 1 0 -1 0 0 0\n";
    text += "[? 0 1\n]? 0 0 8 1\n] 0 0 8 0 1 5 5 0 0 1 -1\n";
    return Utils::ChartKeyword::Store(text);
}

class LevelLoaders : public ::testing::Test {
protected:
    // The random suffix gives each test its own folder, so tests running side by side neither
    // share files nor delete each other's in TearDown.
    fs::path root = fs::temp_directory_path() / ("tovami-loaders-" + std::to_string(std::random_device{}()));
    // Declared before the application, which is given a bare pointer to it, so it is destroyed
    // after the application.
    SizeDecoder decoder;
    std::unique_ptr<Engine::Application> app;
    std::shared_ptr<LevelData> level = std::make_shared<LevelData>();

    void SetUp() override {
        Write("监修中.png", "IMG11");
        Write("Levels/Ch/Full/Illustration.png", "IMG43");
        Write("Levels/Ch/Full/Illustration_Mini.png", "IMG21");
        Write("Levels/Ch/Full/Chart_EZ.txt", StoredChart(2));
        Write("Levels/Ch/Full/Chart_HC.txt", StoredChart(5));
        Write("Levels/Ch/Full/Chart_PL.txt", "neither a chart nor cipher text");
        Engine::EngineServices services;
        services.ContentDirectory = root;
        services.ImageDecoder = &decoder;
        app = std::make_unique<Engine::Application>(std::move(services));
        level->identifier = "Full";
        level->PathFather = "Ch";
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& content) {
        // Names in the tests are UTF-8. A path made straight from the string would use the
        // platform's narrow encoding, which on Windows can garble the placeholder's Chinese name.
        const fs::path file = root / fs::u8path(relative);
        fs::create_directories(file.parent_path());
        // Binary mode keeps line ends as they are, and the temporary stream closes the file at the
        // end of the statement, before a loader can read it.
        std::ofstream(file, std::ios::binary) << content;
    }
};

TEST_F(LevelLoaders, IllustrationFallsBackToThePlaceholderButMiniDoesNot) {
    EXPECT_EQ(level->PathBase(), "Levels/Ch/Full");
    ASSERT_TRUE(LevelDataHelper::LoadIllustration(*level));
    EXPECT_EQ(level->UsingIllustration->Width(), 4);
    EXPECT_EQ(LevelDataHelper::LoadIllustrationMini(*level)->Width(), 2);

    level->identifier = "Missing";
    const auto placeholder = LevelDataHelper::LoadIllustration(*level);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->Width(), 1);
    EXPECT_EQ(level->UsingIllustration, placeholder);
    EXPECT_FALSE(LevelDataHelper::LoadIllustrationMini(*level));
}

TEST_F(LevelLoaders, MissingChartKeepsThePreviousOneAndUnreadableChartClearsIt) {
    const auto easy = LevelDataHelper::LoadChart(*level, LevelHarder::Easy);
    ASSERT_TRUE(easy);
    EXPECT_EQ(easy->NoteCount, 2);
    EXPECT_EQ(LevelDataHelper::LoadChart(*level, LevelHarder::Rhythm), easy);  // no Chart_RY
    EXPECT_EQ(LevelDataHelper::LoadChart(*level, LevelHarder::Havoc)->NoteCount, 5);

    // Capturing starts after the earlier loads, so the single error counted below comes from the
    // unreadable chart alone.
    Engine::ScopedLogCapture capture;
    EXPECT_FALSE(LevelDataHelper::LoadChart(*level, LevelHarder::Parallel));
    EXPECT_FALSE(level->UsingChart);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(capture.Errors().front().rfind("谱面读取失败\n", 0), 0u);
}

TEST_F(LevelLoaders, ChartsReadOnAWorkerAreKeptAsLoadChartKeepsThem) {
    app->GetResources().Jobs().SetInjectedDelay(20);  // the frame after the request all the same
    const auto easy = LevelDataHelper::LoadChartAsync(level, LevelHarder::Easy);
    app->StepFrame(0.01);
    ASSERT_TRUE(easy->IsDone());
    ASSERT_TRUE(easy->Asset());
    EXPECT_EQ(easy->Asset()->NoteCount, 2);
    EXPECT_EQ(level->UsingChart, easy->Asset());

    // Here the two ways of loading differ: for a missing file LoadChart returns the chart kept
    // from before, while the request has no asset, although the level keeps its chart.
    const auto missing = LevelDataHelper::LoadChartAsync(level, LevelHarder::Rhythm);
    app->StepFrame(0.01);
    EXPECT_FALSE(missing->Asset());
    EXPECT_EQ(level->UsingChart, easy->Asset());  // kept

    Engine::ScopedLogCapture capture;
    const auto unreadable = LevelDataHelper::LoadChartAsync(level, LevelHarder::Parallel);
    app->StepFrame(0.01);
    EXPECT_FALSE(unreadable->Asset());
    EXPECT_FALSE(level->UsingChart);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(capture.Errors().front().rfind("谱面读取失败\n", 0), 0u);
}

TEST_F(LevelLoaders, MissingMusicGivesNoneImmediatelyAndAsynchronously) {
    // The old clip is there to be cleared. Unlike a missing chart, missing music does not leave
    // the previous asset in the level.
    level->UsingMusicClip = std::make_shared<Engine::Audio::AudioClip>("old", 48000, std::vector<float>(4, 0.0f));
    EXPECT_FALSE(LevelDataHelper::LoadMusicClipImmediate(*level));
    EXPECT_FALSE(level->UsingMusicClip);

    level->UsingMusicClip = std::make_shared<Engine::Audio::AudioClip>("old", 48000, std::vector<float>(4, 0.0f));
    const auto request = LevelDataHelper::LoadMusicClip(level);
    EXPECT_FALSE(request->IsDone());
    app->GetResources().Step();
    app->GetResources().Step();
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Asset());
    EXPECT_FALSE(level->UsingMusicClip);
}

}  // namespace
}  // namespace TOVAMI::Data
