#include "profile/TovPrefs.h"

#include "chart/StringEncryptor.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TOVAMI::Global;
using TOVAMI::Engine::KeyValueStore;
using TOVAMI::Engine::PlayerPrefs;
using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::Utils::Tools::StringEncryptor;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

const std::string kRecordKey(TovPrefs::PrefsKey);

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own engine store in a fresh folder and a profile that is not loaded yet.
class TovPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tovami-prefs-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        PlayerPrefs::Open(folder_);
        TovPrefs::Reset();
    }
    void TearDown() override {
        TovPrefs::Reset();
        PlayerPrefs::Close();
        fs::remove_all(folder_);
    }

    static KeyValueStore& Engine() { return PlayerPrefs::Store(); }

    // The record as the store file on disk holds it now.
    TovPrefsData RecordOnDisk() const {
        const KeyValueStore onDisk(folder_ / "prefs.json");
        return TovPrefs::DecodeRecord(onDisk.GetString(kRecordKey));
    }

    // Starts the profile as a later run would: from what the store holds.
    void Restart() {
        TovPrefs::Reset();
        PlayerPrefs::Open(folder_);
    }

    fs::path folder_;
};

// --- serialised form -----------------------------------------------------------------------------

TEST(TovPrefsDataForm, WritesCompactJsonInFixedOrderWithInsertionOrderedEntries) {
    TovPrefsData data(1718000000123);
    data.IntDict.Set("b", 2);
    data.IntDict.Set("a", -1);
    data.IntDict.Set("b", 3);  // overwriting keeps the place
    data.BoolDict.Set("Offset_Wizard_Inited", true);
    data.BoolDict.Set("off", false);
    data.FloatDict.Set("one", 1.0f);
    data.FloatDict.Set("tenth", 0.1f);
    data.FloatDict.Set("small", 1e-07f);
    data.FloatDict.Set("neg", -2.5f);
    data.FloatDict.Set("nan", std::numeric_limits<float>::quiet_NaN());
    data.StringDict.Set("quote\"key", "line\nbreak \\ 中文");
    data.JsonDict.Set("Global_Settings", "{\n  \"A\": 1\n}");
    EXPECT_EQ(data.ToJson(),
              R"({"LastSaveTimestamp":1718000000123,"IntDict":{"b":3,"a":-1},)"
              R"("BoolDict":{"Offset_Wizard_Inited":true,"off":false},)"
              R"("FloatDict":{"one":1.0,"tenth":0.1,"small":1e-07,"neg":-2.5,"nan":"NaN"},)"
              R"("StringDict":{"quote\"key":"line\nbreak \\ 中文"},)"
              R"("JsonDict":{"Global_Settings":"{\n  \"A\": 1\n}"}})");
    EXPECT_EQ(TovPrefsData(5).ToJson(),
              R"({"LastSaveTimestamp":5,"IntDict":{},"BoolDict":{},"FloatDict":{},"StringDict":{},"JsonDict":{}})");
}

TEST(TovPrefsDataForm, ReadsWhatItWritesExactly) {
    TovPrefsData data(1718000000123);
    const float floats[] = {0.1f, 7.038531e-26f, std::numeric_limits<float>::denorm_min(), -0.0f,
                            std::numeric_limits<float>::max(), 16777216.0f, -std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < std::size(floats); ++i) data.FloatDict.Set("f" + std::to_string(i), floats[i]);
    data.IntDict.Set("min", std::numeric_limits<std::int32_t>::min());
    data.IntDict.Set("max", std::numeric_limits<std::int32_t>::max());
    data.StringDict.Set("", "");
    data.StringDict.Set("ctrl", std::string("\x01\x1f\x7f", 3));
    data.JsonDict.Set("list", "[\n  \"a\"\n]");
    const TovPrefsData read = TovPrefsData::FromJson(data.ToJson());
    EXPECT_EQ(read.ToJson(), data.ToJson());
    for (std::size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*read.FloatDict.Find("f" + std::to_string(i))),
                  std::bit_cast<std::uint32_t>(floats[i]))
            << i;
}

