// The program without a cloud: a profile exported on one data folder and imported on another
// brings its best results along; a damaged file changes nothing. And the program's restart: it
// executes itself again with its arguments once it let go of the data folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/ProgramRun.h"
#include "chart/StringEncryptor.h"
#include "engine/DataFolder.h"
#include "online/OnlineFixture.h"
#include "profile/LevelHarder.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using Data::LevelHarder;
using Global::GlobalResultSave;
using Global::TovPrefs;

// Maps the name of each entry directly in the folder to its bytes, so two snapshots can be
// compared with == to show that nothing was added, removed or rewritten. The lock file is left
// out, so a run that creates or touches it does not count as a change.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != Engine::DataFolderLock::FileName)
            files[entry.path().filename().string()] = ReadAll(entry.path());
    return files;
}

// Runs the real executable against data folders below one temporary folder, and prepares or reads
// those folders inside the test process. The helpers hold their ProfileScope as a local, so it has
// ended before a test starts the program on the same folder.
class ProfileProgram : public ::testing::Test {
protected:
    Outcome Tovami(const fs::path& data, std::vector<std::string> arguments) {
        // The folder goes in front, so a test names only the arguments it is about:
        // {"--export-profile", "f"} becomes --data-dir, the folder, --export-profile, f.
        arguments.insert(arguments.begin(), {"--data-dir", data.string()});
        return RunProgram(TOVAMI_EXE, arguments, folder_.Path());
    }
    // A data folder whose profile holds `records` as best results (of shipped levels) and the
    // IntDict entry "marker".
    void MakeProfile(const fs::path& data, int marker,
                     const std::vector<std::pair<std::string, std::shared_ptr<Gameplay::ScoreRecord>>>& records) {
        // GlobalResultSave is static and shared by all folders this process opens, so the scope is
        // given its Reset. Otherwise results of one folder could turn up in the next.
        const ProfileScope profile(data, [] { GlobalResultSave::Reset(); });
        TovPrefs::SetInt("marker", marker);
        for (const auto& [level, record] : records) {
            // Each record is committed and then pushed under the same level and difficulty. The
            // one save after the loop covers them all, and it also runs for an empty list, as for
            // a profile that has only a marker.
            GlobalResultSave::CommitPerformance(level, LevelHarder::Havoc, record);
            GlobalResultSave::PushPerformance(level, LevelHarder::Havoc);
        }
        GlobalResultSave::SavePerformances();
    }
    // Reads a data folder's profile: its marker and its best result of `level` on Havoc.
    std::pair<int, std::shared_ptr<Gameplay::ScoreRecord>> ReadProfile(const fs::path& data, const std::string& level) {
        const ProfileScope profile(data, [] { GlobalResultSave::Reset(); });
        // The default of -1 tells a missing marker from the values the tests write, which are 1, 2
        // and 5.
        return {TovPrefs::GetInt("marker", -1), GlobalResultSave::FindPerformance(level, LevelHarder::Havoc)};
    }

    TempFolder folder_ = TempFolder::ForCurrentTest();
};

TEST_F(ProfileProgram, AnExportedProfileImportedElsewhereBringsItsBestResultsAndKeepsTheOneItReplaced) {
    const fs::path first = folder_ / "first", second = folder_ / "second", file = folder_ / "moved.save";
    // The markers tell the two profiles apart later: after the import the second folder has to
    // read 1, and the copy kept of its old profile has to read 2.
    MakeProfile(first, 1, {{"Glasswing", AllPreciseRecord(200)}});
    MakeProfile(second, 2, {});

    const Outcome exported = Tovami(first, {"--export-profile", file.string()});
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    // MatchesRegex has to match the whole output, so an extra line would fail here. The wildcards
    // cover the temporary path and the time, and the single all-precise result is the one record
    // given to the first folder.
    EXPECT_THAT(exported.Out, MatchesRegex("tovami: the profile of .*/first/prefs.json \\(saved [0-9: -]+\\(UTC\\+8\\): 1 all "
                                           "precise, 0 full combo, 0 all clear\\) is written to .*moved.save as a "
                                           "cloud-save file\n"));
    // The file is the cloud-save form: the raw bytes of the encrypted record.
    EXPECT_EQ(Utils::Tools::StringEncryptor::Base64Encode(ReadAll(file)),
              nlohmann::json::parse(ReadAll(first / "prefs.json"))[std::string(TovPrefs::PrefsKey)]["v"]);
    // The mask keeps the permission bits alone. What is left has to be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const Outcome imported = Tovami(second, {"--import-profile", file.string()});
    ASSERT_EQ(imported.Code, 0) << imported.Err;
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        std::istringstream in(imported.Out);
        for (std::string line; std::getline(in, line);) split.push_back(line);
        return split;
    }();
    // getline drops the line ends, so three printed lines give three entries and no empty fourth.
    // This has to be an ASSERT, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u) << imported.Out;
    EXPECT_THAT(lines[0], MatchesRegex("tovami: .*moved.save holds a profile saved .*: 1 all precise, 0 full combo, 0 all clear"));
    EXPECT_THAT(lines[1], MatchesRegex("tovami: the current profile of .*/second/prefs.json: a profile saved .*: 0 all "
                                       "precise, 0 full combo, 0 all clear"));
    EXPECT_THAT(lines[2], HasSubstr("is now the player's profile"));
    EXPECT_THAT(lines[2], HasSubstr("the one it replaced is kept as " + (second / "xlrxjkiworzg.replaced-").string()));

    const auto [marker, best] = ReadProfile(second, "Glasswing");
    EXPECT_EQ(marker, 1);
    EXPECT_TRUE(best->IsPlayed);
    EXPECT_EQ(best->ToComboState(), Gameplay::ScoreRecord::ComboState::AllPrecise);
    // The path is the last word of the third line, so everything after the last space is taken.
    // This needs a path without spaces.
    const fs::path kept = lines[2].substr(lines[2].rfind(' ') + 1);
    // The kept file is raw record bytes, the form the export writes, so it decodes without Base64.
    // Marker 2 proves that it is the replaced profile and not the imported one.
    EXPECT_EQ(*TovPrefs::DecodeRecord(ReadAll(kept)).IntDict.Find("marker"), 2);
}

