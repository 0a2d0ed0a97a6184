// The program and its data folder: one program at a time, a profile that must not be replaced stops
// it with nothing changed, and a copied or installed program finds its own configuration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ProgramRun.h"
#include "chart/StringEncryptor.h"
#include "engine/DataFolder.h"
#include "profile/TovPrefs.h"

namespace Testing = TOVAMI::Testing;
using TOVAMI::Global::TovPrefs;
using TOVAMI::Global::TovPrefsData;
using TOVAMI::Utils::Tools::StringEncryptor;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// A record whose IntDict "marker" tells it apart.
std::string Record(int marker) {
    TovPrefsData data(1718000000000);
    data.IntDict.Set("marker", marker);
    return TovPrefs::EncodeRecord(data);
}

// The text must decode and hold a marker, as both results are used without a check.
int MarkerOf(const std::string& storedText) { return *TovPrefs::DecodeRecord(storedText).IntDict.Find("marker"); }

// The record in a store file.
std::string StoredRecord(const fs::path& storeFile) {
    // The store is a JSON object; under the profile's key, "v" holds the encoded record as a
    // string.
    const auto document = nlohmann::json::parse(Testing::ReadAll(storeFile));
    return document[std::string(TovPrefs::PrefsKey)]["v"].get<std::string>();
}

// Maps each file name to its content, for comparing the folder before and after a run. The lock
// file is left out because taking the lock may create or change it, so a folder with nothing but
// the lock counts as empty.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != TOVAMI::Engine::DataFolderLock::FileName)
            files[entry.path().filename().string()] = Testing::ReadAll(entry.path());
    return files;
}

// Gives each test a randomly named folder of its own. Records, logs and program output go into dir
// beside the data folder, so they never show up among the profile's files.
struct DataFolderProgram : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tovami-folder-" + std::to_string(std::random_device{}()));
    fs::path data = dir / "data";
    // How a program's message names the holder of the lock when this test process has it.
    std::string self = "process " + std::to_string(::getpid());

    void SetUp() override { fs::create_directories(data); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program through env, whose command line must be the NAME=value settings first, then
    // the program, then its arguments. The two inserts at the front therefore go in reverse order:
    // the folder option first, then the program before it.
    Testing::Outcome Tovami(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
        arguments.insert(arguments.begin(), {"--data-dir", data.string()});
        arguments.insert(arguments.begin(), TOVAMI_EXE);
        environment.insert(environment.end(), arguments.begin(), arguments.end());
        return Testing::RunProgram("env", environment, dir);
    }

    fs::path WriteFile(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a program reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
};

// Every import must succeed and none may lose the record of another, whatever order the eight get
// the lock in.
TEST_F(DataFolderProgram, EightProgramsOnOneFolderTakeTurnsAndLoseNothing) {
    constexpr int n = 8;
    for (int i = 1; i <= n; ++i) WriteFile("record" + std::to_string(i), Record(i));
    std::string command;
    for (int i = 1; i <= n; ++i) {
        const std::string s = std::to_string(i);
        // One background subshell per program, with its own files, for example out1, err1 and
        // code1, so that outputs do not mix and each exit code is kept.
        command += "( " + Testing::ShellQuote(TOVAMI_EXE) + " --data-dir " + Testing::ShellQuote(data.string()) +
                   " --import-profile " + Testing::ShellQuote((dir / ("record" + s)).string()) + " >" +
                   Testing::ShellQuote((dir / ("out" + s)).string()) + " 2>" +
                   Testing::ShellQuote((dir / ("err" + s)).string()) + "; echo $? >" +
                   Testing::ShellQuote((dir / ("code" + s)).string()) + " ) & ";
    }
    // Without it the shell would return while the imports are still running.
    command += "wait";

    // The folder is in use (by this test) when all eight start: every one of them waits for it.
    std::optional<TOVAMI::Engine::DataFolderLock> held(std::in_place, data, std::chrono::milliseconds(0));
    // std::system blocks until the shell ends, so it needs its own thread while this one watches
    // the error files and lets go of the lock.
    std::thread programs([&] { std::system(command.c_str()); });
    const auto waiting = [&] {
        for (int i = 1; i <= n; ++i)
            if (Testing::ReadAll(dir / ("err" + std::to_string(i))).find("waiting") == std::string::npos) return false;
        return true;
    };
    // Up to 400 pauses of 50 ms, about 20 seconds, for all eight to report that they wait.
    for (int tries = 0; tries < 400 && !waiting(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Must not be an ASSERT: returning here would destroy a thread that is still joinable, which
    // ends the whole test program.
    EXPECT_TRUE(waiting());
    // Has to come before the join, which waits for programs that are themselves waiting for this
    // lock.
    held.reset();
    programs.join();

    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE("program " + std::to_string(i));
        EXPECT_EQ(Testing::ReadAll(dir / ("code" + std::to_string(i))), "0\n");
        // Only the start is compared. At that point the holder is this test; later the lock passes
        // between the imports.
        EXPECT_THAT(Testing::ReadAll(dir / ("err" + std::to_string(i))),
                    ::testing::StartsWith("tovami: waiting for the data folder " + data.string() +
                                          ": it is in use by " + self));
    }
    // Each import replaced the one before and kept it: every record is still there, once.
    std::multiset<int> markers{MarkerOf(StoredRecord(data / "prefs.json"))};
    std::set<std::string> others;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(TovPrefs::PrefsKey) + ".replaced-"))
            markers.insert(MarkerOf(Testing::ReadAll(entry.path())));
        else
            others.insert(name);
    }
    // One record is in the store and seven are in the replaced files. A multiset also catches a
    // record that was kept twice.
    EXPECT_EQ(markers, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(others, (std::set<std::string>{"prefs.json", "prefs.json.bak", "tovami.lock"})) << "no stray files";
}

