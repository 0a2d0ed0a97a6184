/*
 * Tests keyword tables, lookups, the choice of language and language pictures. The plain TESTs
 * check parsing, symbol coding, regions and abbreviations without a profile; the fixture tests
 * write keyword files and then go through loading and lookup. Two tables are in play, the current
 * language's and an English fallback, and a lookup tries them in that order and loads them first
 * if needed. The tables, the stored Lang_Type and the locale variables are shared state, so each
 * fixture test starts from a fresh profile and a fixed locale. Logged lines are part of the
 * expected behaviour and are compared word for word.
 */
#include "localisation/LanguageManager.h"

#include "engine/Log.h"
#include "profile/TovPrefs.h"
#include "support/GameTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TOVAMI::Language;
using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::Global::TovPrefs;
using TOVAMI::Testing::ContentProfileTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    // Remembers and clears every variable in kNames, so a test starts with no locale whatever the
    // machine running it has set.
    LocaleEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Unset and set-but-empty are kept apart here: unset is stored as nullopt, an empty
            // value as an empty string, and the destructor restores each as it was.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    // A null value removes the variable instead of setting it to an empty string. Only names in
    // kNames are put back afterwards.
    void Set(const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh profile, a content folder of our own and tables that are not loaded yet.
class LanguageManagerTest : public ContentProfileTest {
protected:
    void PrepareProfile() override {
        // The folder exists but holds no table, so a test that writes none meets a missing keyword
        // resource. LANG makes English the region's language unless a test changes it.
        fs::create_directories(Content() / "Languages" / "Keyword");
        locale_.Set("LANG", "en_US.UTF-8");
    }

    // The file name is the bare abbreviation, such as "en", without an extension.
    void WriteKeywords(std::string_view abbr, const std::string& text) const {
        WriteContent("Languages/Keyword/" + std::string(abbr), text);
    }
    // English and Japanese tables used by the lookup tests.
    void WriteLookupTables() const {
        // onlyen and enempty are absent from the Japanese table, and blank and empty have no
        // usable value there, so all four lead to the fallback. enempty has no value here either,
        // which shows what happens when the fallback itself is empty.
        WriteKeywords("en",
                      "greet Hello\n"
                      "onlyen English#space#only\n"
                      "blank Fallback#space#text\n"
                      "empty Also#space#fallback\n"
                      "fraction {0}/{1}\n"
                      "repeat {0}-{0}\n"
                      "spec {0:F2}#space#{0}\n"
                      "enempty\n");
        // The doubled backslash puts a backslash and an n in the file, so blank decodes to a space
        // and a line feed, which counts as white space only.
        WriteKeywords("jp",
                      "greet こんにちは\n"
                      "blank #space#\\n\n"
                      "empty\n"
                      "fraction {0}/{1}\n");
    }
    // Puts all logged errors on one line for a failure message, each followed by a bar.
    static std::string ErrorsJoined(const ScopedLogCapture& capture) {
        std::string all;
        for (const auto& e : capture.Errors()) all += e + "|";
        return all;
    }

    // Lives as long as the fixture, so the old locale variables return after each test even when
    // an assertion ends it early.
    LocaleEnvironment locale_;
};

TEST(LanguageKeywordFormat, LinesGiveKeyAndFirstWordWithSymbolsDecoded) {
    // Parses straight into a local table, so no file, profile or loaded language is involved.
    LanguageManager::KeywordTable table;
    LanguageManager::ParseKeywordText(
        "\xEF\xBB\xBF"  // not stripped here: the resource text comes without it
        "bom x\n"
        "phrase good#space#day\\nagain\n"
        "twowords first second third\n"
        "keyonly\n"
        "trailing value \n"
        "dup first\n"
        "dup second\n"
        "crlf one\r\n"
        "cr two\r"
        "lf three\n"
        "\n"
        "tab a\tb\n"
        "order \\n#space#x\n"
        "last no-newline",
        table);
    // The key ends at the first space and the value at the next one, so "first second third" gives
    // "first". Symbols are decoded after that split, which is how "good#space#day" keeps its
    // space. A tab does not separate, a lone carriage return ends a line just as a line feed does,
    // an empty line gives an empty key with an empty value, and the first of two equal keys wins.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"phrase", "good day\nagain"},
        {"twowords", "first"},
        {"keyonly", ""},
        {"trailing", "value"},
        {"dup", "first"},
        {"crlf", "one"},
        {"cr", "two"},
        {"lf", "three"},
        {"", ""},
        {"tab", "a\tb"},
        {"order", "\n x"},
        {"last", "no-newline"},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(table.ContainsKey(key));
        EXPECT_EQ(table[key], value);
    }
    // Twelve expected keys plus one make 13. The second dup line adds no entry, and the key with
    // the byte-order mark is not equal to a plain "bom".
    EXPECT_EQ(table.Count(), expected.size() + 1);  // + the line with the byte-order mark
}