TEST(TovPrefsDataForm, ReaderAcceptsAnyOrderMissingMembersAndNumberForms) {
    const std::int64_t before = TovPrefsData::CurrentTimestamp();
    const TovPrefsData data = TovPrefsData::FromJson(
        "\xEF\xBB\xBF"  // byte-order mark
        R"({"FloatDict":{"int":3,"exp":1E-7,"big":1.5e3},"Unknown":[1,2],)"
        R"("IntDict":{"plain":5,"point":5.0,"exp":5e0,"neg":-2.0E1,"skipped":null},)"
        R"("StringDict":null})");
    EXPECT_GE(data.LastSaveTimestamp, before);  // missing: the time of loading
    std::vector<std::pair<std::string, std::int32_t>> ints(data.IntDict.begin(), data.IntDict.end());
    EXPECT_EQ(ints, (std::vector<std::pair<std::string, std::int32_t>>{{"plain", 5}, {"point", 5}, {"exp", 5}, {"neg", -20}}));
    EXPECT_EQ(*data.FloatDict.Find("int"), 3.0f);
    EXPECT_EQ(*data.FloatDict.Find("exp"), 1e-7f);
    EXPECT_EQ(*data.FloatDict.Find("big"), 1500.0f);
    EXPECT_TRUE(data.BoolDict.Empty());
    EXPECT_TRUE(data.StringDict.Empty());
    EXPECT_TRUE(data.JsonDict.Empty());
    EXPECT_EQ(TovPrefsData::FromJson(R"({"LastSaveTimestamp":1.718e12})").LastSaveTimestamp, 1718000000000);
}

TEST(TovPrefsDataForm, TextThatIsNotARecordIsRejected) {
    const char* const cases[] = {
        "",
        "null",
        "[]",
        "\"text\"",
        "42",
        R"({"IntDict":{"a":1})",  // truncated
        R"({"IntDict":[1]})",
        R"({"IntDict":{"a":"1"}})",
        R"({"IntDict":{"a":1.5}})",
        R"({"IntDict":{"a":2147483648}})",
        R"({"IntDict":{"a":-2147483649}})",
        R"({"BoolDict":{"a":1}})",
        R"({"FloatDict":{"a":"fast"}})",
        R"({"FloatDict":{"a":true}})",
        R"({"StringDict":{"a":5}})",
        R"({"JsonDict":{"a":{}}})",
        R"({"LastSaveTimestamp":"today"})",
        R"({"LastSaveTimestamp":1.5})",
        R"({"LastSaveTimestamp":1e30})",
    };
    for (const char* text : cases) EXPECT_THROW(TovPrefsData::FromJson(text), std::runtime_error) << text;
}

TEST(TovPrefsDataForm, StampIsTheUtcPlusEightWallClockInMilliseconds) {
    using namespace std::chrono;
    const auto utcMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t stamp = TovPrefsData::CurrentTimestamp();
    EXPECT_EQ(std::to_string(stamp).size(), 13u);
    EXPECT_NEAR(static_cast<double>(stamp - utcMs), 8.0 * 3600 * 1000, 5000.0);
}

// --- the live profile ----------------------------------------------------------------------------

TEST_F(TovPrefsTest, FirstStartGivesDefaultsAndWritesNothingUntilASetter) {
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type", -1), -1);
    EXPECT_FALSE(TovPrefs::GetBool("PublicBeta_PlayedTutorial"));
    EXPECT_EQ(TovPrefs::GetFloat("f", 2.5f), 2.5f);
    EXPECT_EQ(TovPrefs::GetString("ChapterSelect_Last", "none"), "none");
    EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>("list", {"x"}), std::vector<std::string>{"x"});
    for (const char* key : {"Lang_Type", "PublicBeta_PlayedTutorial", "f", "ChapterSelect_Last", "list"})
        EXPECT_FALSE(TovPrefs::HasKey(key)) << key;
    EXPECT_TRUE(TovPrefs::IsInited());
    EXPECT_FALSE(Engine().HasKey(kRecordKey));
    EXPECT_FALSE(fs::exists(folder_ / "prefs.json"));

    TovPrefs::SetInt("Lang_Type", 2);
    EXPECT_EQ(*RecordOnDisk().IntDict.Find("Lang_Type"), 2);  // on disk at once
}