TEST_F(DataFolderProgram, AWindowRunStopsAtOnceWhenTheFolderIsInUseAndItsLogSaysWhy) {
    const TOVAMI::Engine::DataFolderLock held(data, std::chrono::milliseconds(0));
    const fs::path state = dir / "state";
    const auto started = std::chrono::steady_clock::now();
    // The log folder is moved into the test's own folder, so the log read below can only come from
    // this run.
    const Testing::Outcome run =
        Tovami({"--windowed", "--demo", "card", "--frames", "1"}, {"XDG_STATE_HOME=" + state.string()});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "it must not wait";
    EXPECT_EQ(run.Code, 3);
    const std::string message = "the data folder " + data.string() + " is in use by " + self;
    EXPECT_THAT(run.Err, ::testing::StartsWith("tovami: " + message));
    EXPECT_THAT(run.Err, HasSubstr("--data-dir"));
    EXPECT_THAT(Testing::ReadAll(state / "tovami" / "tovami.log"), HasSubstr("[error] " + message));
    // The run that was turned away may not have begun a profile.
    EXPECT_TRUE(Snapshot(data).empty());
}

TEST_F(DataFolderProgram, AProfileOfAnotherKeyStopsEveryRunAndIsThereAgainWithTheRightKey) {
    // Saved with the key this test process uses too, since no other is set in the environment.
    ASSERT_EQ(Tovami({"--import-profile", WriteFile("record", Record(5)).string()}).Code, 0);
    const auto before = Snapshot(data);
    // Both a headless and a window run must refuse the profile, and the second also shows that the
    // first left it alone.
    for (const std::vector<std::string>& run : {std::vector<std::string>{"--headless", "--frames", "1"},
                                                 std::vector<std::string>{"--windowed", "--demo", "card", "--frames", "1"}}) {
        SCOPED_TRACE(run[0]);
        const Testing::Outcome other = Tovami(run, {"TOVAMI_CIPHER_KEY=AnotherBuildKey!"});
        EXPECT_EQ(other.Code, 3);
        EXPECT_THAT(other.Err, HasSubstr("was saved by a build with another cipher key"));
        // The message may reveal neither the key that was tried nor the one the profile was saved
        // with.
        EXPECT_THAT(other.Err, ::testing::Not(HasSubstr("AnotherBuildKey!")));
        EXPECT_THAT(other.Err, ::testing::Not(HasSubstr(StringEncryptor::Key())));
        EXPECT_EQ(Snapshot(data), before);
    }
    // The same files open again once the override is gone, and marker 5 shows that the record was
    // not replaced by a new one.
    const Testing::Outcome right = Tovami({"--headless", "--frames", "1"});
    EXPECT_EQ(right.Code, 0) << right.Err;
    EXPECT_EQ(MarkerOf(StoredRecord(data / "prefs.json")), 5);
}

