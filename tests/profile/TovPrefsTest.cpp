/*
 * Tests the player profile: a record of five typed maps and a save stamp, kept as encrypted text
 * under one key of the engine's key-value store. The first group turns records into JSON and back
 * without any store. The fixture tests then drive the live profile through getters, setters,
 * import and replacement, and compare it with what prefs.json holds. The damage test plants
 * prepared store files and checks whether a start loads them, falls back to the backup, begins a
 * new profile or refuses. Profile and store are process-wide state, so each fixture test opens
 * both on its own folder and drops the profile before closing the store.
 */
#include "profile/TovPrefs.h"

#include "chart/StringEncryptor.h"
#include "engine/DataFolder.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TOVAMI::Global;
using TOVAMI::Engine::KeyValueStore;
using TOVAMI::Engine::PlayerPrefs;
using TOVAMI::Engine::ScopedLogCapture;
using TOVAMI::Utils::Tools::StringEncryptor;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// An owned string, because the tests join it with suffixes such as ".replaced-" to find kept
// copies.
const std::string kRecordKey(TovPrefs::PrefsKey);

// Binary mode keeps the bytes as they are, so cipher text can be compared exactly. A file that
// cannot be opened reads as an empty string, so a failed comparison may also mean a missing file.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own engine store in a fresh folder and a profile that is not loaded yet.
class TovPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep tests that run in parallel processes out of each
        // other's folders. A leftover folder of the same name is removed first, as an old
        // prefs.json in it would be loaded as a profile.
        folder_ = fs::temp_directory_path() / ("tovami-prefs-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The override stays in place for the whole test: the damage test closes the store and
        // lets the profile find this folder by itself.
        TOVAMI::Engine::DataFolder::SetOverride(folder_);
        PlayerPrefs::Open(folder_);
        TovPrefs::Reset();
    }
    void TearDown() override {
        // The reverse of the set-up: the profile goes before the store it saves to, and the folder
        // is removed once nothing has it open.
        TovPrefs::Reset();
        PlayerPrefs::Close();
        TOVAMI::Engine::DataFolder::ClearOverride();
        fs::remove_all(folder_);
    }

    static KeyValueStore& Engine() { return PlayerPrefs::Store(); }

    // The record as the store file on disk holds it now.
    TovPrefsData RecordOnDisk() const {
        // A second store opened on the same file sees only what was really flushed. Asking the
        // live store would also pass for a value that is still only in memory.
        const KeyValueStore onDisk(folder_ / "prefs.json");
        return TovPrefs::DecodeRecord(onDisk.GetString(kRecordKey));
    }

    // Starts the profile as a later run would: from what the store holds.
    void Restart() {
        // Dropping the loaded record is what makes the next getter decode it again; reopening the
        // store alone would leave the old maps in use.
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
    // Floats are expected in the shortest decimal form that gives the same float back, so 0.1f is
    // "0.1" and not the digits of its double value. A whole number keeps its ".0".
    data.FloatDict.Set("tenth", 0.1f);
    data.FloatDict.Set("small", 1e-07f);
    data.FloatDict.Set("neg", -2.5f);
    // JSON has no number for NaN, so it is written as a quoted string inside FloatDict.
    data.FloatDict.Set("nan", std::numeric_limits<float>::quiet_NaN());
    data.StringDict.Set("quote\"key", "line\nbreak \\ 中文");
    // JsonDict holds JSON as plain text, so it is escaped once more inside the record: the line
    // break after the brace becomes a backslash and an n in the expected output.
    data.JsonDict.Set("Global_Settings", "{\n  \"A\": 1\n}");
    EXPECT_EQ(data.ToJson(),
              R"({"LastSaveTimestamp":1718000000123,"IntDict":{"b":3,"a":-1},)"
              R"("BoolDict":{"Offset_Wizard_Inited":true,"off":false},)"
              R"("FloatDict":{"one":1.0,"tenth":0.1,"small":1e-07,"neg":-2.5,"nan":"NaN"},)"
              R"("StringDict":{"quote\"key":"line\nbreak \\ 中文"},)"
              R"("JsonDict":{"Global_Settings":"{\n  \"A\": 1\n}"}})");
    // Empty maps are still written, so a record has the same six members in the same order
    // whatever it holds.
    EXPECT_EQ(TovPrefsData(5).ToJson(),
              R"({"LastSaveTimestamp":5,"IntDict":{},"BoolDict":{},"FloatDict":{},"StringDict":{},"JsonDict":{}})");
}