TEST_F(TovPrefsTest, MapsAreSeparateNameSpaces) {
    TovPrefs::SetInt("k", 5);
    EXPECT_EQ(TovPrefs::GetFloat("k", 2.5f), 2.5f);
    EXPECT_EQ(TovPrefs::GetString("k", "d"), "d");
    EXPECT_TRUE(TovPrefs::HasKey("k"));
    TovPrefs::SetString("k", "text");
    TovPrefs::SetBool("k", true);
    TovPrefs::SetFloat("k", 0.25f);
    TovPrefs::SetClass<std::vector<std::string>>("k", {"a"});
    EXPECT_EQ(TovPrefs::GetInt("k"), 5);

    Restart();
    EXPECT_EQ(TovPrefs::GetInt("k"), 5);
    EXPECT_EQ(TovPrefs::GetString("k"), "text");
    EXPECT_TRUE(TovPrefs::GetBool("k"));
    EXPECT_EQ(TovPrefs::GetFloat("k"), 0.25f);
    EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>("k", {}), std::vector<std::string>{"a"});
}

TEST_F(TovPrefsTest, EverySetterStoresTheWholeEncryptedRecordStamped) {
    TovPrefs::CurrentPrefs().LastSaveTimestamp = 1;
    TovPrefs::SetString("ChapterSelect_Last", "Chapter1");
    const std::string stored = Engine().GetString(kRecordKey);
    // The entry is the cipher text of the record's compact JSON.
    EXPECT_EQ(StringEncryptor::Decrypt(stored), TovPrefs::CurrentPrefs().ToJson());
    EXPECT_GT(TovPrefs::CurrentPrefs().LastSaveTimestamp, 1);
    EXPECT_EQ(RecordOnDisk(), TovPrefs::CurrentPrefs());
}

TEST_F(TovPrefsTest, ClassesAreStoredAsIndentedJson) {
    TovPrefs::SetClass<std::vector<std::string>>("UnlockedList_Chapter", {"Chapter1", "Chapter2"});
    EXPECT_EQ(*TovPrefs::CurrentPrefs().JsonDict.Find("UnlockedList_Chapter"), "[\n  \"Chapter1\",\n  \"Chapter2\"\n]");
    // JSON that does not fit the type is the caller's error.
    TovPrefs::CurrentPrefs().JsonDict.Set("bad", "{\"a\":1}");
    EXPECT_ANY_THROW(TovPrefs::GetClass<std::vector<std::string>>("bad", {}));
}

