/*
 * Checks how levels and chapters are read from content files, how the catalogue index is built
 * from them, and how a player's unlocked difficulties are kept. The unlock tests make LevelData
 * values in memory; their unlocks go through one static map that is stored encrypted in TovPrefs,
 * and resetting that map makes the next read come from the store, as in a new run. The catalogue
 * tests write JSON into a temporary content folder and open an Application on it, before chapters,
 * index and number settings are read. Much of this state is static, so set-up and tear-down have
 * to reset it and must close its users before the folder is deleted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "chart/StringEncryptor.h"
#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"
#include "profile/CatalogueIndex.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "profile/LevelData.h"
#include "profile/NumericalConfigs.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Data {
namespace {

namespace fs = std::filesystem;
using Global::TovPrefs;
using Utils::Tools::StringEncryptor;

// The random number keeps runs at the same time apart, and a leftover folder of the same name is
// emptied first. The caller has to delete the folder.
fs::path FreshFolder(const std::string& prefix) {
    const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Makes missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the content can be read as soon as this returns.
void WriteFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// Every test starts with an empty preference store in its own folder and no unlock map in memory.
class UnlockedHarderTest : public ::testing::Test {
protected:
    fs::path folder = FreshFolder("tovami-unlock-");

    void SetUp() override {
        // The store is opened on the new folder first. After that TovPrefs and the unlock map drop
        // what an earlier test left in them, since static state outlives a fixture.
        Engine::PlayerPrefs::Open(folder);
        TovPrefs::Reset();
        LevelData::ResetUnlockedHarderDict();
    }
    void TearDown() override {
        // Undoes the set-up in reverse order, so the store is closed before its folder is removed.
        LevelData::ResetUnlockedHarderDict();
        TovPrefs::Reset();
        Engine::PlayerPrefs::Close();
        fs::remove_all(folder);
    }

    // Both difficulty arguments are sets of bits, with Easy 1, Parallel 2 and Havoc 8. So 15
    // offers all four from 1 to 8, and a default of 3 unlocks Easy and Parallel.
    static LevelData Level(std::string id, std::int32_t offered, std::int32_t unlockedByDefault, bool debug = false) {
        LevelData level;
        level.identifier = std::move(id);
        level.levelHarder = static_cast<LevelHarder>(offered);
        level.levelHarderDefault = static_cast<LevelHarder>(unlockedByDefault);
        level.isDebug = debug;
        return level;
    }
    // Reads the stored text and not the map in memory, so it shows what a set has really written.
    // It needs a set before it, because there is no map to parse otherwise.
    static nlohmann::json StoredMap() {
        return nlohmann::json::parse(StringEncryptor::Decrypt(TovPrefs::GetString(LevelData::UnlockedHarderDictKey())));
    }
};

TEST_F(UnlockedHarderTest, DefaultIsReportedWithoutStoringAndASetStoresTheWholeMap) {
    const LevelData level = Level("Alpha", 15, 3);
    EXPECT_EQ(LevelData::UnlockedHarderDictKey(), StringEncryptor::Encrypt("UnlockedHarder"));
    EXPECT_EQ(level.UnlockedHarderKey(), StringEncryptor::Encrypt("Alpha"));

    EXPECT_EQ(ToInt(level.UnlockedHarder()), 3);
    // Reading a default must leave the store untouched, so the key is still missing here.
    EXPECT_FALSE(TovPrefs::HasKey(LevelData::UnlockedHarderDictKey()));

    level.SetUnlockedHarder(static_cast<LevelHarder>(7));
    EXPECT_EQ(StoredMap(), nlohmann::json({{level.UnlockedHarderKey(), 7}}));
    // The stored text is the compact JSON, encrypted.
    EXPECT_EQ(StringEncryptor::Decrypt(TovPrefs::GetString(LevelData::UnlockedHarderDictKey())),
              "{\"" + level.UnlockedHarderKey() + "\":7}");

    // A second level's set keeps the first one's entry; a new run reads both back.
    Level("Beta", 3, 1).SetUnlockedHarder(LevelHarder::Easy | LevelHarder::Parallel);
    // Drops the map from memory. Both values below can then only come from the stored text, and
    // Beta's 3 differs from its default of 1.
    LevelData::ResetUnlockedHarderDict();
    EXPECT_EQ(ToInt(level.UnlockedHarder()), 7);
    EXPECT_EQ(ToInt(Level("Beta", 3, 1).UnlockedHarder()), 3);
}

TEST_F(UnlockedHarderTest, DebugLevelReportsEverythingAndNeverStores) {
    // Both levels use the identifier "Debug" and so the same key in the map. If the debug level
    // stored anything, the normal level's entry would change.
    const LevelData normal = Level("Debug", 15, 1);
    normal.SetUnlockedHarder(LevelHarder::Easy);
    const std::string before = TovPrefs::GetString(LevelData::UnlockedHarderDictKey());

    const LevelData debug = Level("Debug", 15, 1, true);
    // The normal level has stored 1 under this key, but the debug level passes over it and reports
    // all it offers, 15. For the same reason none of its difficulties can be locked.
    EXPECT_EQ(ToInt(debug.UnlockedHarder()), 15);
    debug.SetUnlockedHarder(LevelHarder::Parallel);
    EXPECT_EQ(TovPrefs::GetString(LevelData::UnlockedHarderDictKey()), before);
    EXPECT_EQ(ToInt(normal.UnlockedHarder()), 1);
    EXPECT_FALSE(debug.HasAndLocked(LevelHarder::Havoc));
}

TEST_F(UnlockedHarderTest, HasAndLockedNeedsEveryFlagOfferedAndOneLocked) {
    // The offer is 7 and the unlocked part is 3, which leaves 4 locked. Asking for 5 is true, as 1
    // and 4 are both offered and 4 is locked. Asking for 12 is false although 4 is locked, because
    // 8 is not offered. Asking for 0 names nothing that could be locked.
    const LevelData level = Level("Gamma", 1 | 2 | 4, 1 | 2);  // offers EZ PL RY, RY locked
    const std::pair<std::int32_t, bool> cases[] = {
        {8, false},      // not offered
        {4, true},       // offered and locked
        {1, false},      // unlocked
        {1 | 4, true},   // one of them locked
        {1 | 2, false},  // all unlocked
        {4 | 8, false},  // Havoc not offered
        {0, false},
    };
    for (const auto& [harder, expected] : cases) EXPECT_EQ(level.HasAndLocked(static_cast<LevelHarder>(harder)), expected) << harder;
}

TEST_F(UnlockedHarderTest, UnreadableStoredMapIsReportedToTheCaller) {
    TovPrefs::SetString(LevelData::UnlockedHarderDictKey(), "not cipher text");
    EXPECT_ANY_THROW(Level("Delta", 3, 1).UnlockedHarder());
    // The map has to be dropped again so that the second text is read afresh. That text decrypts
    // properly but holds a list where a map is needed, so it fails at a later step than the first.
    LevelData::ResetUnlockedHarderDict();
    TovPrefs::SetString(LevelData::UnlockedHarderDictKey(), StringEncryptor::Encrypt("[1,2]"));
    EXPECT_ANY_THROW(Level("Delta", 3, 1).UnlockedHarder());
}

TEST(CatalogueIndex, DifficultyTextUsesShortestGeneralForm) {
    EXPECT_EQ(CatalogueIndex::DifficultyText({2, 6.5f, 11}), "2,6.5,11");
    EXPECT_EQ(CatalogueIndex::DifficultyText({}), "");
    // A float cannot hold 14.9 exactly, and printing all its digits would show that. Rounding to
    // seven significant digits brings back "14.9" and turns 1.23456789 into 1.234568.
    EXPECT_EQ(CatalogueIndex::DifficultyText({14.9f, 0.1f, -1}), "14.9,0.1,-1");
    EXPECT_EQ(CatalogueIndex::DifficultyText({1.23456789f}), "1.234568");  // at most 7 digits
}

// The ratings are pasted as they are into a JSON list, so they have to be numbers with commas
// between them. The three unlockLogics entries go by position, and only the second has a
// condition, which a test below reads back as NumericalCost with the value "30".
std::string LevelAsset(const std::string& id, const std::string& folder, const std::string& ratings) {
    return R"({"pathFather": ")" + folder + R"(", "levelData": {"identifier": ")" + id +
           R"(", "musicName": "Song )" + id + R"(", "levelHarder": 7, "levelHarderDefault": 1, "levelDifficulty": [)" + ratings +
           R"(], "charterName": ["a", "b", "c"], "unlockLogics": [{}, {"logics": [{"logic": 1, "target": "Prism", "value": "30"}]}, {}]}})";
}

std::string ChapterAsset(const std::string& id, const std::string& name, const std::vector<std::string>& levels) {
    nlohmann::json json = {{"identifier", id},    {"chapterName", name},  {"chapterLangKey", " " + id + " "},
                           {"chapterHasDlc", false}, {"chapterDlc", ""}, {"levelDataObjects", levels}};
    // The innermost pairs form one condition object, and the braces around it make "logics" a list
    // with that single object. The comparison 4 is read back as OverThanOrEquals in a test below.
    json["unlockLogics"] = {{"logics", {{{"logic", 0}, {"target", "Exp"}, {"comparison", 4}, {"value", "500"}}}}, {"allAnd", true}};
    return json.dump();
}

// Content with the awkward cases built in: chapters One and Two both list level B, Two also lists
// a level that has no file, and Notes.json lies beside a level without being one.
class CatalogueContent : public ::testing::Test {
protected:
    fs::path root = FreshFolder("tovami-catalogue-");
    std::unique_ptr<Engine::Application> app;

    void SetUp() override {
        WriteFile(root / "Levels/[ INFO ]/One.json", ChapterAsset("One", "First", {"Levels/One/A/LevelData", "Levels/One/B/LevelData"}));
        WriteFile(root / "Levels/[ INFO ]/Two.json", ChapterAsset("Two", "Second", {"Levels/One/B/LevelData", "Levels/Two/Gone/LevelData"}));
        WriteFile(root / "Levels/One/A/LevelData.json", LevelAsset("A", "One", "2, 6.5, 11"));
        WriteFile(root / "Levels/One/B/LevelData.json", LevelAsset("B", "One", "1, 3"));
        WriteFile(root / "Levels/One/B/Notes.json", R"({"not": "a level"})");
        Engine::EngineServices services;
        services.ContentDirectory = root;
        // The application is made after the files and is given the folder as its content
        // directory, which is how code that takes no path finds them.
        app = std::make_unique<Engine::Application>(std::move(services));
    }
    void TearDown() override {
        // The application goes first, so nothing uses the content folder while it is removed.
        app.reset();
        fs::remove_all(root);
    }
};

TEST_F(CatalogueContent, IndexMapsChaptersToNamesAndLevelsToRatings) {
    const CatalogueIndex index = CatalogueIndex::Build(root, 42);
    EXPECT_EQ(index.buildIndex, 42);
    ASSERT_EQ(index.AllChaptersName.size(), 2u);
    EXPECT_EQ(index.AllChaptersName.at("One"), "First");
    EXPECT_EQ(index.AllChaptersName.at("Two"), "Second");
    // Two levels, although B is listed by two chapters: the missing level and Notes.json add no
    // entry, and a shared level is no duplicate.
    ASSERT_EQ(index.AllLevelsDiff.size(), 2u);
    // The spaces of the asset's "2, 6.5, 11" are gone, because the text is made anew from the
    // parsed numbers.
    EXPECT_EQ(index.AllLevelsDiff.at("A"), "2,6.5,11");
    EXPECT_EQ(index.AllLevelsDiff.at("B"), "1,3");

    // The index has to survive being written as JSON and read back, since that is the form in
    // which it is stored and loaded.
    const CatalogueIndex back = CatalogueIndex::FromJson(index.ToJson());
    EXPECT_EQ(back.buildIndex, 42);
    EXPECT_EQ(back.AllLevelsDiff.at("A"), "2,6.5,11");
}

TEST_F(CatalogueContent, TheGameManagerBuildsAndLoadsTheIndex) {
    auto& manager = app->GetScenes().ActiveScene().CreateNode("GameManager").AddComponent<Global::GameManager>();
    manager.SearchInfoBeforeBuild(7);
    EXPECT_EQ(Global::GameManager::BuildIndex(), 7);
    EXPECT_EQ(manager.AllChaptersName.at("Two"), "Second");
    EXPECT_EQ(manager.AllLevelsDiff.at("A"), "2,6.5,11");

    WriteFile(root / "DataAssets/CatalogueIndex.json", CatalogueIndex::Build(root, 9).ToJson().dump());
    // Empties the ratings built above, so the "1,3" found after loading can only come from the
    // file. In the same way build number 9 differs from the earlier 7.
    manager.AllLevelsDiff = {};
    ASSERT_TRUE(CatalogueIndex::LoadInto(manager));
    EXPECT_EQ(manager.buildIndex, 9);
    EXPECT_EQ(manager.AllLevelsDiff.at("B"), "1,3");

    // A second file with the identifier B in another folder. Two files are an error, while two
    // chapters naming the same file are not.
    WriteFile(root / "Levels/Two/B/LevelData.json", LevelAsset("B", "Two", "5"));
    EXPECT_THROW(manager.SearchInfoBeforeBuild(8), DuplicateIdentifierError);
}

TEST_F(CatalogueContent, DuplicateIdentifiersStopTheIndex) {
    WriteFile(root / "Levels/Two/A/LevelData.json", LevelAsset("A", "Two", "4"));
    EXPECT_THROW(CatalogueIndex::Build(root, 1), DuplicateIdentifierError);
    // The doubled level has to go first, or the second throw could still come from it and not from
    // the chapters.
    fs::remove(root / "Levels/Two/A/LevelData.json");
    // The file is named Three but its identifier is One, so it is the identifier inside the file
    // that must be unique.
    WriteFile(root / "Levels/[ INFO ]/Three.json", ChapterAsset("One", "Again", {}));
    EXPECT_THROW(CatalogueIndex::Build(root, 1), DuplicateIdentifierError);
}

TEST_F(CatalogueContent, ChaptersShareTheirLevelObjects) {
    const auto one = ChapterDataObject::Load("One");
    const auto two = ChapterDataObject::Load("Two");  // lists a missing level, which is dropped
    ASSERT_TRUE(one && two);
    const ChapterData first = one->CurrentData();
    const ChapterData second = two->CurrentData();
    ASSERT_EQ(first.levelData.size(), 2u);
    ASSERT_EQ(second.levelData.size(), 1u);
    // Compares pointers, not contents: both chapters have to hold the very same object. That is
    // why the difficulty chosen through one chapter shows up in the other below.
    EXPECT_EQ(first.levelData[1], second.levelData[0]);  // the same "B"
    first.levelData[1]->UsingLevelHarder = LevelHarder::Havoc;
    EXPECT_EQ(second.levelData[0]->UsingLevelHarder, LevelHarder::Havoc);

    EXPECT_EQ(first.ChapterName(), "First");
    EXPECT_EQ(first.identifier, "One");
    EXPECT_EQ(first.levelData[0]->PathFather, "One");
    EXPECT_EQ(first.levelData[0]->PathBase(), "Levels/One/A");
    EXPECT_EQ(first.levelData[0]->levelDifficulty, (std::vector<float>{2, 6.5f, 11}));
    ASSERT_EQ(first.levelData[0]->unlockLogics.size(), 3u);
    ASSERT_EQ(first.levelData[0]->unlockLogics[1].logics.size(), 1u);
    EXPECT_EQ(first.levelData[0]->unlockLogics[1].logics[0].logic, LogicType::NumericalCost);
    EXPECT_EQ(first.levelData[0]->unlockLogics[1].logics[0].value, "30");
    ASSERT_EQ(first.unlockLogics.logics.size(), 1u);
    EXPECT_EQ(first.unlockLogics.logics[0].comparison, ComparisonType::OverThanOrEquals);

    // A chapter can also be put together in code from levels already loaded. It has no identifier
    // and shows the name it was given.
    const ChapterData all("All Songs", "allsongs", {first.levelData[0], second.levelData[0]});
    EXPECT_EQ(all.ChapterName(), "All Songs");
    EXPECT_TRUE(all.identifier.empty());
    EXPECT_EQ(all.levelData.size(), 2u);
}

TEST_F(CatalogueContent, NumericalConfigsAreReadAtEveryAccess) {
    // Rewrites the whole settings file and changes only the second level's expBegin, so a
    // differing value below can only come from a new read.
    const auto write = [&](int secondLevel) {
        WriteFile(root / "DataAssets/GlobalNumericalConfigs.json",
                  R"({"mirrorLevelConfig": [{"expBegin": 0, "fluidiumRewards": 0}, {"expBegin": )" + std::to_string(secondLevel) +
                      R"(, "fluidiumRewards": 5}], "resultRewardConfig": {"prismRewardsList": [{"firstRewards": 10, "continueRewards": 2}],
                      "prismRewardsRate": [0, 0.5, 1], "expRewardsList": [{"firstRewards": 1, "continueRewards": 1}]}})");
    };
    write(100);
    const NumericalConfigsObject first = Global::GameManager::GlobalNumericalConfigs();
    ASSERT_EQ(first.mirrorLevelConfig.size(), 2u);
    EXPECT_EQ(first.mirrorLevelConfig[1].expBegin, 100);
    EXPECT_EQ(first.resultRewardConfig.prismRewardsRate, (std::vector<float>{0, 0.5f, 1}));
    write(250);
    EXPECT_EQ(Global::GameManager::GlobalNumericalConfigs().mirrorLevelConfig[1].expBegin, 250);
    // With the file gone the access has to throw, which also shows that the values read before are
    // not handed out again.
    fs::remove(root / "DataAssets/GlobalNumericalConfigs.json");
    EXPECT_THROW(Global::GameManager::GlobalNumericalConfigs(), std::runtime_error);
}

}  // namespace
}  // namespace TOVAMI::Data
