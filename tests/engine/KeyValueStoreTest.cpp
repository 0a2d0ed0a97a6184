/*
 * Tests a key-value store kept in one JSON file with a backup beside it, then the folder that
 * holds the data and the process-wide game store. Tests commonly change values through one store
 * and check them through a second one opened on the same file, or spoil the file by hand before
 * opening it. A log capture counts the messages this causes. Some tests fork a child for what one
 * process cannot show alone: a file it may not read, the id of a dead process, or a lock held by
 * somebody else.
 */
#include "engine/DataFolder.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace TOVAMI::Engine;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Binary mode keeps the bytes as they are for exact comparisons. A file that cannot be opened
// reads as an empty text.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is closed on return, so a store opened right after sees the complete text.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Files in `folder` whose names start with `prefix`.
std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
    // The order of the result is whatever the directory gives, so callers rely on the count or on
    // a single match.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    return found;
}

// Gives each test its own folder. The process id and the test name together keep parallel runs and
// different tests apart.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("tovami-kvs-" + std::to_string(::getpid()) + "-" + info->name());
        // An earlier process with the same id may have been stopped before its cleanup.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Only the path is set; the file does not exist until a test or a store writes it.
        file_ = folder_ / "prefs.json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    fs::path file_;
};

// --- values ------------------------------------------------------------------------------------

TEST_F(KeyValueStoreTest, ValuesSurviveReopeningExactly) {
    // The values sit at the edges of the type: the sign of zero, the smallest and largest
    // magnitudes, and 2^24, above which a float no longer holds every whole number. JSON has no
    // numbers for infinity and NaN, so those test the text form.
    const std::vector<float> floats{0.1f,
                                    1.0f,
                                    -0.0f,
                                    7.038531e-26f,  // reads back wrong when parsed through double
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::max(),
                                    16777216.0f,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN()};
    const std::vector<std::int32_t> ints{0, -1, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()};
    // The explicit length keeps the zero byte inside the last string: 3 + 1 + 6 = 10 characters.
    // Built from the literal alone, it would end after "nul".
    const std::vector<std::string> strings{"", "plain", "quote \" backslash \\ slash /", "line\nbreak\ttab\x01",
                                           "谱面 ✓ 𝄞", std::string("nul\0inside", 10)};
    {
        KeyValueStore store(file_);
        for (std::size_t i = 0; i < floats.size(); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
        for (std::size_t i = 0; i < ints.size(); ++i) store.SetInt("i" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < strings.size(); ++i) store.SetString("s" + std::to_string(i), strings[i]);
        store.SetString("name with \"quotes\" and 中文", "v");
    }
    // Set up before the opening, because loading is what would log a warning.
    ScopedLogCapture capture;
    const KeyValueStore store(file_);
    EXPECT_TRUE(capture.Warnings().empty());
    for (std::size_t i = 0; i < floats.size(); ++i) {
        SCOPED_TRACE("float " + std::to_string(i));
        EXPECT_EQ(store.TypeOf("f" + std::to_string(i)), KeyValueType::Float);
        // Bits are compared because -0.0 equals 0.0 and NaN does not equal itself. The default of
        // 5 is not among the values, so a lost entry cannot pass unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat("f" + std::to_string(i), 5.0f)),
                  std::bit_cast<std::uint32_t>(floats[i]));
    }
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store.GetInt("i" + std::to_string(i), 5), ints[i]);
    for (std::size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(store.GetString("s" + std::to_string(i), "x"), strings[i]);
    EXPECT_EQ(store.GetString("name with \"quotes\" and 中文"), "v");
    // The extra one is the key with quotes in its name.
    EXPECT_EQ(store.Count(), floats.size() + ints.size() + strings.size() + 1);
}

TEST_F(KeyValueStoreTest, TypedAccessHasDeleteAndDeleteAll) {
    KeyValueStore store(file_);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 7), 7);
    EXPECT_FALSE(fs::exists(file_));  // reading never creates the file

    store.SetInt("a", 3);
    // Another type's getter sees only its default; the entry is still there.
    EXPECT_EQ(store.GetFloat("a", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("a", "d"), "d");
    EXPECT_TRUE(store.HasKey("a"));
    // A set of another type replaces the entry.
    store.SetString("a", "text");
    EXPECT_EQ(store.TypeOf("a"), KeyValueType::String);
    EXPECT_EQ(store.GetInt("a", -1), -1);

    store.SetFloat("b", 1.5f);
    store.DeleteKey("a");
    // Deleting an absent key is allowed and does nothing to the others.
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("a"));
    // A second store reads the file while the first is still open and no Flush was called, so each
    // change must already have been written.
    EXPECT_EQ(KeyValueStore(file_).AllEntries(), (KeyValueStore::Entries{{"b", 1.5f}}));

    store.DeleteAll();
    EXPECT_EQ(store.Count(), 0u);
    // Checked on a new store as well, since an opening can restore entries from the backup and
    // deleted ones must not come back that way.
    EXPECT_EQ(KeyValueStore(file_).Count(), 0u);
}

