// The shipped keyword files: one set of keys in all four languages, the same placeholders in
// every translation, and a text for every key the code asks for.

#include "localisation/LanguageManager.h"

#include "engine/Application.h"
#include "engine/Log.h"
#include "support/GameTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace TOVAMI::Language;
using TOVAMI::Engine::Application;
using TOVAMI::Engine::EngineServices;
using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::Testing::ProfileScope;
using TOVAMI::Testing::TempFolder;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// These tests read the content folder of the source tree, not a built copy.
const fs::path kContent = fs::path(TOVAMI_SOURCE_DIR) / "content";

std::string ReadText(const fs::path& path) {
    // Binary mode keeps carriage returns, which text mode would drop on Windows, so the check for
    // them in ReadKeywordFile works on each platform.
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators copy the bytes with all white space. A file that cannot be
    // opened gives an empty string, which the callers have to notice themselves.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line break at the end of the text adds no empty last line, but a blank line in the middle
    // is kept as an empty string.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Key → value as the file holds it, one entry per line.
std::map<std::string, std::string> ReadKeywordFile(LanguageType language) {
    const fs::path path = kContent / "Languages/Keyword" / std::string(LanguageManager::Abbr(language));
    std::map<std::string, std::string> entries;
    const std::string text = ReadText(path);
    // These checks do not stop the function, so one run reports each bad line of a file and still
    // returns the entries that could be read.
    EXPECT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.find('\r'), std::string::npos) << path;
    for (const std::string& line : Lines(text)) {
        const std::size_t space = line.find(' ');
        // Exactly one space: a second one would cut the value short.
        EXPECT_TRUE(space != std::string::npos && line.find(' ', space + 1) == std::string::npos)
            << path << ": " << line;
        // Without a space there is no end of the key, and the failure has been reported above, so
        // the line is left out.
        if (space == std::string::npos) continue;
        // The first space separates key and value. emplace refuses a key that is already there, so
        // a repeated key is reported and the first value stays.
        EXPECT_TRUE(entries.emplace(line.substr(0, space), line.substr(space + 1)).second)
            << path << " repeats " << line.substr(0, space);
    }
    return entries;
}

std::set<std::string> Placeholders(const std::string& value) {
    // Only numbers in braces count. The result is a set, so "{1} of {0}" equals "{0} of {1}": a
    // translation may change the order of the placeholders or repeat one, but not drop or add one.
    static const std::regex placeholder(R"(\{[0-9]+\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(value.begin(), value.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

std::set<std::string> KeysOf(const std::map<std::string, std::string>& entries) {
    std::set<std::string> keys;
    for (const auto& entry : entries) keys.insert(entry.first);
    return keys;
}

// Every key written as a whole literal in a lookup call anywhere in the sources.
std::set<std::string> KeysUsedInSources() {
    // The literal must be followed by a comma or a closing bracket, so a key joined from parts,
    // such as "prefix." + name, does not match; ComposedKeys supplies those. Spaces and line
    // breaks between the bracket and the literal are allowed, and literals with a backslash are
    // passed over.
    static const std::regex call(R"re(\b(?:Translate|TranslateFormat|TranslateFormatArgs)\(\s*"([^"\\]*)"\s*[,)])re");
    std::set<std::string> keys;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TOVAMI_SOURCE_DIR) / "src")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        const std::string text = ReadText(entry.path());
        // Group 1 is the text between the quotes. The set removes keys that are used in several
        // places.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
            keys.insert((*it)[1].str());
    }
    return keys;
}

// Keys built at run time from a prefix and content names, with the names our content uses.
std::vector<std::string> ComposedKeys() {
    std::vector<std::string> keys;
    const auto add = [&keys](const std::string& prefix, const std::vector<std::string>& names) {
        for (const std::string& name : names) keys.push_back(prefix + name);
    };
    const std::vector<std::string> chapters = {"beginner", "prelude", "chapter1", "chapter2", "allsongs"};
    add("chapter.title.", chapters);
    add("chapter.description.", chapters);
    add("hitsound.name.", {"default", "annular", "crystal", "woodblock"});
    add("basic.", {"prism", "fluidium", "exp", "mirrorlevel", "mirrorrank", "and", "or"});
    add("unlocklogic.comparison.",
        {"equals", "lessthan", "overthan", "lessthanorequals", "overthanorequals", "istrue", "isfalse"});
    add("unlocklogic.message.", {"chaptertitle", "leveltitle", "logicnotable", "logicwithnumber", "numericalcost",
                                 "numericalreached"});
    // Every avatar of the catalogue has a name.
    for (const std::string& line : Lines(ReadText(kContent / "User/Avatars/list"))) {
        // What follows the first space of a list line is the name that completes the key. Lines
        // without a space are skipped.
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) keys.push_back("avatar.name." + line.substr(space + 1));
    }
    return keys;
}