TEST(TovPrefsDataForm, ReadsWhatItWritesExactly) {
    TovPrefsData data(1718000000123);
    // Values at the edges of the float format: the smallest denormal, negative zero, the largest
    // finite value, 2^24 and an infinity, which like NaN has no JSON number.
    const float floats[] = {0.1f, 7.038531e-26f, std::numeric_limits<float>::denorm_min(), -0.0f,
                            std::numeric_limits<float>::max(), 16777216.0f, -std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < std::size(floats); ++i) data.FloatDict.Set("f" + std::to_string(i), floats[i]);
    data.IntDict.Set("min", std::numeric_limits<std::int32_t>::min());
    data.IntDict.Set("max", std::numeric_limits<std::int32_t>::max());
    // An empty key with an empty value is a valid entry and must not be dropped.
    data.StringDict.Set("", "");
    // JSON requires the first two characters to be escaped, being below 0x20, while 0x7f may stand
    // as it is.
    data.StringDict.Set("ctrl", std::string("\x01\x1f\x7f", 3));
    data.JsonDict.Set("list", "[\n  \"a\"\n]");
    const TovPrefsData read = TovPrefsData::FromJson(data.ToJson());
    EXPECT_EQ(read.ToJson(), data.ToJson());
    // Compared by bits, because == treats -0.0f and 0.0f as equal and would miss a lost sign.
    for (std::size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*read.FloatDict.Find("f" + std::to_string(i))),
                  std::bit_cast<std::uint32_t>(floats[i]))
            << i;
}

TEST(TovPrefsDataForm, ReaderAcceptsAnyOrderMissingMembersAndNumberForms) {
    // Taken before parsing, so that a stamp filled in while loading cannot be smaller.
    const std::int64_t before = TovPrefsData::CurrentTimestamp();
    // Leniency the reader has to keep: an unknown member is ignored, a null map counts as empty
    // and a null entry is skipped. An integer may be written with a point or exponent as long as
    // its value is whole, so -2.0E1 reads as -20.
    const TovPrefsData data = TovPrefsData::FromJson(
        "\xEF\xBB\xBF"  // byte-order mark
        R"({"FloatDict":{"int":3,"exp":1E-7,"big":1.5e3},"Unknown":[1,2],)"
        R"("IntDict":{"plain":5,"point":5.0,"exp":5e0,"neg":-2.0E1,"skipped":null},)"
        R"("StringDict":null})");
    EXPECT_GE(data.LastSaveTimestamp, before);  // missing: the time of loading
    // Copied into a vector so that one comparison checks the values, the order of reading and that
    // "skipped" left no entry.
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
    // The number cases sit just past what is allowed. 2147483648 is one above the largest 32-bit
    // integer and -2147483649 one below the smallest; 1.5 is not whole; 1e30 is whole but does not
    // fit 64 bits. A value of another type is refused and not converted, so 1 is no bool and "1"
    // is no integer.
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
    // The stamp is not Unix time: it runs 8 * 3600 * 1000 = 28800000 ms ahead of the system
    // clock's UTC count. The five seconds of tolerance cover the time between the two clock
    // readings.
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
    // The default comes back as given and is not stored, which the HasKey loop below confirms for
    // each of the keys.
    EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>("list", {"x"}), std::vector<std::string>{"x"});
    for (const char* key : {"Lang_Type", "PublicBeta_PlayedTutorial", "f", "ChapterSelect_Last", "list"})
        EXPECT_FALSE(TovPrefs::HasKey(key)) << key;
    // No test code called InitPrefs: the first access loaded the profile.
    EXPECT_TRUE(TovPrefs::IsInited());
    EXPECT_FALSE(Engine().HasKey(kRecordKey));
    // Loading an empty profile must not even create the file; the first setter does that.
    EXPECT_FALSE(fs::exists(folder_ / "prefs.json"));

    TovPrefs::SetInt("Lang_Type", 2);
    EXPECT_EQ(*RecordOnDisk().IntDict.Find("Lang_Type"), 2);  // on disk at once
}

