/*
 * Checks how the cipher key and IV are found, read and validated. Locate chooses a file, Parse and
 * Load turn its JSON into a BuildConfig, Current keeps one loaded instance, and ValidateOrExit
 * ends the process when the configuration is bad. Locate, Parse and Load receive the environment
 * as a function, so these tests pass a fixed map and do not depend on the variables of the
 * machine. Files are written to a temporary folder that is removed with its owner.
 */
#include "common/BuildConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

using ::testing::HasSubstr;
using TOVAMI::Global::BuildConfig;
namespace fs = std::filesystem;

namespace {

// An environment made of a fixed map.
BuildConfig::EnvLookup Env(std::map<std::string, std::string> values = {}) {
    // The closure owns the map, so it stays usable after Env returns. An absent name gives
    // nullopt, which keeps "not set" apart from "set to an empty string".
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// Turns the expected exception into its message. If nothing is thrown, the placeholder text fails
// the caller's substring check; an exception of another type passes through and gtest reports it.
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no std::runtime_error)";
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/tovami-config-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal. On failure the path stays empty, which the destructor takes
        // as nothing to remove.
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code is used because a destructor must not throw.
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    // Writes `text` to the relative path, creating folders.
    fs::path Write(const fs::path& relative, const std::string& text) const {
        const fs::path full = path_ / relative;
        fs::create_directories(full.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }

private:
    fs::path path_;
};

// Both values have the required 16 characters, and they differ, so swapping key and IV would be
// noticed.
constexpr const char* kGood = R"({"CipherKey": "0123456789abcdef", "CipherIv": "fedcba9876543210"})";

}  // namespace

TEST(BuildConfig, ReadsBothValuesAndLetsTheEnvironmentOverrideEach) {
    const auto plain = BuildConfig::Parse(kGood, "tovami.json", Env());
    EXPECT_EQ(plain.CipherKey, "0123456789abcdef");
    EXPECT_EQ(plain.CipherIv, "fedcba9876543210");
    EXPECT_EQ(plain.Source, fs::path("tovami.json"));

    const auto key =
        BuildConfig::Parse(kGood, "tovami.json", Env({{"TOVAMI_CIPHER_KEY", "KKKKKKKKKKKKKKKK"}}));
    EXPECT_EQ(key.CipherKey, "KKKKKKKKKKKKKKKK");
    EXPECT_EQ(key.CipherIv, "fedcba9876543210");

    // An override stands in for a bad or missing member.
    const auto both = BuildConfig::Parse(
        R"({"CipherKey": 5})", "tovami.json",
        Env({{"TOVAMI_CIPHER_KEY", "~!@#$%^&*()_+{} "}, {"TOVAMI_CIPHER_IV", "IIIIIIIIIIIIIIII"}}));
    // Sixteen characters including punctuation and a final space: the override is kept as given,
    // not trimmed. The number 5 in the JSON causes no error because the override takes its place.
    EXPECT_EQ(both.CipherKey, "~!@#$%^&*()_+{} ");
    EXPECT_EQ(both.CipherIv, "IIIIIIIIIIIIIIII");
}

TEST(BuildConfig, BadValuesNameTheSettingAndWhereItCameFrom) {
    const struct {
        std::string json;
        std::map<std::string, std::string> env;
        std::string expected;  // parts of the message
        std::string where;
    } cases[] = {
        {R"({"CipherIv": "fedcba9876543210"})", {}, "CipherKey is missing", "TOVAMI_CIPHER_KEY"},
        {R"({"CipherKey": "0123456789abcdef"})", {}, "CipherIv is missing", "TOVAMI_CIPHER_IV"},
        {R"({"CipherKey": "0123456789abcde", "CipherIv": "fedcba9876543210"})",
         {},
         "CipherKey must be 16 ASCII characters, found 15",
         "tovami.json"},
        {R"({"CipherKey": "0123456789abcdef0", "CipherIv": "fedcba9876543210"})",
         {},
         "CipherKey must be 16 ASCII characters, found 17",
         "TOVAMI_CIPHER_KEY overrides it"},
        {R"({"CipherKey": "0123456789abcdé", "CipherIv": "fedcba9876543210"})",
         {},  // 16 bytes
         "CipherKey must be 16 ASCII characters, found a non-ASCII character",
         "tovami.json"},
        {R"({"CipherKey": ["0123456789abcdef"], "CipherIv": "fedcba9876543210"})",
         {},
         "CipherKey must be 16 ASCII characters, found a JSON array",
         "tovami.json"},
        {R"({"CipherKey": "0123456789abcdef", "CipherIv": null})",
         {},
         "CipherIv must be 16 ASCII characters, found a JSON null",
         "tovami.json"},
        {kGood,
         {{"TOVAMI_CIPHER_IV", "short"}},
         "CipherIv must be 16 ASCII characters, found 5",
         "in TOVAMI_CIPHER_IV"},
        {"[1, 2]", {}, "must hold a JSON object", "tovami.json"},
        {"{\"CipherKey\": ", {}, "is not valid JSON", "tovami.json"},
        // The parser's own message quotes what it read last: here the key.
        {"{\"CipherKey\": \"0123456789abcdef\"\n \"CipherIv\": \"fedcba9876543210\"}", {},
         "is not valid JSON (at line 2, column 11)", "tovami.json"},
        {"{\"CipherKey\": \"0123456789abcdef", {}, "is not valid JSON (at line 1", "tovami.json"},
    };
    for (const auto& c : cases) {
        const std::string message = FailureOf([&] { BuildConfig::Parse(c.json, "tovami.json", Env(c.env)); });
        EXPECT_THAT(message, HasSubstr(c.expected)) << c.json;
        EXPECT_THAT(message, HasSubstr(c.where)) << c.json;
        // Searches for the first 15 characters of the key so that the shortened key of the third
        // case is covered as well.
        EXPECT_THAT(message, ::testing::Not(HasSubstr("0123456789abcde"))) << "a key must not be echoed";
    }
}