TEST(LanguageKeywordFormat, SymbolsRoundTripInTheirOrder) {
    // Encoding turns a space into #space# and a line feed into a backslash and n. DecodeSymbols
    // undoes only the first of these, while DecodeSymbolsAndReturn undoes both.
    EXPECT_EQ(LanguageManager::EncodeSymbols("a b\nc"), "a#space#b\\nc");
    EXPECT_EQ(LanguageManager::DecodeSymbols("a#space#b\\nc"), "a b\\nc");
    EXPECT_EQ(LanguageManager::DecodeSymbolsAndReturn("a#space#b\\nc"), "a b\nc");
    // A backslash-n written by the player (not a line feed) survives encoding but not decoding:
    // the file form has no escape for it.
    EXPECT_EQ(LanguageManager::DecodeSymbolsAndReturn(LanguageManager::EncodeSymbols("x\\ny")), "x\ny");
    // Matches do not overlap: the first #space# uses up the hash that the second would need, so
    // "space#" is left as plain text.
    EXPECT_EQ(LanguageManager::DecodeSymbolsAndReturn("#space#space#"), " space#");
}

TEST(LanguageRegion, LocaleNamesGiveTheirTerritory) {
    // The region is the two letters after the underscore, in upper case, with anything from a dot
    // or an at sign cut off. A name without an underscore, or with digits there as in es_419, has
    // no region.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zh_CN.UTF-8", "CN"}, {"zh_TW", "TW"},       {"zh_HK.Big5-HKSCS", "HK"}, {"ja_JP.eucJP", "JP"},
        {"de_de.utf8", "DE"},  {"sr_RS@latin", "RS"}, {"C", ""},                  {"C.UTF-8", ""},
        {"POSIX", ""},         {"ja", ""},            {"es_419.UTF-8", ""},       {"", ""},
    };
    for (const auto& [locale, region] : cases) EXPECT_EQ(LanguageManager::RegionOfLocale(locale), region) << locale;
}

TEST(LanguageRegion, RegionsGiveLanguagesAndTheChoiceIsLogged) {
    LocaleEnvironment locale;
    // Only the territory counts, not the language part: pt_MO gives Traditional Chinese. Regions
    // without a language of their own, such as DE, and an empty region give English. With no
    // region the logged line has nothing between "iso" and the space.
    const std::vector<std::tuple<const char*, LanguageType, const char*>> cases = {
        {"zh_CN.UTF-8", LanguageType::SimChinese, "SysLang : isoCN langSimChinese"},
        {"zh_TW.UTF-8", LanguageType::TradChinese, "SysLang : isoTW langTradChinese"},
        {"zh_HK.UTF-8", LanguageType::TradChinese, "SysLang : isoHK langTradChinese"},
        {"pt_MO", LanguageType::TradChinese, "SysLang : isoMO langTradChinese"},
        {"en_US.UTF-8", LanguageType::English, "SysLang : isoUS langEnglish"},
        {"ja_JP.UTF-8", LanguageType::Japanese, "SysLang : isoJP langJapanese"},
        {"de_DE.UTF-8", LanguageType::English, "SysLang : isoDE langEnglish"},
        {"C", LanguageType::English, "SysLang : iso langEnglish"},
    };
    for (const auto& [name, language, line] : cases) {
        SCOPED_TRACE(name);
        locale.Set("LANG", name);
        // A new capture for each case lets ElementsAre demand exactly one info line per call.
        ScopedLogCapture capture;
        EXPECT_EQ(LanguageManager::GetSystemLanguage(), language);
        EXPECT_THAT(capture.Infos(), ElementsAre(line));
    }
}

