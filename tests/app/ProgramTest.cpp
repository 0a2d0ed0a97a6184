// Runs the tovami program as a separate process, the way players and CI do.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramRun.h"

namespace Testing = TOVAMI::Testing;
using Testing::Outcome;

namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder with a random number in its name, which also receives the
// output files of its runs.
struct ProgramTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tovami-program-" + std::to_string(std::random_device{}()));

    void SetUp() override { fs::create_directories(dir / "data"); }
    void TearDown() override { fs::remove_all(dir); }

    // The arguments go through unchanged, so a test that needs a data or content folder has to
    // name it.
    Testing::Outcome Tovami(const std::vector<std::string>& arguments) {
        return Testing::RunProgram(TOVAMI_EXE, arguments, dir);
    }

    // The temporary stream closes at the end of its statement, so the script is complete on disk
    // before the program starts. The file name is fixed: a second call in one test replaces the
    // first script.
    fs::path WriteScript(const std::string& json) {
        const fs::path file = dir / "script.json";
        std::ofstream(file) << json;
        return file;
    }
};

TEST_F(ProgramTest, CommandLineAnswersAndRefusals) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;  // expected start of standard output
        std::string err;  // expected standard error
    };
    // Ends the answers to misused options. The unknown demo is refused without it, because there
    // the option itself was well formed.
    const std::string retry = "\nTry 'tovami --help'.\n";
    const std::vector<Case> cases = {
        {{"--version"}, 0, std::string("tovami ") + TOVAMI_VERSION + "\n", ""},
        {{"--help"}, 0, "Usage: tovami [options]\n", ""},
        {{"--frames", "ten"}, 2, "", "tovami: --frames needs a positive whole number, not 'ten'" + retry},
        {{"--fps=0", "--headless"}, 2, "", "tovami: --fps needs a positive whole number, not '0'" + retry},
        {{"--data-dir"}, 2, "", "tovami: --data-dir needs a value" + retry},
        {{"--headless=yes"}, 2, "", "tovami: --headless takes no value" + retry},
        {{"--jump"}, 2, "", "tovami: unknown option '--jump'" + retry},
        {{"--input-script", "x.json"}, 2, "", "tovami: --input-script needs --headless" + retry},
        {{"--headless", "--demo", "nothing"}, 2, "", "tovami: unknown demo 'nothing'\n"},
        {{"--import-profile", "x", "--demo", "card"}, 2, "", "tovami: --import-profile takes only --data-dir" + retry},
        {{"--from-home"}, 2, "", "tovami: --from-home needs --level" + retry},
    };
    for (const Case& c : cases) {
        const Outcome run = Tovami(c.arguments);
        EXPECT_EQ(run.Code, c.code) << c.arguments[0];
        // Compares only as much output as the case gives: for --help that is the usage line, not
        // the whole help text. An empty expectation accepts any output, while standard error is
        // compared in full.
        EXPECT_EQ(run.Out.substr(0, c.out.size()), c.out) << c.arguments[0];
        EXPECT_EQ(run.Err, c.err) << c.arguments[0];
    }
}