// After one `sudo` run both files belong to root: that is no damage, and nothing may change.
TEST_F(DataFolderProgram, AProfileItMayNotReadStopsTheRunWithNothingChanged) {
    // Two imports, so that the folder holds a replaced record besides the current one, and both
    // have to come through unchanged.
    ASSERT_EQ(Tovami({"--import-profile", WriteFile("a", Record(1)).string()}).Code, 0);
    ASSERT_EQ(Tovami({"--import-profile", WriteFile("b", Record(2)).string()}).Code, 0);
    // Taken while this process can still read all the files.
    const auto before = Snapshot(data);
    std::vector<std::string> asAnotherUser;
    // Root can read files whatever their mode, so taking permissions away would prove nothing; as
    // root the program has to run as another user instead.
    if (::getuid() == 0) {
        // The files stay root's (0600); the program runs as nobody in a folder of nobody's.
        fs::permissions(dir, fs::perms::all);
        // The folder itself goes to that user, so that a refusal comes from the files in it and
        // not from the folder.
        ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
        asAnotherUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    } else {
        // With no permission bits left, even the owner, as whom the program runs here, cannot open
        // them.
        for (const char* name : {"prefs.json", "prefs.json.bak", "tovami.lock"}) fs::permissions(data / name, fs::perms::none);
    }
    // Tovami() cannot be used, because setpriv has to stand before the program. Without that
    // prefix env starts the program directly.
    std::vector<std::string> arguments = asAnotherUser;
    for (const std::string& a : {std::string(TOVAMI_EXE), std::string("--data-dir"), data.string(),
                                 std::string("--headless"), std::string("--frames"), std::string("1")})
        arguments.push_back(a);
    // The lock file is root's too, then only the profile's files.
    const fs::path lock = data / TOVAMI::Engine::DataFolderLock::FileName;
    // The first pass stops at the lock file. The end of that pass makes the lock usable, so the
    // second gets past it and stops at prefs.json.
    for (const fs::path& named : {lock, data / "prefs.json"}) {
        SCOPED_TRACE(named.filename().string());
        const Testing::Outcome run = Testing::RunProgram("env", arguments, dir);
        EXPECT_EQ(run.Code, 3);
        EXPECT_THAT(run.Err, HasSubstr(named.string()));
        EXPECT_THAT(run.Err, HasSubstr("Permission denied"));
        if (::getuid() == 0) {
            ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
        } else {
            fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    // Makes the files readable again for the comparison, which looks at names and contents, not at
    // modes.
    if (::getuid() != 0)
        for (const char* name : {"prefs.json", "prefs.json.bak"}) fs::permissions(data / name, fs::perms::owner_all);
    EXPECT_EQ(Snapshot(data), before);
}

// Covers two layouts: config beside bin, and share/tovami/config under the prefix. A bad file
// there must make the program fail by that file's path, which shows that it was the one read; a
// good file in the same place must then work.
TEST_F(DataFolderProgram, ACopiedOrInstalledProgramReadsTheConfigurationBesideIt) {
    for (const std::string layout : {"copy/bin", "prefix/bin"}) {
        SCOPED_TRACE(layout);
        const fs::path program = dir / layout / "tovami";
        fs::create_directories(program.parent_path());
        fs::copy_file(TOVAMI_EXE, program);
        // A file of its own, even a bad one, is the one it takes (the source tree's is still there).
        const fs::path config = layout == "copy/bin" ? dir / "copy/config/tovami.json"
                                                     : dir / "prefix/share/tovami/config/tovami.json";
        fs::create_directories(config.parent_path());
        std::ofstream(config) << R"({"CipherKey": "short", "CipherIv": "fedcba9876543210"})";
        // Asking for the version is enough, as the configuration is already checked for it, and no
        // data folder is needed.
        const Testing::Outcome bad = Testing::RunProgram(program.string(), {"--version"}, dir);
        EXPECT_EQ(bad.Code, 2);
        EXPECT_THAT(bad.Err, HasSubstr(config.string()));
        // The bad file is still there, and without this option copy_file reports an error for an
        // existing target.
        fs::copy_file(fs::path(TOVAMI_SOURCE_DIR) / "config/tovami.json", config, fs::copy_options::overwrite_existing);
        const Testing::Outcome good = Testing::RunProgram(program.string(), {"--version"}, dir);
        EXPECT_EQ(good.Code, 0) << good.Err;
    }
}

}  // namespace