TEST(BuildConfig, LocatePrefersTheVariableThenTheFilesBesideTheProgramThenTheSourceTree) {
    const TempFolder root;
    const fs::path named = root.Write("elsewhere/mine.json", kGood);
    const fs::path compiledIn = root.Write("source/config/tovami.json", kGood);
    const fs::path nearProgram = root.Write("copy/config/tovami.json", kGood);
    const fs::path installed = root.Write("usr/share/tovami/config/tovami.json", kGood);
    // The program's folder is copy/lib/tovami/bin, so the file expected for it lies three folders
    // up, in copy/config.
    const fs::path copied = root.Path() / "copy/lib/tovami/bin/tovami";  // need not exist

    // The other candidates exist too, so this shows precedence and not merely a fallback.
    EXPECT_EQ(BuildConfig::Locate(Env({{"TOVAMI_CONFIG", named.string()}}), compiledIn, copied), named);
    // A copied or installed program reads its own file, even where the source tree is still there.
    EXPECT_EQ(BuildConfig::Locate(Env(), compiledIn, copied), nearProgram);
    // From usr/bin the search goes one folder up and into share/tovami/config.
    EXPECT_EQ(BuildConfig::Locate(Env(), compiledIn, root.Path() / "usr/bin/tovami"), installed);
    // An empty compiled-in path is accepted when a file near the program is found.
    EXPECT_EQ(BuildConfig::Locate(Env(), {}, copied), nearProgram);
    // A program with nothing beside it is a build: its source tree's file.
    EXPECT_EQ(BuildConfig::Locate(Env(), compiledIn, root.Path() / "build/bin/tovami"), compiledIn);

    // A named file that is not there is an error, not a reason to look elsewhere.
    EXPECT_THAT(FailureOf([&] {
                    BuildConfig::Locate(Env({{"TOVAMI_CONFIG", (root.Path() / "nope.json").string()}}),
                                        compiledIn, copied);
                }),
                HasSubstr("TOVAMI_CONFIG names"));
    // None of the candidates exists here. The message must list the places tried and name the
    // variable that can point elsewhere.
    const std::string notFound = FailureOf([&] {
        BuildConfig::Locate(Env(), root.Path() / "moved/tovami.json", root.Path() / "other/bin/tovami");
    });
    EXPECT_THAT(notFound, HasSubstr("not found"));
    EXPECT_THAT(notFound, HasSubstr((root.Path() / "moved/tovami.json").string()));
    EXPECT_THAT(notFound, HasSubstr((root.Path() / "other/bin/config/tovami.json").string()));
    EXPECT_THAT(notFound, HasSubstr((root.Path() / "other/share/tovami/config/tovami.json").string()));
    EXPECT_THAT(notFound, HasSubstr("TOVAMI_CONFIG"));
}

TEST(BuildConfig, LoadReportsAnUnreadableFile) {
    const TempFolder root;
    EXPECT_THAT(FailureOf([&] { BuildConfig::Load(root.Path() / "absent.json", Env()); }),
                HasSubstr("cannot read build configuration"));
    const fs::path file = root.Write("config/tovami.json", kGood);
    EXPECT_EQ(BuildConfig::Load(file, Env()).Source, file);
}

TEST(BuildConfig, TheProjectsOwnFileIsValidAndFoundByTestPrograms) {
    // The empty environment keeps real overrides from covering for a bad value in the project's
    // file.
    const auto own = BuildConfig::Load(fs::path(TOVAMI_SOURCE_DIR) / "config/tovami.json", Env());
    EXPECT_EQ(own.CipherKey.size(), 16u);
    EXPECT_EQ(own.CipherIv.size(), 16u);
    EXPECT_NE(own.CipherKey, own.CipherIv);

    const BuildConfig& current = BuildConfig::Current();
    EXPECT_EQ(current.CipherKey.size(), 16u);
    // Equal addresses show that the second call returns the same object and does not build
    // another.
    EXPECT_EQ(&current, &BuildConfig::Current()) << "loaded once";
    BuildConfig::ValidateOrExit();  // returns
}

TEST(BuildConfigDeathTest, ValidateOrExitStopsWithCode2AndTheReason) {
    // A fresh process: the configuration of this one may already be loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TempFolder root;
    // Only the key is wrong, so the expected message can come from nothing else.
    const fs::path bad = root.Write("bad.json", R"({"CipherKey": "short", "CipherIv": "fedcba9876543210"})");
    // The statement runs in a child process, so the changed variables do not reach the other
    // tests. TOVAMI_CIPHER_KEY is removed because an inherited override would replace the short
    // key and the exit with code 2 would not happen. The last argument is matched against what the
    // child writes to stderr.
    EXPECT_EXIT(
        {
            setenv("TOVAMI_CONFIG", bad.c_str(), 1);
            unsetenv("TOVAMI_CIPHER_KEY");
            BuildConfig::ValidateOrExit();
        },
        ::testing::ExitedWithCode(2), "CipherKey must be 16 ASCII characters");
}
