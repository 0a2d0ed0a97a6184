// Plays levels with the tovami program, headless, the way chart authors and CI do.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ProgramRun.h"

namespace Testing = TOVAMI::Testing;

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, with a random number in the name so that test
// processes running side by side do not meet. The profile in its data subfolder lasts for the
// whole test, so a second run in the same test finds what the first one stored.
struct GamePlayProgram : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tovami-play-" + std::to_string(std::random_device{}()));
    const fs::path content = fs::path(TOVAMI_BINARY_DIR) / "content";

    void SetUp() override {
        fs::create_directories(dir / "data");
        // A fatal failure in SetUp keeps the test body from running, so unbuilt content shows up
        // as this one message and not as a failed play.
        ASSERT_TRUE(fs::exists(content / "Levels")) << "build the content first";
    }
    void TearDown() override { fs::remove_all(dir); }

    Testing::Outcome Tovami(std::vector<std::string> arguments) {
        // The two folder options go in front of the caller's arguments. The list is taken by value
        // because it is changed here.
        arguments.insert(arguments.begin(), {"--data-dir", (dir / "data").string(), "--content-dir", content.string()});
        return Testing::RunProgram(TOVAMI_EXE, arguments, dir);
    }
};

// With every note hit precisely the combo never breaks, so Precise, MaxCombo and NoteCount must
// agree. Comparing them with each other keeps the test free of the chart's own note count.
TEST_F(GamePlayProgram, APerfectBotPlayEndsWithTheRecordAsTheLastLine) {
    const Testing::Outcome run = Tovami({"--headless", "--level", "Dawnline", "--difficulty", "HC", "--bot", "perfect"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // The log shares standard output with the record, so only the last line is parsed. The ordered
    // variant keeps the keys as printed; plain json would sort them, and the comparison below
    // could not check their order.
    const nlohmann::ordered_json record = nlohmann::ordered_json::parse(run.LastLine());
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Score", "Precise", "Great", "Blur", "Miss", "MaxCombo", "Accuracy",
                                              "NoteCount", "ResultLevel", "ComboState"}));
    EXPECT_EQ(record["Score"], 2000000);
    EXPECT_EQ(record["Precise"], record["NoteCount"]);
    EXPECT_EQ(record["MaxCombo"], record["NoteCount"]);
    EXPECT_EQ(record["Accuracy"], 1);
    EXPECT_EQ(record["ResultLevel"], "Tv");
    EXPECT_EQ(record["ComboState"], "AllPrecise");
}

TEST_F(GamePlayProgram, TheLogDoesNotDependOnHowFastTheWorkersAre) {
    // The bot's errors come from the seed 5, so both runs play the same touches and any difference
    // in the log comes from the workers.
    const std::vector<std::string> arguments = {"--headless", "--level", "Nightglass", "--difficulty", "HC",
                                                "--bot", "random:5", "--frames", "900", "--log-every", "60"};
    // The first run of a data folder stores the language it chose: both compared runs find it.
    ASSERT_EQ(Tovami({"--headless", "--level", "Nightglass", "--difficulty", "HC", "--frames", "1"}).Code, 0);
    const Testing::Outcome quick = Tovami(arguments);
    ::setenv("TOVAMI_WORKER_DELAY_MS", "40", 1);  // every load and decode on a worker starts 40 ms late
    // The child process inherits the delay through the environment. The variable is removed right
    // after this run and before the first ASSERT, because a failing ASSERT leaves the test at once
    // and the delay would carry over to later tests.
    const Testing::Outcome slow = Tovami(arguments);
    ::unsetenv("TOVAMI_WORKER_DELAY_MS");
    ASSERT_EQ(quick.Code, 0) << quick.Err;
    EXPECT_EQ(slow.Code, 0);
    // Shows that the baseline really ran its 900 frames; two logs that broke off early could be
    // equal as well.
    EXPECT_NE(quick.Out.find("[info] stopped after 900 frames"), std::string::npos) << quick.Out;
    EXPECT_EQ(slow.Out, quick.Out);  // byte for byte
}