TEST_F(ProfileProgram, ADamagedFileOrNoProfileChangesNothingAndSaysWhy) {
    const fs::path data = folder_ / "data";
    MakeProfile(data, 5, {});
    const auto before = Snapshot(data);
    // Each input fails at a different depth: no bytes at all, 20 bytes that are no cipher text,
    // and a properly encrypted text whose JSON is a list instead of a profile. Base64Decode turns
    // the encrypted text into the raw bytes a save file holds.
    for (const std::string& bytes : {std::string(), std::string("not a save at all \x01\x02", 20),
                                     Utils::Tools::StringEncryptor::Base64Decode(Utils::Tools::StringEncryptor::Encrypt("[1]"))}) {
        std::ofstream(folder_ / "bad.save", std::ios::binary) << bytes;
        const Outcome run = Tovami(data, {"--import-profile", (folder_ / "bad.save").string()});
        // Code 3 stands for a transfer that could not be done, while a command line that is
        // refused gives 2, as the next test shows.
        EXPECT_EQ(run.Code, 3);
        EXPECT_THAT(run.Err, MatchesRegex("tovami: cannot import the profile: .*bad.save holds no profile this build can "
                                          "read \\(.*\\): .*; nothing was changed\n"));
        EXPECT_TRUE(run.Out.empty());
        EXPECT_EQ(Snapshot(data), before);
    }

    const fs::path empty = folder_ / "empty";
    // The folder exists but has no profile in it, so the refusal is about the profile and not
    // about a missing folder. No output file may be left behind either.
    fs::create_directories(empty);
    const Outcome nothing = Tovami(empty, {"--export-profile", (folder_ / "out.save").string()});
    EXPECT_EQ(nothing.Code, 3);
    EXPECT_THAT(nothing.Err, HasSubstr("there is no profile to export"));
    EXPECT_FALSE(fs::exists(folder_ / "out.save"));
}

TEST_F(ProfileProgram, TheCommandLineTakesOneTransferAlone) {
    const fs::path data = folder_ / "data";
    // No profile is made here, so code 2 has to come from the arguments alone. The last case gives
    // the path after "=" and leaves it empty, which counts as no path.
    for (const auto& [arguments, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--export-profile", "f", "--demo", "card"}, "--export-profile takes only --data-dir"},
             {{"--export-profile", "f", "--import-profile", "g"}, "--import-profile and --export-profile cannot be used together"},
             {{"--export-profile="}, "--export-profile needs a path"},
         }) {
        const Outcome run = Tovami(data, arguments);
        EXPECT_EQ(run.Code, 2);
        EXPECT_THAT(run.Err, ::testing::StartsWith("tovami: " + message)) << arguments[0];
    }
}

TEST(Restart, TheProgramRunsItselfAgainWithItsArgumentsOnceItLetGoOfTheDataFolder) {
    const TempFolder folder("restart");
    const Outcome run = RunProgram(RESTART_PROBE, {folder.Path().string(), "one", "two words"}, folder.Path());
    // The final code comes from generation 1, which takes the lock without waiting and ends with 3
    // if it cannot. A 0 therefore also shows that generation 0 had released the folder.
    EXPECT_EQ(run.Code, 0) << run.Out << run.Err;
    const std::string arguments = folder.Path().string() + " one two words";
    EXPECT_EQ(run.Out, "generation 0: " + arguments + "\ngeneration 1: " + arguments + "\n");
}

}  // namespace
}  // namespace TOVAMI::Testing