TEST_F(ProgramTest, WithoutADemoTheGameOpensAtItsHomeScreen) {
    // The 240 frames leave ample room, as the home screen is entered at frame 114, 90 frames after
    // the transition starts at 24. Exact frame numbers can be expected because a headless run
    // counts its time in frames and not by the clock.
    const Outcome run = Tovami({"--headless", "--frames", "240", "--data-dir", (dir / "data").string(), "--content-dir",
                                std::string(TOVAMI_BINARY_DIR) + "/content"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find("[info] Transition Loading to Scenes/CentralScene: frame 24\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("[info] Scene Scenes/CentralScene entered: frame 114\n"), std::string::npos) << run.Out;
    // The level is named correctly as an option but does not exist. The run must be refused with
    // code 2 even though it would start at the home screen.
    const Outcome unknown = Tovami({"--headless", "--from-home", "--level", "Nowhere", "--difficulty", "EZ", "--data-dir",
                                    (dir / "data").string(), "--content-dir", std::string(TOVAMI_BINARY_DIR) + "/content"});
    EXPECT_EQ(unknown.Code, 2);
    EXPECT_EQ(unknown.Err, "tovami: unknown level 'Nowhere'\n");
}

TEST_F(ProgramTest, ABrokenInputScriptIsReportedBeforeTheRun) {
    const Outcome missing = Tovami({"--headless", "--input-script", (dir / "absent.json").string()});
    EXPECT_EQ(missing.Code, 2);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The rest of the message is left open.
    EXPECT_EQ(missing.Err.rfind("tovami: input script: cannot read ", 0), 0u) << missing.Err;
    // This script is valid JSON with an action the program does not know. The message counts
    // events from 0, so the first one is event 0.
    const fs::path bad = WriteScript(R"({"events": [{"time": 1, "action": "jump", "x": 1, "y": 2}]})");
    const Outcome unknown = Tovami({"--headless", "--input-script", bad.string()});
    EXPECT_EQ(unknown.Code, 2);
    EXPECT_EQ(unknown.Err, "tovami: input script: event 0: unknown action \"jump\"\n");
}

TEST_F(ProgramTest, TheSameScriptGivesTheSameLogTwice) {
    // Covers a tap, a drag by a second finger in three steps, a tap by a third finger and a key
    // press that ends the run.
    const fs::path script = WriteScript(R"({"events": [
        {"time": 0.5, "action": "tap", "x": 960, "y": 540},
        {"time": 1.25, "finger": 1, "action": "down", "x": 100, "y": 900},
        {"time": 1.5, "finger": 1, "action": "move", "x": 400, "y": 800},
        {"time": 1.75, "finger": 1, "action": "up", "x": 400, "y": 800},
        {"time": 2.0, "finger": 2, "action": "tap", "x": 1800, "y": 100},
        {"time": 6.0, "action": "key", "key": "Escape"}
    ]})");
    // The 1000 frames are an upper limit. Escape at 6 s should stop the run long before, at frame
    // 360.
    const std::vector<std::string> arguments = {"--headless",     "--demo",        "engine",   "--frames",
                                                "1000",           "--log-every",   "30",       "--input-script",
                                                script.string(),  "--data-dir",    (dir / "data").string()};
    const Outcome first = Tovami(arguments);
    const Outcome second = Tovami(arguments);
    ASSERT_EQ(first.Code, 0) << first.Err;
    EXPECT_EQ(first.Err, "");
    EXPECT_EQ(first.Out, second.Out);  // byte for byte

    // The run really did something: touches reached the scene, and Escape ended it at 6 s.
    EXPECT_NE(first.Out.find("[info] touch 0 at (960.0, 540.0) -> (0.0000, 0.0000, 0.0000)"), std::string::npos)
        << first.Out;
    EXPECT_NE(first.Out.find("[info] touch 1 at (100.0, 900.0)"), std::string::npos);
    EXPECT_NE(first.Out.find("[info] touch 2 at (1800.0, 100.0)"), std::string::npos);
    // Frame 30 at 0.5 s shows that the run goes at 60 frames per second when --fps is not given.
    EXPECT_NE(first.Out.find("[info] frame 30 time 0.5000"), std::string::npos);
    EXPECT_NE(first.Out.find("[info] escape: quitting\n"), std::string::npos);
    // 6 s at 60 frames per second make 360 frames. The next check compares the end of the output,
    // so nothing may be printed after this line.
    const std::string last = "[info] stopped after 360 frames\n";
    EXPECT_EQ(first.Out.substr(first.Out.size() - last.size()), last);

    // A different frame rate is a different (but again repeatable) run.
    std::vector<std::string> faster = arguments;
    // At 120 frames per second Escape falls on frame 720, still below the limit of 1000, so this
    // run is ended by the script too.
    faster.insert(faster.end(), {"--fps", "120"});
    const Outcome third = Tovami(faster);
    EXPECT_EQ(third.Code, 0);
    EXPECT_NE(third.Out, first.Out);
    // Runs the faster setup once more: the log may depend on the frame rate, but not on which run
    // it is.
    EXPECT_EQ(Tovami(faster).Out, third.Out);
}

}  // namespace