TEST(LanguageRegion, FirstLocaleVariableSetDecides) {
    LocaleEnvironment locale;
    // The constructor has cleared all three variables, and no locale means an empty region.
    EXPECT_EQ(LanguageManager::DeviceRegion(), "");
    locale.Set("LANG", "zh_CN.UTF-8");
    locale.Set("LC_MESSAGES", "ja_JP.UTF-8");
    // The order is LC_ALL, then LC_MESSAGES, then LANG, so ja_JP beats the zh_CN set before it.
    EXPECT_EQ(LanguageManager::DeviceRegion(), "JP");
    locale.Set("LC_ALL", "C");  // set, so it wins even without a region
    EXPECT_EQ(LanguageManager::DeviceRegion(), "");
    locale.Set("LC_ALL", "");  // empty counts as not set
    EXPECT_EQ(LanguageManager::DeviceRegion(), "JP");
}

TEST(LanguageAbbr, MembersHaveTheirTablesAndOtherValuesFail) {
    EXPECT_EQ(LanguageManager::Abbr(LanguageType::SimChinese), "zh_cn");
    EXPECT_EQ(LanguageManager::Abbr(LanguageType::TradChinese), "zh_tw");
    EXPECT_EQ(LanguageManager::Abbr(LanguageType::English), "en");
    EXPECT_EQ(LanguageManager::Abbr(LanguageType::Japanese), "jp");
    try {
        // The members are 0, 10, 20 and 30, so 5 lies inside their range but is none of them. A
        // plain range check would let it through.
        LanguageManager::Abbr(static_cast<LanguageType>(5));
        FAIL() << "no error";
    } catch (const ArgumentOutOfRangeError& e) {
        EXPECT_STREQ(e.what(), "Invalid Language Type");
        EXPECT_EQ(e.ParamName(), "type");
    }
}

TEST_F(LanguageManagerTest, WritingTheLanguageStoresOnlyMembersElseEnglish) {
    // Each pair is the number written and the number expected in the preferences. Anything but 0,
    // 10, 20 or 30 becomes 20, English, including 31 just past the last member.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {10, 10}, {20, 20}, {30, 30}, {5, 20}, {-1, 20}, {31, 20}};
    for (const auto& [written, stored] : cases) {
        LanguageManager::SetUsingLanguage(static_cast<LanguageType>(written));
        // The default of -99 appears in no case, so a write that stored nothing would fail the
        // comparison.
        EXPECT_EQ(TovPrefs::GetInt("Lang_Type", -99), stored) << written;
    }
}

TEST_F(LanguageManagerTest, StoredValueThatIsNoLanguageReadsAsTheRegionsWithoutStoringIt) {
    locale_.Set("LANG", "ja_JP.UTF-8");
    // 7 is no member, so reading turns to the region, here JP. The 7 stays in the preferences
    // because reading never corrects what is stored.
    TovPrefs::SetInt("Lang_Type", 7);
    EXPECT_EQ(LanguageManager::UsingLanguage(), LanguageType::Japanese);
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type"), 7);
}

TEST_F(LanguageManagerTest, FreshProfileInHongKongStoresTraditionalChineseOnFirstLoad) {
    locale_.Set("LANG", "zh_HK.UTF-8");
    WriteKeywords("zh_tw", "greet 你好\n");
    // The English table is needed as well, since loading any language also loads the fallback and
    // fails without it.
    WriteKeywords("en", "greet Hello\n");
    EXPECT_EQ(LanguageManager::UsingLanguage(), LanguageType::TradChinese);
    // Asking for the language only works it out from the region. It is the load that stores it,
    // which the first Translate below brings about.
    EXPECT_FALSE(TovPrefs::HasKey("Lang_Type"));

    EXPECT_EQ(LanguageManager::Translate("greet"), "你好");  // the first lookup loads
    EXPECT_TRUE(LanguageManager::IsLoaded());
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type"), 10);
    // Now stored: a later change of region no longer matters.
    locale_.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(LanguageManager::UsingLanguage(), LanguageType::TradChinese);
}

TEST_F(LanguageManagerTest, LookupsFallBackToEnglishAndLogEveryMiss) {
    WriteLookupTables();
    // Fills the current table from jp and the fallback from en. The log capture starts after it,
    // so only the lookups are recorded.
    LanguageManager::LoadKeyword(LanguageType::Japanese);
    ScopedLogCapture capture;

    EXPECT_EQ(LanguageManager::Translate("greet"), "こんにちは");
    EXPECT_THAT(capture.Errors(), IsEmpty());

    // Pairs of key and expected text, where every key misses in the Japanese table. A usable
    // fallback does not silence the log, and the line names the current language rather than the
    // one that supplied the text.
    const std::vector<std::pair<std::string, std::string>> misses = {
        {"onlyen", "English only"},    // only in English
        {"blank", "Fallback text"},    // white space only (a space and a line feed)
        {"empty", "Also fallback"},    // empty value
        {"enempty", ""},               // the English value is taken whatever it is
        {"nowhere", "<UNKNOWN>"},
    };
    for (const auto& [key, text] : misses) {
        capture.Clear();
        EXPECT_EQ(LanguageManager::Translate(key), text) << key;
        // Looked up a second time to show that a miss is not remembered: the same line is logged
        // again.
        EXPECT_EQ(LanguageManager::Translate(key), text) << key;
        // The key follows the word "key" without a space, as in "keyonlyen".
        const std::string line = "Cannot find value of key" + key + " in langJapanese";
        EXPECT_THAT(capture.Errors(), ElementsAre(line, line));
    }
}