// --- file form and backup ----------------------------------------------------------------------

TEST_F(KeyValueStoreTest, FileHoldsTypedMembersAndTheReplacedFileBecomesTheBackup) {
    KeyValueStore store(file_);
    store.SetInt("count", 5);
    // Kept as the exact text after one change, to be compared with the backup that the second
    // change leaves behind.
    const std::string first = ReadText(file_);
    EXPECT_FALSE(fs::exists(folder_ / "prefs.json.bak"));  // nothing to back up yet

    store.SetFloat("ratio", 0.1f);
    EXPECT_EQ(ReadText(folder_ / "prefs.json.bak"), first);
    store.SetString("name", "N001");

    const std::string text = ReadText(file_);
    EXPECT_THAT(text, HasSubstr("0.1}"));  // the float's shortest text, not 0.10000000149011612
    // Parsed documents are compared, so member order and spacing are not fixed by this check.
    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document, nlohmann::json::parse(R"({"count":{"t":"int","v":5},"ratio":{"t":"float","v":0.1},
                                                   "name":{"t":"string","v":"N001"}})"));
    // The backup is the file as it was before the last change.
    store.SetInt("count", 6);
    EXPECT_EQ(ReadText(folder_ / "prefs.json.bak"), text);
    EXPECT_TRUE(FilesStartingWith(folder_, "prefs.json.tmp").empty());
    EXPECT_TRUE(FilesStartingWith(folder_, "prefs.json.bak.tmp").empty());
}

TEST(KeyValueStoreFileForm, DamagedFilesAreRejected) {
    // The cut cases below are made from this text, by halving it and by dropping its last brace.
    const std::string valid = R"({"a":{"t":"int","v":1},"b":{"t":"string","v":"xyz"}})";
    // The integer cases are strict about form as well as value: 1e3 is a whole number but is
    // refused, and 2147483648 is one more than a 32-bit int can hold. The binary case gives its
    // length because it starts with a zero byte.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"missing last brace", valid.substr(0, valid.size() - 1)},
        {"not an object", "[1,2]"},
        {"entry not an object", R"({"a":5})"},
        {"no value", R"({"a":{"t":"int"}})"},
        {"no type", R"({"a":{"v":1}})"},
        {"unknown type", R"({"a":{"t":"bool","v":true}})"},
        {"int with fraction", R"({"a":{"t":"int","v":1.5}})"},
        {"int in exponent form", R"({"a":{"t":"int","v":1e3}})"},
        {"int out of range", R"({"a":{"t":"int","v":2147483648}})"},
        {"int given as text", R"({"a":{"t":"int","v":"1"}})"},
        {"float given as other text", R"({"a":{"t":"float","v":"one"}})"},
        {"string given as number", R"({"a":{"t":"string","v":1}})"},
        {"binary garbage", std::string("\x00\xff\xfe{", 4)},
        {"invalid UTF-8 in a string", "{\"a\":{\"t\":\"string\",\"v\":\"\xc3\x28\"}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(KeyValueStore::ParseFile(c.text), std::runtime_error);
    }
    // The uncut text must parse, or the failures of its cut versions would prove nothing.
    EXPECT_EQ(KeyValueStore::ParseFile(valid).size(), 2u);
    // Non-finite floats are texts; integral floats may be written without a point.
    const auto entries = KeyValueStore::ParseFile(R"({"n":{"t":"float","v":"NaN"},"i":{"t":"float","v":3}})");
    EXPECT_TRUE(std::isnan(std::get<float>(entries.at("n"))));
    // The type comes from the "t" member, so a number written as 3 still becomes a float.
    EXPECT_EQ(std::get<float>(entries.at("i")), 3.0f);
}