TEST_F(TovPrefsTest, MapsAreSeparateNameSpaces) {
    TovPrefs::SetInt("k", 5);
    // The key exists only as an int so far, so a read of another type gives its default and no
    // converted 5. HasKey looks across the maps and still finds it.
    EXPECT_EQ(TovPrefs::GetFloat("k", 2.5f), 2.5f);
    EXPECT_EQ(TovPrefs::GetString("k", "d"), "d");
    EXPECT_TRUE(TovPrefs::HasKey("k"));
    TovPrefs::SetString("k", "text");
    TovPrefs::SetBool("k", true);
    TovPrefs::SetFloat("k", 0.25f);
    TovPrefs::SetClass<std::vector<std::string>>("k", {"a"});
    // Four setters of other types have used the same key since, and the int is untouched.
    EXPECT_EQ(TovPrefs::GetInt("k"), 5);

    Restart();
    EXPECT_EQ(TovPrefs::GetInt("k"), 5);
    EXPECT_EQ(TovPrefs::GetString("k"), "text");
    EXPECT_TRUE(TovPrefs::GetBool("k"));
    EXPECT_EQ(TovPrefs::GetFloat("k"), 0.25f);
    EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>("k", {}), std::vector<std::string>{"a"});
}

TEST_F(TovPrefsTest, EverySetterStoresTheWholeEncryptedRecordStamped) {
    // An artificially old stamp shows that the setter renews it, without waiting for the clock to
    // move on.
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
    // These go directly into the engine store, one plain entry per key, outside the record.
    Engine().SetInt("LevelSelect_LastHarder", 4);
    Engine().SetInt("flag1", 1);
    Engine().SetInt("flag2", 2);
    Engine().SetFloat("speed", 1.25f);
    Engine().SetString("ChapterSelect_Last", "Chapter3");
    Engine().SetString("UnlockedList_Level", R"(["L1_0","L2_3"])");
    Engine().SetString("not a list", R"({"a":1})");

    // Each check runs twice: the first read takes the value from the engine entry and moves it,
    // the second must get the same result from the record.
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
        // True before any read, so HasKey also has to see entries that have not been moved yet.
        EXPECT_TRUE(TovPrefs::HasKey(c.key));
        c.readAndCheck();
        EXPECT_FALSE(Engine().HasKey(c.key));  // moved, not copied
        c.readAndCheck();                       // now from the record
        EXPECT_TRUE(TovPrefs::HasKey(c.key));
    }
    const TovPrefsData onDisk = RecordOnDisk();
    EXPECT_EQ(*onDisk.IntDict.Find("LevelSelect_LastHarder"), 4);
    // The engine's 2 was stored as the converted false, not as the default true that the read
    // passed in.
    EXPECT_EQ(*onDisk.BoolDict.Find("flag2"), false);
    // The list was compact in the engine store; moving it writes it again in the indented form
    // SetClass uses.
    EXPECT_EQ(*onDisk.JsonDict.Find("UnlockedList_Level"), "[\n  \"L1_0\",\n  \"L2_3\"\n]");

    // A value that does not fit stays where it was.
    EXPECT_ANY_THROW(TovPrefs::GetClass<std::vector<std::string>>("not a list", {}));
    EXPECT_TRUE(Engine().HasKey("not a list"));
    // The record's own entry is never taken for an old value.
    EXPECT_EQ(TovPrefs::GetString(kRecordKey, "d"), "d");
    EXPECT_TRUE(Engine().HasKey(kRecordKey));
}

// --- damage -------------------------------------------------------------------------------------

// The cipher of another build: same form, another key and IV.
constexpr std::string_view kOtherKey = "AnotherBuildKey!", kOtherIv = "AnotherBuildIv!!";

// Builds a record in the stored form, byte-order mark, AES-128-CBC, then Base64, but with the
// other key and IV. OpenSSL reads 16 bytes from each of the two pointers without a length, so both
// constants must stay 16 characters long.
std::string EncryptWithOtherKey(const std::string& plain) {
    const std::string bytes = "\xEF\xBB\xBF" + plain;
    // CBC padding adds 1 to 16 bytes, so 32 spare bytes are enough.
    std::string out(bytes.size() + 32, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kOtherKey.data()),
                       reinterpret_cast<const unsigned char*>(kOtherIv.data()));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The padded last block goes right behind what the update wrote. For 40 bytes of input the
    // update writes 32 and this call 16, so the result is cut to 48.
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(written + last));
    return StringEncryptor::Base64Encode(out);
}