TEST(KeywordContent, AllLanguagesHoldTheSameKeysWithTheSamePlaceholders) {
    const auto english = ReadKeywordFile(LanguageType::English);
    for (const LanguageType language : LanguageManager::AllLanguages) {
        SCOPED_TRACE(ToString(language));
        const auto entries = ReadKeywordFile(language);
        // Comparing whole sets finds missing keys as well as extra ones. English is also compared
        // with itself, which cannot fail here but still checks the form of its file.
        EXPECT_EQ(KeysOf(entries), KeysOf(english));
        for (const auto& [key, value] : entries) {
            const auto en = english.find(key);
            // A key that English lacks has already been reported by the set comparison, so it is
            // skipped here and not looked up.
            if (en != english.end()) {
                EXPECT_EQ(Placeholders(value), Placeholders(en->second)) << key;
            }
        }
    }
}

TEST(KeywordContent, EveryKeyTheGameAsksForExists) {
    // Three sources are joined: literals found in the sources, keys composed from content names,
    // and the list below, whose keys are required whether or not the scan finds them.
    std::set<std::string> required = KeysUsedInSources();
    for (const std::string& key : ComposedKeys()) required.insert(key);
    for (const char* key : {"basic.tips", "basic.warning", "basic.error", "basic.avatar", "basic.composer",
                            "basic.illustrator", "basic.charter", "basic.unfinished.tip", "basic.gamesave.deviceconflict",
                            "basic.gamesave.failedpopup", "basic.gamesave.finderror", "basic.gamesave.findmessage",
                            "basic.gamesave.findtitle", "basic.gamesave.hasoldsave", "basic.gamesave.restarterror",
                            "settings.exchangegift.failedmessage", "settings.exchangegift.failedtitle",
                            "settings.exchangegift.succeedmessage", "settings.exchangegift.succeedtitle",
                            "settings.quitaccount.warning", "splash.skipping"})
        required.insert(key);

    // Checking English is enough, because the test above holds the other languages to the same
    // keys.
    const auto english = KeysOf(ReadKeywordFile(LanguageType::English));
    for (const std::string& key : required) EXPECT_TRUE(english.contains(key)) << key;
}

TEST(KeywordContent, PlaceholdersMatchWhatTheCallersFill) {
    // Texts filled with a fixed number of arguments use every one of them.
    const std::map<std::string, std::set<std::string>> expected = {
        {"basic.gamesave.deviceconflict", {"{0}", "{1}"}},
        {"basic.gamesave.findmessage", {"{0}", "{1}", "{2}", "{3}", "{4}", "{5}", "{6}", "{7}"}},
        {"unlocklogic.message.logicnotable", {"{0}"}},
        {"unlocklogic.message.logicwithnumber", {"{0}"}},
        {"unlocklogic.message.numericalcost", {"{0}", "{1}"}},
        {"unlocklogic.message.numericalreached", {"{0}", "{1}", "{2}"}},
    };
    const auto english = ReadKeywordFile(LanguageType::English);
    for (const auto& [key, placeholders] : expected) {
        // The test has to stop at a missing key, since at() would throw on the next line.
        ASSERT_TRUE(english.contains(key)) << key;
        // The sets must be equal: a text that leaves out an argument fails just like one that asks
        // for an argument nobody passes.
        EXPECT_EQ(Placeholders(english.at(key)), placeholders) << key;
    }
}

// Through the real loader: every key reads in every language without a miss.
TEST(KeywordContent, EveryKeyTranslatesInEveryLanguage) {
    const TempFolder folder = TempFolder::ForCurrentTest();
    const ProfileScope profile(folder / "prefs");
    {
        // The inner block ends the application before the profile scope and the temporary folder
        // go, so nothing of it outlives the preferences it runs on.
        EngineServices services;
        services.ContentDirectory = kContent;
        Application app(std::move(services));
        // The keys come from this file's own reader and not from the loader, so an entry the
        // loader loses shows up as a miss.
        const auto keys = KeysOf(ReadKeywordFile(LanguageType::English));
        for (const LanguageType language : LanguageManager::AllLanguages) {
            SCOPED_TRACE(ToString(language));
            LanguageManager::LoadKeyword(language);
            // The capture starts after the language is loaded, so the errors it holds come from
            // the lookups. A miss would show twice, as the "<UNKNOWN>" text and possibly as a
            // logged error.
            ScopedLogCapture capture;
            for (const std::string& key : keys) EXPECT_NE(LanguageManager::Translate(key), "<UNKNOWN>") << key;
            EXPECT_THAT(capture.Errors(), IsEmpty());
        }
        // The loop leaves the last language loaded, and the text expected below is English.
        LanguageManager::LoadKeyword(LanguageType::English);
        // The two inner lookups supply the first two arguments and 500 the third, so this covers a
        // text whose parts are translations themselves, with a number among them.
        EXPECT_EQ(LanguageManager::TranslateFormat("unlocklogic.message.numericalreached",
                                                   LanguageManager::Translate("basic.exp"),
                                                   LanguageManager::Translate("unlocklogic.comparison.overthanorequals"), 500),
                  "Exp at least 500");
    }
}

}  // namespace