TEST_F(KeyValueStoreTest, DamagedFileIsKeptAsideAndTheBackupLoaded) {
    {
        KeyValueStore store(file_);
        store.SetInt("level", 1);
        store.SetInt("level", 2);  // backup now holds level 1
    }
    const std::string good = ReadText(file_);
    // Half of a valid file looks like a write that stopped in the middle.
    const std::string damaged = good.substr(0, good.size() / 2);
    WriteText(file_, damaged);

    ScopedLogCapture capture;
    KeyValueStore store(file_);
    // The backup is one change behind, so the value set last, 2, is lost and 1 comes back.
    EXPECT_EQ(store.GetInt("level"), 1);
    const auto aside = FilesStartingWith(folder_, "prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), damaged);  // kept byte for byte
    // One opening gives two warnings, and the first names the copy put aside so that the user can
    // find it.
    ASSERT_EQ(capture.Warnings().size(), 2u);
    EXPECT_THAT(capture.Warnings()[0], HasSubstr(aside[0].string()));
    // The file is put back at once, from the backup, and the backup is left alone.
    EXPECT_EQ(KeyValueStore::ParseFile(ReadText(file_)), store.AllEntries());
    // Turning the damaged file into the backup, as a normal change does with the file it replaces,
    // would have destroyed the last good copy.
    EXPECT_EQ(KeyValueStore(folder_ / "prefs.json.bak").GetInt("level"), 1);
}

TEST_F(KeyValueStoreTest, DamagedFileAndBackupAreBothKeptAndTheStoreStartsEmpty) {
    WriteText(file_, "{\"a\":");
    WriteText(folder_ / "prefs.json.bak", "not json");
    ScopedLogCapture capture;
    KeyValueStore store(file_);
    // With neither file usable the store still opens, without entries, and does not throw.
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(FilesStartingWith(folder_, "prefs.json.corrupt-").size(), 1u);
    EXPECT_EQ(FilesStartingWith(folder_, "prefs.json.bak.corrupt-").size(), 1u);
    // One more than when the backup could be loaded.
    EXPECT_EQ(capture.Warnings().size(), 3u);
    // The next change writes a new file and backs up nothing damaged.
    store.SetInt("a", 1);
    // The first change creates the file and the second turns that file into the backup, so the
    // backup holds 1 while the file holds 2.
    store.SetInt("a", 2);
    EXPECT_EQ(KeyValueStore(folder_ / "prefs.json.bak").GetInt("a"), 1);
}

TEST_F(KeyValueStoreTest, MissingFileIsRestoredFromTheBackup) {
    // Only the backup exists here. Its entries are loaded and the main file is written again
    // during the opening, before any change is made.
    WriteText(folder_ / "prefs.json.bak", R"({"kept":{"t":"string","v":"yes"}})");
    ScopedLogCapture capture;
    const KeyValueStore store(file_);
    EXPECT_EQ(store.GetString("kept"), "yes");
    EXPECT_EQ(capture.Warnings().size(), 1u);
    EXPECT_EQ(KeyValueStore::ParseFile(ReadText(file_)), store.AllEntries());
}

TEST_F(KeyValueStoreTest, FailedWritesKeepValuesAndAreRetriedByFlush) {
    const fs::path missing = folder_ / "not yet";
    ScopedLogCapture capture;
    // The folder does not exist yet. Opening a store there succeeds, and it is the writes that
    // fail.
    KeyValueStore store(missing / "prefs.json");
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    EXPECT_FALSE(store.IsWritten());
    // A failed write does not undo the change in memory.
    EXPECT_EQ(store.GetInt("b"), 2);
    EXPECT_EQ(capture.Errors().size(), 1u);  // once per failing stretch, not per write

    fs::create_directories(missing);
    store.Flush();
    EXPECT_TRUE(store.IsWritten());
    // Flush writes all entries, so both values arrive although their own writes failed.
    EXPECT_EQ(KeyValueStore(missing / "prefs.json").AllEntries(), store.AllEntries());
    store.Flush();  // a clean flush only syncs
    EXPECT_EQ(capture.Errors().size(), 1u);
}

// Runs `body` in a child process that cannot read files of mode 0000 (as root: after dropping to
// the user nobody); true when it exited with 0.
bool InAProcessWithoutReadPermission(const std::function<bool()>& body) {
    // The child works on a copy of the memory: the body can use the test's locals, but its only
    // answer is the exit status. It leaves through _exit, so it never returns into the test.
    const pid_t child = ::fork();
    if (child == 0) {
        // Root may read files of any mode, so its rights have to go first. The group is changed
        // before the user, because after giving up the user id the process could no longer change
        // its group. If either step fails, the exit status of 3 counts as false.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal is a failure too, which is why the status is checked before the
    // exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(KeyValueStoreTest, UnreadableFilesAreNotDamageAndNothingIsChanged) {
    const std::string good = R"({"a":{"t":"int","v":1}})";
    // An error while reading says nothing about the content, so unlike damage it must not lead to
    // a fallback or a move. The third case has real damage, but the backup needed for the repair
    // cannot be read.
    const struct {
        const char* what;
        bool fileIsFolder, fileUnreadable, fileDamaged, backupIsFolder;
        const char* names;  // the file the message names
    } cases[] = {
        {"a folder where the file should be", true, false, false, false, "prefs.json:"},
        {"a file without read permission", false, true, false, false, "prefs.json:"},
        {"a damaged file and a backup that cannot be read", false, false, true, true, "prefs.json.bak:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::all);  // the child may be another user
        // Reading a folder as a file fails for every user, root included, so these cases need no
        // child process.
        if (c.fileIsFolder) fs::create_directories(file_);
        else WriteText(file_, c.fileDamaged ? "{\"a\":" : good);
        if (c.fileUnreadable) fs::permissions(file_, fs::perms::none);
        if (c.backupIsFolder) fs::create_directories(folder_ / "prefs.json.bak");
        else WriteText(folder_ / "prefs.json.bak", good);
        // Sorted, because two walks over a folder need not give the same order.
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto before = listing();
        // The colon matters: "prefs.json:" does not occur in a message about "prefs.json.bak:", so
        // the two files cannot be confused.
        const std::string expected = std::string(c.names);
        // True only if the opening throws StoreUnreadable with the right file in its message. An
        // opening that succeeds counts as false.
        const auto opens = [&] {
            try {
                KeyValueStore store(file_);
            } catch (const StoreUnreadable& error) {
                const std::string message = error.what();
                return message.find(expected) != std::string::npos &&
                       (c.fileUnreadable ? message.find("Permission denied") != std::string::npos : true);
            }
            return false;
        };
        if (c.fileUnreadable) EXPECT_TRUE(InAProcessWithoutReadPermission(opens));
        else EXPECT_TRUE(opens());
        // Equal listings mean no copy put aside, no temporary file and nothing removed.
        EXPECT_EQ(listing(), before);
        // Even the damaged file stays where it is as long as its backup cannot be read.
        if (c.fileDamaged) {
            EXPECT_EQ(ReadText(file_), "{\"a\":");
        }
    }
}

TEST_F(KeyValueStoreTest, ALinkedFileIsWrittenThroughAndStaysALink) {
    const fs::path elsewhere = folder_ / "sync" / "tovami-prefs.json";
    fs::create_directories(elsewhere.parent_path());
    fs::create_symlink("sync/tovami-prefs.json", file_);  // relative, dangling at first
    {
        KeyValueStore store(file_);
        // The link is resolved although its target does not exist yet.
        EXPECT_EQ(store.RealPath(), elsewhere);
        store.SetInt("a", 1);
        store.SetInt("a", 2);
    }
    // Renaming a new file onto the link would have replaced the link with a plain file, so the
    // write has to go to the real path.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(KeyValueStore::ParseFile(ReadText(elsewhere)), (KeyValueStore::Entries{{"a", 2}}));
    EXPECT_EQ(KeyValueStore(folder_ / "sync" / "tovami-prefs.json.bak").GetInt("a"), 1);  // beside the target
    // A damaged target is kept beside the target, and the link still leads to the restored file.
    WriteText(elsewhere, "{");
    // The capture takes the warnings that this opening is bound to log.
    ScopedLogCapture capture;
    EXPECT_EQ(KeyValueStore(file_).GetInt("a"), 1);
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(FilesStartingWith(elsewhere.parent_path(), "tovami-prefs.json.corrupt-").size(), 1u);
    // Writing the damage into the existing file kept the mode the store had given it, and the copy
    // put aside must also be open to its owner alone.
    EXPECT_EQ(fs::status(FilesStartingWith(elsewhere.parent_path(), "tovami-prefs.json.corrupt-")[0]).permissions() &
                  fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Backup, temporary and kept files all belong beside the target; none may appear beside the
    // link.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2) << "the link and sync/";
}

TEST_F(KeyValueStoreTest, TemporaryFilesAreNeverSharedAndThoseOfDeadWritersGo) {
    // A process id that is not running: a child that has ended and been reaped.
    const pid_t dead = ::fork();
    // The child must end here, or it would run the rest of the test a second time on the same
    // folder.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(::getppid());
    // The names cover a temporary file without a process id, one of a dead process and one of a
    // live process, for the main file and partly for the backup. The number after the id differs
    // to show that it does not matter for the cleanup.
    for (const std::string& name : {std::string("prefs.json.tmp"), std::string("prefs.json.bak.tmp"), "prefs.json.tmp-" + deadPid + "-0",
                                    "prefs.json.bak.tmp-" + deadPid + "-3", "prefs.json.tmp-" + livePid + "-0"})
        WriteText(folder_ / name, "half a write");
    // Two stores on one file in one process each write through their own temporary file.
    KeyValueStore first(file_);
    // Opened before either store has written, so each keeps its own entries in memory. The loop
    // therefore checks that the writes succeed and not what the file holds in the end.
    KeyValueStore second(file_);
    for (int i = 0; i < 20; ++i) {
        first.SetInt("first", i);
        second.SetInt("second", i);
        ASSERT_TRUE(first.IsWritten() && second.IsWritten());
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the file of a writer still running (the test's parent) stays.
    EXPECT_EQ(left, (std::vector<std::string>{"prefs.json", "prefs.json.bak", "prefs.json.tmp-" + livePid + "-0"}));
}

TEST_F(KeyValueStoreTest, CorruptCopyNamesNeverClash) {
    const fs::path original = folder_ / "prefs.json";
    // The function only picks a name and creates nothing, so the test writes the file itself to
    // make the name taken.
    const fs::path first = CorruptCopyPath(original);
    EXPECT_THAT(first.filename().string(), ::testing::MatchesRegex(R"(prefs\.json\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    WriteText(first, "x");
    // The time in the name counts whole seconds, so a second call right away would get the same
    // name if existing files were not taken into account.
    const fs::path second = CorruptCopyPath(original);
    EXPECT_NE(second, first);
    WriteText(second, "y");
    EXPECT_NE(CorruptCopyPath(original), second);
}

// --- data folder and the game's store ----------------------------------------------------------

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
public:
    // An unset variable is stored as nullopt, which keeps it apart from one that is set but empty.
    // Entry i of saved_ belongs to entry i of names_.
    explicit EnvironmentGuard(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& name : names_) {
            const char* value = std::getenv(name.c_str());
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs on every way out of the test, also after a failed assertion.
    ~EnvironmentGuard() {
        for (std::size_t i = 0; i < names_.size(); ++i) Set(names_[i], saved_[i]);
    }
    // Without a value the variable is removed and not set to an empty text, so that restoring
    // gives back exactly what was there.
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(KeyValueStoreTest, DataFolderFollowsOverrideThenEnvironmentThenXdgThenHome) {
    // Has to come before the first change below, as it saves the values of this moment.
    const EnvironmentGuard guard({"TOVAMI_DATA_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"});
    const std::string base = folder_.string();
    // The rows leave the sources of lower rank set, so a wrong order gives a wrong path. The
    // override and TOVAMI_DATA_DIR are used as they stand, while "tovami" is added below the XDG
    // folder and ".local/share/tovami" below the home folder.
    const struct {
        const char* what;
        std::string overrideFolder;
        std::optional<std::string> dataDir, xdgData, home;
        std::string expected;
    } cases[] = {
        {"override wins", base + "/o", base + "/env", base + "/xdg", base + "/home", base + "/o"},
        {"environment", "", base + "/env", base + "/xdg", base + "/home", base + "/env"},
        {"empty environment is unset", "", "", base + "/xdg", base + "/home", base + "/xdg/tovami"},
        {"xdg", "", std::nullopt, base + "/xdg", base + "/home", base + "/xdg/tovami"},
        {"relative xdg is ignored", "", std::nullopt, "relative/xdg", base + "/home",
         base + "/home/.local/share/tovami"},
        {"home", "", std::nullopt, std::nullopt, base + "/home", base + "/home/.local/share/tovami"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder::SetOverride(c.overrideFolder);
        EnvironmentGuard::Set("TOVAMI_DATA_DIR", c.dataDir);
        EnvironmentGuard::Set("XDG_DATA_HOME", c.xdgData);
        EnvironmentGuard::Set("HOME", c.home);
        EXPECT_EQ(DataFolder::Path(), fs::path(c.expected));
        // The test creates none of these folders, so asking for the path must have done it.
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    // The override belongs to the whole process and is not restored by the guard.
    DataFolder::ClearOverride();

    EnvironmentGuard::Set("XDG_STATE_HOME", base + "/state");
    EXPECT_EQ(DataFolder::StatePath(), fs::path(base + "/state/tovami"));
    // HOME still has the value from the last row of the table, which gives the expected state
    // folder below it.
    EnvironmentGuard::Set("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(DataFolder::StatePath(), fs::path(base + "/home/.local/state/tovami"));
    EXPECT_TRUE(fs::is_directory(base + "/home/.local/state/tovami"));
}

TEST_F(KeyValueStoreTest, OneProcessAtATimeHoldsTheDataFolder) {
    // The child uses the pipe to say that it holds the lock. Without it the parent might try first
    // and get the lock itself.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const DataFolderLock lock(folder_, std::chrono::milliseconds(0));
        const char byte = 1;
        // Sent only after the lock is taken. The child then sleeps for 0.4 s, which leaves the
        // parent time to be refused once.
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::usleep(400'000);
        ::_exit(0);  // the system drops the lock with the process
    }
    char byte = 0;
    // Blocks until the child has written its byte.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const std::string who = "process " + std::to_string(holder);
    try {
        // With no waiting time the attempt fails at once while the child is still asleep.
        DataFolderLock refused(folder_, std::chrono::milliseconds(0));
        ADD_FAILURE() << "two holders";
    } catch (const DataFolderInUse& error) {
        EXPECT_EQ(error.Holder, holder);
        EXPECT_THAT(error.what(), HasSubstr("the data folder " + folder_.string() + " is in use by " + who));
    }
    std::vector<std::string> waitedFor;
    {
        // Succeeds once the child has ended, long before the limit of 20 s. The callback describes
        // the holder and is called once for the whole wait, not again for each attempt.
        const DataFolderLock waited(folder_, std::chrono::seconds(20),
                                    [&](const std::string& description) { waitedFor.push_back(description); });
        EXPECT_EQ(waitedFor.size(), 1u);
        EXPECT_THAT(waitedFor.front(), ::testing::StartsWith(who));
        // While the lock is held its file contains the holder's process id as text, now that of
        // the test itself.
        EXPECT_EQ(ReadText(folder_ / DataFolderLock::FileName), std::to_string(::getpid()) + "\n");
    }
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(KeyValueStoreTest, TheFoldersBesideTheProgramAreFoundUpwards) {
    fs::create_directories(folder_ / "build/ci/content");
    fs::create_directories(folder_ / "usr/share/tovami/content");
    const auto isFolder = [](const fs::path& path) { return fs::is_directory(path); };
    // Each relative name is tried in the program's folder and then in every folder above. From
    // build/ci/src/app the search climbs to build/ci and finds "content"; from usr/bin it climbs
    // to usr and finds "share/tovami/content". The program files need not exist, and without a
    // match the result is an empty path.
    const auto find = [&](const fs::path& program) {
        return DataFolder::FindAboveProgram(program, {"content", "share/tovami/content"}, isFolder);
    };
    EXPECT_EQ(find(folder_ / "build/ci/src/app/tovami"), folder_ / "build/ci/content");
    EXPECT_EQ(find(folder_ / "usr/bin/tovami"), folder_ / "usr/share/tovami/content");
    EXPECT_EQ(find(folder_ / "elsewhere/tovami"), fs::path());
}

TEST_F(KeyValueStoreTest, GameStoreOpensInTheDataFolder) {
    DataFolder::SetOverride(folder_ / "data");
    // An earlier store may still be open on another folder, so it is closed to make the next call
    // open one under the override.
    PlayerPrefs::Close();
    // Store opens the file by itself when none is open, and creates the data folder if needed.
    PlayerPrefs::Store().SetInt("TapTap_NeedLogin", 1);
    EXPECT_EQ(PlayerPrefs::Store().FilePath(), folder_ / "data" / "prefs.json");
    EXPECT_EQ(KeyValueStore(folder_ / "data" / "prefs.json").GetInt("TapTap_NeedLogin"), 1);

    // Reopening elsewhere sees that folder's file only.
    EXPECT_FALSE(PlayerPrefs::Open(folder_).HasKey("TapTap_NeedLogin"));
    // Store and override are both shared by the whole process, so both are undone before other
    // tests run.
    PlayerPrefs::Close();
    DataFolder::ClearOverride();
}

}  // namespace