// A record whose IntDict "marker" tells which one was loaded.
std::string RecordJson(int marker) {
    // The marker also goes into the stamp, so records with different markers differ in both
    // places.
    TovPrefsData data(1718000000000 + marker);
    data.IntDict.Set("marker", marker);
    return data.ToJson();
}

// One Base64 character changed in the middle: two blocks decrypt to garbage.
std::string Flipped(std::string text) {
    // The replacement differs from the old character and is itself a Base64 character, so the text
    // keeps its length and still decodes as Base64; the damage shows only after decryption. The
    // text must not be empty.
    char& c = text[text.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    return text;
}

// Uses the store's own formatter, so the planted files have the form a real save gives them.
std::string StoreFile(std::initializer_list<std::pair<std::string_view, std::string>> strings) {
    KeyValueStore::Entries entries;
    for (const auto& [key, value] : strings) entries.emplace(std::string(key), value);
    return KeyValueStore::FormatFile(entries);
}

// Every file of a folder with its contents ("<dir>" for folders).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Comparing two such maps shows added, removed and changed files alike. Subfolders are not
    // entered, so a change inside one would go unnoticed.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_directory() ? "<dir>" : ReadText(entry.path());
    return files;
}

std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    // Directory order is unspecified. Sorting by name lets the damage test compare kept files with
    // its expected list by index.
    std::sort(found.begin(), found.end());
    return found;
}

