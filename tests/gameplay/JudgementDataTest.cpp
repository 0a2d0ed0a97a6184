/*
 * Checks the path of the judgement windows from a JSON asset into JudgementManager, along with the
 * fixed numbers and names of the accuracy grades. Parsing is strict and throws std::runtime_error
 * on bad text, whereas the manager turns a missing asset into one logged error and keeps its
 * defaults. The expected windows are those of the asset in the source tree, so retuning that asset
 * means updating the numbers here as well.
 */
#include "common/Judgement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"
#include "gameplay/JudgementManager.h"

namespace TOVAMI::Gameplay {
namespace {

using Managers::JudgementManager;

std::string ReadText(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty text and
    // no error at this point.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Built from the source directory given at compile time, so the tests do not depend on the working
// directory they are started from.
const std::filesystem::path ContentFolder = std::filesystem::path(TOVAMI_SOURCE_DIR) / "content";

TEST(HitAccuracyTest, NamesAndValues) {
    const struct {
        HitAccuracy accuracy;
        int value;
        std::string_view name;
    } cases[] = {{HitAccuracy::Precise, 0, "Precise"},
                 {HitAccuracy::Great, 1, "Great"},
                 {HitAccuracy::Blur, 2, "Blur"},
                 {HitAccuracy::Miss, 3, "Miss"}};
    // Both number and name are pinned, so reordering or renaming the grades fails here.
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.accuracy), c.value);
        EXPECT_EQ(ToString(c.accuracy), c.name);
    }
}

TEST(JudgementDataTest, ReadsTheShippedAssetAsFloat32) {
    const JudgementData data = JudgementData::FromJson(ReadText(ContentFolder / "DataAssets/JudgementData.json"));
    // Exact equality works because both sides are 32-bit floats; a value kept as a double 0.045
    // would differ from 0.045f.
    EXPECT_EQ(data.preciseRange, 0.045f);
    EXPECT_EQ(data.greatRange, 0.09f);
    EXPECT_EQ(data.blurRange, 0.135f);
    // The miss range is narrower than the blur range, so it takes no part in the nesting checked
    // below.
    EXPECT_EQ(data.missRange, 0.05f);
    EXPECT_EQ(data.heightRange, Engine::Vector2(0.5f, 2.5f));
    EXPECT_EQ(data.widthRange, Engine::Vector2(2.0f, 2.0f));
    // The windows must nest, or Great and Blur could never be given.
    EXPECT_LT(data.preciseRange, data.greatRange);
    EXPECT_LT(data.greatRange, data.blurRange);
}

TEST(JudgementDataTest, IntegersAndMissingSideRangesAreAccepted) {
    const JudgementData data = JudgementData::FromJson(
        R"({"judgementData":{"preciseRange":1,"greatRange":0.1,"blurRange":0.15,"missRange":0.05}})");
    // The integer 1 is read as 1.0f. It is also wider than the great range of 0.1 and still
    // accepted, so the parser does not enforce nesting; only the shipped asset is held to it.
    EXPECT_EQ(data.preciseRange, 1.0f);
    EXPECT_EQ(data.heightRange, JudgementData{}.heightRange);
    EXPECT_EQ(data.widthRange, JudgementData{}.widthRange);
}

TEST(JudgementDataTest, RejectsMalformedAssets) {
    // Apart from the broken documents, each entry spoils one thing in otherwise valid data. Zero
    // and negative windows are refused, and 1e300 is far beyond the largest float of about 3.4e38.
    // The side ranges may be absent, but once present they must be well formed.
    const char* const cases[] = {
        "",
        "not json",
        "[]",
        R"({"preciseRange":0.05,"greatRange":0.1,"blurRange":0.15,"missRange":0.05})",  // not wrapped
        R"({"judgementData":[]})",
        R"({"judgementData":{"greatRange":0.1,"blurRange":0.15,"missRange":0.05}})",  // one missing
        R"({"judgementData":{"preciseRange":"0.05","greatRange":0.1,"blurRange":0.15,"missRange":0.05}})",
        R"({"judgementData":{"preciseRange":0,"greatRange":0.1,"blurRange":0.15,"missRange":0.05}})",
        R"({"judgementData":{"preciseRange":0.05,"greatRange":-0.1,"blurRange":0.15,"missRange":0.05}})",
        R"({"judgementData":{"preciseRange":0.05,"greatRange":0.1,"blurRange":1e300,"missRange":0.05}})",
        R"({"judgementData":{"preciseRange":0.05,"greatRange":0.1,"blurRange":0.15,"missRange":null}})",
        R"({"judgementData":{"preciseRange":0.05,"greatRange":0.1,"blurRange":0.15,"missRange":0.05,"heightRange":[1]}})",
        R"({"judgementData":{"preciseRange":0.05,"greatRange":0.1,"blurRange":0.15,"missRange":0.05,"widthRange":"2"}})",
    };
    // Classes derived from std::runtime_error pass too, but any other exception fails, syntax
    // errors included.
    for (const char* text : cases) EXPECT_THROW(JudgementData::FromJson(text), std::runtime_error) << text;
}

TEST(JudgementDataTest, ManagerLoadsTheContentsWindows) {
    Engine::Headless::HeadlessOptions options;
    // The folder goes into the options before the host is constructed from them.
    options.ContentDirectory = ContentFolder;
    Engine::Headless::HeadlessHost host(options);
    Engine::ScopedLogCapture log;
    // No frame is stepped afterwards, so the windows must already be loaded when AddComponent
    // returns.
    auto& manager = host.App().GetScenes().ActiveScene().CreateNode("Judgement").AddComponent<JudgementManager>();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(manager.PreciseRange(), 0.045f);
    EXPECT_EQ(manager.BlurRange(), manager.judgementData.blurRange);
}

TEST(JudgementDataTest, MissingAssetIsLoggedAsAnErrorAndTheDefaultsStay) {
    const auto empty = std::filesystem::temp_directory_path() / "tovami-judgement-empty-content";
    // The folder exists but holds nothing, so it is the asset that is missing and not the content
    // directory.
    std::filesystem::create_directories(empty);
    Engine::Headless::HeadlessOptions options;
    options.ContentDirectory = empty;
    Engine::Headless::HeadlessHost host(options);
    Engine::ScopedLogCapture log;
    const auto& manager =
        host.App().GetScenes().ActiveScene().CreateNode("Judgement").AddComponent<JudgementManager>();
    // Fatal on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("DataAssets/JudgementData"), std::string::npos);
    EXPECT_EQ(manager.judgementData.greatRange, JudgementData{}.greatRange);
    std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace TOVAMI::Gameplay