TEST_F(TovPrefsTest, OldEngineEntriesMoveIntoTheRecordOnFirstRead) {
    Engine().SetInt("LevelSelect_LastHarder", 4);
    Engine().SetInt("flag1", 1);
    Engine().SetInt("flag2", 2);
    Engine().SetFloat("speed", 1.25f);
    Engine().SetString("ChapterSelect_Last", "Chapter3");
    Engine().SetString("UnlockedList_Level", R"(["L1_0","L2_3"])");
    Engine().SetString("not a list", R"({"a":1})");

    struct Case {
        const char* key;
        std::function<void()> readAndCheck;
    };
    const Case cases[] = {
        {"LevelSelect_LastHarder", [] { EXPECT_EQ(TovPrefs::GetInt("LevelSelect_LastHarder", 1), 4); }},
        {"flag1", [] { EXPECT_TRUE(TovPrefs::GetBool("flag1", false)); }},
        {"flag2", [] { EXPECT_FALSE(TovPrefs::GetBool("flag2", true)); }},  // only 1 is true
        {"speed", [] { EXPECT_EQ(TovPrefs::GetFloat("speed", 0), 1.25f); }},
        {"ChapterSelect_Last", [] { EXPECT_EQ(TovPrefs::GetString("ChapterSelect_Last"), "Chapter3"); }},
        {"UnlockedList_Level", [] {
             EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>("UnlockedList_Level", {}),
                       (std::vector<std::string>{"L1_0", "L2_3"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(TovPrefs::HasKey(c.key));
        c.readAndCheck();
        EXPECT_FALSE(Engine().HasKey(c.key));  // moved, not copied
        c.readAndCheck();                       // now from the record
        EXPECT_TRUE(TovPrefs::HasKey(c.key));
    }
    const TovPrefsData onDisk = RecordOnDisk();
    EXPECT_EQ(*onDisk.IntDict.Find("LevelSelect_LastHarder"), 4);
    EXPECT_EQ(*onDisk.BoolDict.Find("flag2"), false);
    EXPECT_EQ(*onDisk.JsonDict.Find("UnlockedList_Level"), "[\n  \"L1_0\",\n  \"L2_3\"\n]");

    // A value that does not fit stays where it was.
    EXPECT_ANY_THROW(TovPrefs::GetClass<std::vector<std::string>>("not a list", {}));
    EXPECT_TRUE(Engine().HasKey("not a list"));
    // The record's own entry is never taken for an old value.
    EXPECT_EQ(TovPrefs::GetString(kRecordKey, "d"), "d");
    EXPECT_TRUE(Engine().HasKey(kRecordKey));
}

TEST_F(TovPrefsTest, UndecodableRecordIsKeptAsideAndReplacedByAFreshOne) {
    const std::string notJson = StringEncryptor::Encrypt("this is not json");
    const std::string notARecord = StringEncryptor::Encrypt("[1,2,3]");
    const std::string wrongTypes = StringEncryptor::Encrypt(R"({"IntDict":{"a":"x"}})");
    const std::string badPadding = StringEncryptor::Base64Encode(std::string(32, 'z'));
    const struct {
        const char* what;
        std::string stored;
    } cases[] = {
        {"not Base64", "%%% not base64 %%%"},
        {"decryption fails", badPadding},
        {"not JSON", notJson},
        {"not an object", notARecord},
        {"wrong member types", wrongTypes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        PlayerPrefs::Open(folder_).SetString(kRecordKey, c.stored);
        TovPrefs::Reset();

        ScopedLogCapture capture;
        const std::int64_t before = TovPrefsData::CurrentTimestamp();
        EXPECT_EQ(TovPrefs::GetInt("a", 9), 9);
        const TovPrefsData& fresh = TovPrefs::CurrentPrefs();
        EXPECT_TRUE(fresh.IntDict.Empty() && fresh.StringDict.Empty() && fresh.JsonDict.Empty());
        EXPECT_GE(fresh.LastSaveTimestamp, before);

        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with(kRecordKey + ".corrupt-")) kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadText(kept[0]), c.stored);
        ASSERT_EQ(capture.Warnings().size(), 1u);
        EXPECT_THAT(capture.Warnings()[0], HasSubstr(kept[0].string()));
        EXPECT_EQ(Engine().GetString(kRecordKey), c.stored);  // untouched until a setter runs

        TovPrefs::SetInt("a", 1);
        EXPECT_EQ(*RecordOnDisk().IntDict.Find("a"), 1);
    }
}

TEST_F(TovPrefsTest, ReplacingTheRecordStampsItNowAndFlushesIt) {
    TovPrefs::SetInt("old", 1);
    TovPrefsData cloud(1500000000000);
    cloud.IntDict.Set("Lang_Type", 3);
    cloud.StringDict.Set("ChapterSelect_Last", "Chapter9");

    const std::int64_t before = TovPrefsData::CurrentTimestamp();
    TovPrefs::ReplacePrefsLocal(cloud);
    const std::int64_t after = TovPrefsData::CurrentTimestamp();

    const TovPrefsData& live = TovPrefs::CurrentPrefs();
    EXPECT_GE(live.LastSaveTimestamp, before);
    EXPECT_LE(live.LastSaveTimestamp, after);
    EXPECT_FALSE(TovPrefs::HasKey("old"));
    EXPECT_EQ(TovPrefs::GetString("ChapterSelect_Last"), "Chapter9");
    EXPECT_TRUE(Engine().IsWritten());
    EXPECT_EQ(RecordOnDisk(), live);
}

}  // namespace