TEST_F(GamePlayProgram, ARecordedPlayReplaysToTheSameRecord) {
    const fs::path script = dir / "touches.json";
    // The seeded bot plays with errors while its input is written to the script. The replay names
    // no bot, so an equal record has to come from the recorded touches.
    const Testing::Outcome recorded = Tovami({"--headless", "--level", "Dawnline", "--difficulty", "HC", "--bot", "random:3",
                                 "--record-input", script.string()});
    ASSERT_EQ(recorded.Code, 0) << recorded.Err;
    ASSERT_TRUE(fs::exists(script));
    const Testing::Outcome replayed = Tovami({"--headless", "--level", "Dawnline", "--difficulty", "HC", "--input-script", script.string()});
    ASSERT_EQ(replayed.Code, 0) << replayed.Err;
    EXPECT_EQ(replayed.LastLine(), recorded.LastLine());
    // A flawless play would be a weak proof, since it says nothing about whether early and late
    // touches keep their timing in the file.
    EXPECT_NE(nlohmann::json::parse(recorded.LastLine())["Score"], 2000000) << "the random errors should show";

    // With neither bot nor script every note is missed. This shows that the replayed score came
    // from the script and is not what the program gives without input.
    const Testing::Outcome untouched = Tovami({"--headless", "--level", "Dawnline", "--difficulty", "HC"});
    ASSERT_EQ(untouched.Code, 0) << untouched.Err;
    const auto none = nlohmann::json::parse(untouched.LastLine());
    EXPECT_EQ(none["Score"], 0);
    EXPECT_EQ(none["Miss"], none["NoteCount"]);
    EXPECT_EQ(none["ComboState"], "Failed");
}

// Each case holds the arguments and the complete text expected on standard error, so an extra or
// changed word fails it.
TEST_F(GamePlayProgram, RefusesWhatCannotBePlayed) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Err;
    };
    // Mistakes in the options themselves end with this hint. Well-formed requests for a level,
    // difficulty or package that is not there do not: compare the answers to XX and to ER.
    const std::string retry = "\nTry 'tovami --help'.\n";
    const std::vector<Case> cases = {
        {{"--headless", "--level", "NoSuchLevel", "--difficulty", "EZ"}, "tovami: unknown level 'NoSuchLevel'\n"},
        {{"--headless", "--level", "Dawnline", "--difficulty", "ER"}, "tovami: level 'Dawnline' has no difficulty ER\n"},
        {{"--headless", "--level", "Dawnline", "--difficulty", "XX"},
         "tovami: --difficulty needs EZ, PL, RY, HC or ER, not 'XX'" + retry},
        {{"--headless", "--level", "Dawnline"}, "tovami: --level needs --difficulty" + retry},
        {{"--headless", "--level", "Dawnline", "--difficulty", "EZ", "--bot", "sometimes"},
         "tovami: --bot needs perfect, none, offset:MS or random:SEED, not 'sometimes'" + retry},
        {{"--headless", "--bot", "perfect"}, "tovami: --bot needs --level or --play" + retry},
        {{"--headless", "--level", "Dawnline", "--difficulty", "EZ", "--play", "x"},
         "tovami: --level and --play cannot be used together" + retry},
        {{"--headless", "--play", "/nonexistent/package"},
         "tovami: '/nonexistent/package' holds no playable package (a .tovf chart and a music file)\n"},
    };
    for (const Case& c : cases) {
        // Each case begins with --headless, so the trace starts at the second argument to tell the
        // cases apart.
        SCOPED_TRACE(c.Arguments[1] + " " + (c.Arguments.size() > 2 ? c.Arguments[2] : ""));
        const Testing::Outcome run = Tovami(c.Arguments);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Err, c.Err);
        // A refused run must not print a record, or a caller reading the output could take it for
        // a result.
        EXPECT_EQ(run.Out.find("\"Score\""), std::string::npos);
    }
}

// A package folder made from a shipped level's chart text and music plays like the level.
TEST_F(GamePlayProgram, ATestPlayPackageFolderPlays) {
    const fs::path level = content / "Levels" / "Prelude" / "Dawnline";
    ASSERT_TRUE(fs::exists(level / "Chart_EZ.txt"));
    const fs::path package = dir / "My Song";
    fs::create_directories(package);
    // The odd names are deliberate: upper case with a trailing space here, mixed case for the
    // music. Both files must still be recognised by their extensions.
    fs::copy_file(level / "Chart_EZ.txt", package / "chart.TOVF ");
    fs::copy_file(level / "Music.ogg", package / "song.Ogg");
    // A file of another kind in the folder must not stop the package from playing.
    std::ofstream(package / "notes.txt") << "ignored";
    const Testing::Outcome run = Tovami({"--headless", "--play", package.string(), "--bot", "perfect"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const auto record = nlohmann::json::parse(run.LastLine());
    EXPECT_EQ(record["Score"], 2000000);
    EXPECT_EQ(record["ComboState"], "AllPrecise");

    // The chart alone is not a playable package. The run ends with code 2, and the reason is
    // looked for in the log on standard output, not on standard error.
    fs::remove(package / "song.Ogg");
    const Testing::Outcome silent = Tovami({"--headless", "--play", package.string()});
    EXPECT_EQ(silent.Code, 2);
    EXPECT_NE(silent.Out.find("Test play: no music in"), std::string::npos) << silent.Out;
}

}  // namespace