// damage → what the next start does → what is on disk.
TEST_F(TovPrefsTest, DamageNeverLosesTheProfileNorStartsOverWhatMustBeKept) {
    // The check is derived from key and IV and stored beside the record. It tells a record that is
    // damaged from one that another key encrypted: the first may be replaced after a copy is kept,
    // the second must stop the start.
    const std::string check = TovPrefs::KeyCheck(StringEncryptor::Key(), StringEncryptor::Iv());
    const std::string otherCheck = TovPrefs::KeyCheck(kOtherKey, kOtherIv);
    // Marker 1 stands for the main file's record and marker 2 for the backup's, so the loaded
    // marker tells which was used.
    const std::string current = StringEncryptor::Encrypt(RecordJson(1)), older = StringEncryptor::Encrypt(RecordJson(2));
    const std::string flipped = Flipped(current);
    const std::string wrongType = StringEncryptor::Encrypt(R"({"IntDict":{"marker":"one"}})");
    const std::string notJson = StringEncryptor::Encrypt("not json");
    const std::string key(TovPrefs::PrefsKey), checkKey(TovPrefs::KeyCheckKey);

    enum class Next { LoadsIt, UsesTheBackup, StartsANewProfile, Stops };
    struct File {
        const char* name;
        std::string text;  // "<dir>": a folder in the file's place
    };
    // The outcomes follow a few rules. A record that decodes is loaded whatever its check says.
    // One that does not is kept as a copy, then the backup is tried, then a new profile begins; a
    // missing check counts as damage, not as another key. Another key's check, or a file that
    // cannot be read at all, stops the start, since a good profile may still be there.
    const struct {
        const char* damage;
        std::vector<File> files;
        Next next;
        std::vector<std::string> keptRecords;  // texts kept as xlrxjkiworzg.corrupt-*
        bool storeFileKept;                    // a prefs.json.corrupt-* copy
        const char* says;                      // part of the warning, or of the reason to stop
    } cases[] = {
        {"a bit flipped in the record; the backup is good",
         {{"prefs.json", StoreFile({{key, flipped}, {checkKey, check}})},
          {"prefs.json.bak", StoreFile({{key, older}, {checkKey, check}})}},
         Next::UsesTheBackup, {flipped}, false, "The backup's profile, saved"},
        {"a member of the wrong type; no backup",
         {{"prefs.json", StoreFile({{key, wrongType}, {checkKey, check}})}},
         Next::StartsANewProfile, {wrongType}, false, "IntDict[\"marker\"] is not a number"},
        {"the record and the backup's record both undecodable",
         {{"prefs.json", StoreFile({{key, flipped}, {checkKey, check}})},
          {"prefs.json.bak", StoreFile({{key, notJson}, {checkKey, check}})}},
         Next::StartsANewProfile, {flipped, notJson}, false, "The backup's profile cannot be decoded either"},
        {"saved by a build with another key",
         {{"prefs.json", StoreFile({{key, EncryptWithOtherKey(RecordJson(1))}, {checkKey, otherCheck}})},
          {"prefs.json.bak", StoreFile({{key, EncryptWithOtherKey(RecordJson(2))}, {checkKey, otherCheck}})}},
         Next::Stops, {}, false, "saved by a build with another cipher key"},
        {"an older store without the check, its record undecodable",
         {{"prefs.json", StoreFile({{key, flipped}})}},
         Next::StartsANewProfile, {flipped}, false, "A new profile is used"},
        {"the check damaged, the record intact",
         {{"prefs.json", StoreFile({{key, current}, {checkKey, "0000000000000000"}})}},
         Next::LoadsIt, {}, false, nullptr},
        {"the store file not JSON; its backup good",
         {{"prefs.json", "{\"xlrxjkiworzg\": {\"t\":\"str"}, {"prefs.json.bak", StoreFile({{key, older}, {checkKey, check}})}},
         Next::UsesTheBackup, {}, true, "restored 2 entries"},
        {"the store file unreadable (a folder in its place)",
         {{"prefs.json", "<dir>"}, {"prefs.json.bak", StoreFile({{key, older}, {checkKey, check}})}},
         Next::Stops, {}, false, "cannot read"},
        {"the record damaged and its backup unreadable",
         {{"prefs.json", StoreFile({{key, flipped}, {checkKey, check}})}, {"prefs.json.bak", "<dir>"}},
         Next::Stops, {}, false, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const File& file : c.files) {
            if (std::string(file.text) == "<dir>") fs::create_directories(folder_ / file.name);
            else std::ofstream(folder_ / file.name, std::ios::binary) << file.text;
        }
        // Taken before the store is closed, so a write made by closing would also break the
        // "nothing may change" comparison.
        const auto before = Snapshot(folder_);
        PlayerPrefs::Close();
        // Neither store nor profile is open now, so InitPrefs has to open the planted files
        // itself, as a real start does.
        TovPrefs::Reset();

        // One capture per case, so the last warning checked below cannot come from an earlier
        // case.
        ScopedLogCapture capture;
        if (c.next == Next::Stops) {
            // Caught by hand and not with EXPECT_THROW because the message is checked too: it must
            // give the reason without revealing the cipher key.
            try {
                TovPrefs::InitPrefs();
                ADD_FAILURE() << "the start went on";
            } catch (const ProfileUnavailable& error) {
                EXPECT_THAT(error.what(), HasSubstr(c.says));
                EXPECT_THAT(error.what(), Not(HasSubstr(StringEncryptor::Key())));
            }
            EXPECT_FALSE(TovPrefs::IsInited());
            EXPECT_EQ(Snapshot(folder_), before) << "nothing may change";
            continue;
        }
        TovPrefs::InitPrefs();
        // Null when the profile has no marker, which is how a new profile is recognised.
        const std::int32_t* marker = TovPrefs::CurrentPrefs().IntDict.Find("marker");
        switch (c.next) {
            case Next::LoadsIt: EXPECT_TRUE(marker && *marker == 1); break;
            case Next::UsesTheBackup: EXPECT_TRUE(marker && *marker == 2); break;
            // Only StartsANewProfile gets here, as the Stops cases have already left the loop
            // body.
            default: EXPECT_EQ(marker, nullptr); break;
        }
        const auto kept = FilesStartingWith(folder_, key + ".corrupt-");
        // Has to be an ASSERT: the loop below uses the same index for both lists.
        ASSERT_EQ(kept.size(), c.keptRecords.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(ReadText(kept[i]), c.keptRecords[i]);
            // The copy holds the player's profile, so only its owner may read and write it.
            EXPECT_EQ(fs::status(kept[i]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            ASSERT_FALSE(capture.Warnings().empty());
            // The same last warning is searched for each kept file. When both the record and the
            // backup's record were kept, that one message must name both import commands.
            EXPECT_THAT(capture.Warnings().back(), HasSubstr("tovami --import-profile " + kept[i].string()));
        }
        EXPECT_EQ(FilesStartingWith(folder_, "prefs.json.corrupt-").size(), c.storeFileKept ? 1u : 0u);
        if (c.says) {
            ASSERT_FALSE(capture.Warnings().empty());
            EXPECT_THAT(capture.Warnings().back(), HasSubstr(c.says));
        }
        if (c.next == Next::LoadsIt) {
            EXPECT_EQ(Snapshot(folder_), before) << "a good record is only read";
            // Loading wrote nothing, so the damaged check is still on disk. This save replaces it,
            // which lets the two checks below hold for this case as well.
            TovPrefs::SetInt("later", 1);
        }
        // What the next start finds: the profile now in use, with this build's check.
        EXPECT_EQ(RecordOnDisk(), TovPrefs::CurrentPrefs());
        EXPECT_EQ(KeyValueStore(folder_ / "prefs.json").GetString(checkKey), check);
    }
}

TEST_F(TovPrefsTest, AKeptCopyOrACloudSaveFileIsImportedAndWhatItReplacesKept) {
    TovPrefs::SetInt("marker", 7);
    const std::string replaced = Engine().GetString(kRecordKey);
    const fs::path copy = folder_ / "copy";
    // The line break at the end imitates a copy saved by hand; the import has to accept it.
    std::ofstream(copy, std::ios::binary) << StringEncryptor::Encrypt(RecordJson(1)) << "\n";
    const fs::path cloud = folder_ / "cloud.bin";  // the bytes the stored text encodes
    // The second accepted form: raw cipher bytes without the Base64 layer. The import has to tell
    // the two apart by content, as the call is the same.
    std::ofstream(cloud, std::ios::binary) << StringEncryptor::Base64Decode(StringEncryptor::Encrypt(RecordJson(2)));

    const fs::path kept = TovPrefs::ImportProfile(copy);
    EXPECT_EQ(*TovPrefs::CurrentPrefs().IntDict.Find("marker"), 1);
    EXPECT_EQ(*RecordOnDisk().IntDict.Find("marker"), 1);
    EXPECT_THAT(kept.filename().string(), ::testing::StartsWith(kRecordKey + ".replaced-"));
    EXPECT_EQ(ReadText(kept), replaced);
    // The kept file is a complete record, so the replaced profile can itself be decoded and
    // imported again.
    EXPECT_EQ(*TovPrefs::DecodeRecord(ReadText(kept)).IntDict.Find("marker"), 7);

    TovPrefs::ImportProfile(cloud);
    EXPECT_EQ(*RecordOnDisk().IntDict.Find("marker"), 2);
    // The second import kept the profile that the first had brought in, and did not overwrite the
    // earlier copy.
    EXPECT_EQ(FilesStartingWith(folder_, kRecordKey + ".replaced-").size(), 2u);

    // What this build cannot read changes nothing.
    const fs::path foreign = folder_ / "foreign";
    std::ofstream(foreign, std::ios::binary) << EncryptWithOtherKey(RecordJson(3));
    // Taken after the foreign file is written, so that file does not count as a change.
    const auto before = Snapshot(folder_);
    // A record under another key and a path that does not exist must fail with the same exception
    // type, before the current record is touched.
    for (const fs::path& bad : {foreign, folder_ / "absent"}) {
        SCOPED_TRACE(bad.string());
        EXPECT_THROW(TovPrefs::ImportProfile(bad), ProfileUnavailable);
        EXPECT_EQ(Snapshot(folder_), before);
    }
}

TEST_F(TovPrefsTest, ReplacingTheRecordStampsItNowAndFlushesIt) {
    // Must be gone afterwards: replacing swaps the whole record and does not merge the maps.
    TovPrefs::SetInt("old", 1);
    TovPrefsData cloud(1500000000000);
    cloud.IntDict.Set("Lang_Type", 3);
    cloud.StringDict.Set("ChapterSelect_Last", "Chapter9");

    // The two clock readings enclose the call, so the old stamp 1500000000000 brought by the new
    // data cannot pass.
    const std::int64_t before = TovPrefsData::CurrentTimestamp();
    TovPrefs::ReplacePrefsLocal(cloud);
    const std::int64_t after = TovPrefsData::CurrentTimestamp();

    const TovPrefsData& live = TovPrefs::CurrentPrefs();
    EXPECT_GE(live.LastSaveTimestamp, before);
    EXPECT_LE(live.LastSaveTimestamp, after);
    EXPECT_FALSE(TovPrefs::HasKey("old"));
    EXPECT_EQ(TovPrefs::GetString("ChapterSelect_Last"), "Chapter9");
    EXPECT_TRUE(Engine().IsWritten());
    // Equality includes the stamp, so the record must have been stamped before it was written out.
    EXPECT_EQ(RecordOnDisk(), live);
}

}  // namespace