TEST_F(LanguageManagerTest, PlaceholdersAreFilledLiterallyAndSurplusArgumentsLogged) {
    WriteLookupTables();
    LanguageManager::LoadKeyword(LanguageType::English);
    // One call of TranslateFormatArgs with its expected text and the exact errors it logs, in
    // order.
    struct Case {
        std::string key;
        std::vector<std::string> args;
        std::string text;
        std::vector<std::string> errors;
    };
    // Arguments are put in one after another, each replacing every plain {n} of its index. With
    // "{1}" and "b", "{0}/{1}" first becomes "{1}/{1}" and then "b/b". Placeholders without an
    // argument stay as they are, and so does {0:F2}, because its text is not exactly {0}. An
    // argument whose placeholder is not found is logged with its index and otherwise ignored.
    const std::vector<Case> cases = {
        {"fraction", {"3", "7"}, "3/7", {}},
        {"fraction", {"3"}, "3/{1}", {}},
        {"fraction", {"3", "7", "9"}, "3/7", {"Cannot find symbol index[2] of keyfraction in langEnglish"}},
        {"fraction", {}, "{0}/{1}", {}},
        {"repeat", {"a"}, "a-a", {}},
        {"spec", {"x"}, "{0:F2} x", {}},
        // An argument that looks like a later placeholder is filled in turn.
        {"fraction", {"{1}", "b"}, "b/b", {}},
        {"greet", {"x"}, "Hello", {"Cannot find symbol index[0] of keygreet in langEnglish"}},
        // Neither table has it: returned at once, nothing filled, only the miss logged.
        {"nowhere", {"1", "2"}, "<UNKNOWN>", {"Cannot find value of keynowhere in langEnglish"}},
        // The fallback's empty text is used and every argument misses its symbol.
        {"enempty", {"1"}, "",
         {"Cannot find value of keyenempty in langEnglish", "Cannot find symbol index[0] of keyenempty in langEnglish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " with " + std::to_string(c.args.size()) + " arguments");
        ScopedLogCapture capture;
        EXPECT_EQ(LanguageManager::TranslateFormatArgs(c.key, c.args), c.text);
        EXPECT_EQ(capture.Errors(), c.errors);
    }
}

TEST_F(LanguageManagerTest, FormatArgumentsUseTheirDefaultText) {
    WriteKeywords("en", "all {0}|{1}|{2}|{3}|{4}|{5}\n");
    LanguageManager::LoadKeyword(LanguageType::English);
    // The float 0.1f must appear as 0.1, not with the extra digits it would show when widened to
    // double, and true is written with a capital T.
    EXPECT_EQ(LanguageManager::TranslateFormat("all", 3, -7LL, 0.1f, 2.5, true, std::string("s")), "3|-7|0.1|2.5|True|s");
}

TEST_F(LanguageManagerTest, ReloadEmptiesTheCurrentTableButOnlyAddsToTheFallback) {
    WriteKeywords("en", "old Old\ngreet Hello\n");
    WriteKeywords("jp", "jponly ジェイ\n");
    LanguageManager::LoadKeyword(LanguageType::Japanese);
    EXPECT_TRUE(LanguageManager::KeywordDict().ContainsKey("jponly"));

    WriteKeywords("en", "greet Hi\nnew New\n");
    // English is now both the current language and the fallback, so the same file goes into both
    // tables and the difference below comes from how each is filled.
    LanguageManager::LoadKeyword(LanguageType::English);
    const auto& current = LanguageManager::KeywordDict();
    const auto& fallback = LanguageManager::KeywordDictFallback();
    EXPECT_FALSE(current.ContainsKey("jponly"));
    // The current table was emptied before filling, so neither the Japanese key nor a key dropped
    // from the file remains.
    EXPECT_FALSE(current.ContainsKey("old"));
    EXPECT_EQ(current["greet"], "Hi");
    // The fallback is not emptied, so a key that has left the file still has its text. Changed
    // English text therefore shows in the current table but not in the fallback.
    EXPECT_EQ(fallback["old"], "Old");
    EXPECT_EQ(fallback["greet"], "Hello");  // the first entry of a key stays
    EXPECT_EQ(fallback["new"], "New");
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type"), 20);
}

TEST_F(LanguageManagerTest, MissingKeywordResourceFailsBeforeTheTablesChange) {
    WriteKeywords("en", "greet Hello\n");
    LanguageManager::LoadKeyword(LanguageType::English);

    // There is no zh_tw file yet. The choice is stored before the resource is read, so after the
    // failure the preference says 10 while the English table is still in use.
    EXPECT_THROW(LanguageManager::LoadKeyword(LanguageType::TradChinese), KeywordResourceMissing);
    EXPECT_EQ(LanguageManager::KeywordDict()["greet"], "Hello");
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type"), 10);  // the choice was stored first

    // Starts again from empty tables, this time with the chosen language present and only the
    // English fallback missing.
    LanguageManager::Unload();
    fs::remove(Content() / "Languages/Keyword/en");
    WriteKeywords("zh_tw", "greet 你好\n");
    EXPECT_THROW(LanguageManager::LoadKeyword(LanguageType::TradChinese), KeywordResourceMissing);
    EXPECT_FALSE(LanguageManager::IsLoaded());
    // Still empty although zh_tw could be read: both resources must be found before either table
    // is filled.
    EXPECT_EQ(LanguageManager::KeywordDict().Count(), 0u);
}

TEST_F(LanguageManagerTest, LookupWithoutTablesGivesUnknownAndTriesAgainNextTime) {
    {
        ScopedLogCapture capture;
        // Unlike a direct LoadKeyword, which throws, a lookup logs the failed load and carries on
        // with empty tables.
        EXPECT_EQ(LanguageManager::Translate("greet"), "<UNKNOWN>");
        EXPECT_FALSE(LanguageManager::IsLoaded());
        const auto errors = capture.Errors();
        // The failed load is logged first, then the miss. ASSERT is needed because the next lines
        // index the vector.
        ASSERT_EQ(errors.size(), 2u) << ErrorsJoined(capture);
        EXPECT_THAT(errors[0], ::testing::HasSubstr("Languages/Keyword/en"));
        EXPECT_EQ(errors[1], "Cannot find value of keygreet in langEnglish");
    }
    // A failed load is not remembered, so once the file exists the next lookup loads it without
    // any call to LoadKeyword.
    WriteKeywords("en", "greet Hello\n");
    EXPECT_EQ(LanguageManager::Translate("greet"), "Hello");
    EXPECT_TRUE(LanguageManager::IsLoaded());
}

TEST_F(LanguageManagerTest, ImagesLoadForTheCurrentLanguageOrLogTheirAbsence) {
    WriteKeywords("en", "x y\n");
    WriteKeywords("zh_cn", "x y\n");
    // Only banner has a Simplified Chinese picture; poster has none for any language.
    WriteContent("Languages/Images/banner/zh_cn.png", "IMG");
    LanguageManager::LoadKeyword(LanguageType::SimChinese);

    ScopedLogCapture capture;
    auto found = LanguageManager::GetImageInRes("banner");
    auto missing = LanguageManager::GetImageInRes("poster");
    auto operation = LanguageManager::GetImageOperationInRes("banner");
    EXPECT_FALSE(found.IsDone());  // completes in a later frame
    // The two frames let the pending loads finish; until then the results must not be read.
    app_->StepFrame(0.016);
    app_->StepFrame(0.016);
    ASSERT_TRUE(found.IsCompleted());
    ASSERT_TRUE(missing.IsCompleted());
    ASSERT_TRUE(found.Result());
    EXPECT_EQ(found.Result()->Name(), "Languages/Images/banner/zh_cn");
    // A missing picture completes normally with null instead of failing the task, so a caller has
    // to check the result.
    EXPECT_EQ(missing.Result(), nullptr);
    EXPECT_TRUE(operation->IsDone());
    // The task and the raw operation are two ways to the same load and end with the same texture.
    EXPECT_EQ(operation->Asset(), found.Result());
    EXPECT_THAT(capture.Errors(), ElementsAre("Cannot find image of keyposter in langSimChinese"));
}

}  // namespace
