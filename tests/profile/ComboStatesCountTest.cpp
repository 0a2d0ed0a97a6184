// Counting the combo states of the best results kept in a profile record.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "chart/StringEncryptor.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "common/ScoreRecord.h"
#include "profile/GameManager.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Global {
namespace {

using Gameplay::ScoreRecord;
using Utils::Tools::StringEncryptor;

// The total number of notes is the sum of the four counts, so a record made here is always
// complete and its combo state depends on the counts alone.
ScoreRecord Result(int precise, int great, int blur, int miss, bool played = true) {
    ScoreRecord record(precise + great + blur + miss);
    record.Precise = precise;
    record.Great = great;
    record.Blur = blur;
    record.Miss = miss;
    record.IsPlayed = played;
    return record;
}
// The records sit at the borders between the states. One Great among ten still makes a full combo,
// one Blur among a hundred lowers the result to all clear, and with five misses it counts for
// nothing.
ScoreRecord AllPrecise(bool played = true) { return Result(10, 0, 0, 0, played); }
ScoreRecord FullCombo() { return Result(9, 1, 0, 0); }
ScoreRecord AllClear() { return Result(99, 0, 1, 0); }
ScoreRecord Failed() { return Result(5, 0, 0, 5); }

// Builds a record the way a profile stores it: a JSON map from "identifier_difficulty" to result,
// encrypted as one text under one key.
TovPrefsData WithBest(const std::vector<std::pair<std::string, ScoreRecord>>& results) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [key, record] : results) map[key] = record.ToJson();
    TovPrefsData data;
    data.StringDict.Set(TovPrefs::BestPerformancesKey(), StringEncryptor::Encrypt(map.dump()));
    return data;
}

class ComboStatesCount : public ::testing::Test {
protected:
    void SetUp() override {
        manager = &app.GetScenes().ActiveScene().CreateNode("GameManager").AddComponent<GameManager>();
        // Counting takes its levels from the GameManager's ratings, so an entry here makes a level
        // known. One identifier holds a dot and the other an underscore, so a key cannot simply be
        // cut at its first "_".
        for (const char* id : {"Lv.A", "Ch_1"}) manager->AllLevelsDiff[id] = "2,6.5,11";
    }
    Engine::Application app;
    GameManager* manager = nullptr;
};

TEST_F(ComboStatesCount, CountsPlayedResultsOfCatalogueLevelsOnTheFourMainDifficulties) {
    // One played all-precise Easy result, one full combo on Error, one unplayed result.
    EXPECT_EQ(TovPrefs::GetComboStatesCount(WithBest({{"Lv.A_1", AllPrecise()},
                                                      {"Lv.A_16", FullCombo()},
                                                      {"Ch_1_2", AllPrecise(false)}})),
              (std::array<int, 3>{1, 0, 0}));

    // The expected 1, 2, 1 comes from the first four entries: Lv.A_2 is all precise, Lv.A_8 and
    // Ch_1_4 are full combos, and Ch_1_1 is all clear. Each result counts in one state only, and
    // the other entries add nothing.
    EXPECT_EQ(TovPrefs::GetComboStatesCount(WithBest({
                  {"Lv.A_2", AllPrecise()},
                  {"Lv.A_8", FullCombo()},  // counted as full combo only
                  {"Ch_1_4", FullCombo()},  // an identifier with "_" in it
                  {"Ch_1_1", AllClear()},
                  {"Lv.A_4", Failed()},
                  {"Lv.A_32", AllPrecise()},  // Test difficulty
                  {"Lv.AB_1", AllPrecise()},  // not a catalogue level: "Lv.A" must be followed by "_"
                  {"Other_1", AllClear()},
                  {"Lv.A_81", AllPrecise()},  // ends with "1", not "_1"
              })),
              (std::array<int, 3>{1, 2, 1}));
}

TEST_F(ComboStatesCount, NothingStoredOrUnreadableGivesZeros) {
    struct Case {
        const char* name;
        std::string stored;
        bool warns;
    };
    // All cases give zeros, but they differ in the log. Blank or empty data is an ordinary new
    // profile and stays silent, while text that fails to decrypt, parse or convert has to leave a
    // warning.
    const std::vector<Case> cases = {
        {"blank", "  \n", false},
        {"blank plain text", StringEncryptor::Encrypt(" "), false},
        {"empty map", StringEncryptor::Encrypt("{}"), false},
        {"not cipher text", "not base64 at all!", true},
        {"not JSON", StringEncryptor::Encrypt("{\"Lv.A_1\":"), true},
        {"record of the wrong kind", StringEncryptor::Encrypt(R"({"Lv.A_1":{"ex":"ten","pd":true}})"), true},
    };
    for (const Case& c : cases) {
        TovPrefsData data;
        data.StringDict.Set(TovPrefs::BestPerformancesKey(), c.stored);
        // Each case gets its own capture, so a warning of one case cannot be taken for the next
        // one's.
        Engine::ScopedLogCapture log;
        EXPECT_EQ(TovPrefs::GetComboStatesCount(data), (std::array<int, 3>{0, 0, 0})) << c.name;
        EXPECT_EQ(!log.Warnings().empty(), c.warns) << c.name;
    }
    // Here the entry is missing altogether, which has to count like an empty one.
    EXPECT_EQ(TovPrefs::GetComboStatesCount(TovPrefsData{}), (std::array<int, 3>{0, 0, 0}));
}

TEST(ComboStatesCountWithoutCatalogue, CountsNothing) {
    // There is no GameManager here and so no known level, and even a played all-precise result is
    // not counted.
    EXPECT_EQ(TovPrefs::GetComboStatesCount(WithBest({{"Lv.A_1", AllPrecise()}})), (std::array<int, 3>{0, 0, 0}));
}

TEST(ComboStatesCountKey, IsTheCipherTextOfTheBestResultsName) {
    // The entry's name is itself encrypted, so the same text must always give the same cipher
    // text, or the stored results could not be found again.
    EXPECT_EQ(TovPrefs::BestPerformancesKey(), StringEncryptor::Encrypt("Best_Performances"));
    EXPECT_EQ(StringEncryptor::Decrypt(TovPrefs::BestPerformancesKey()), "Best_Performances");
}

}  // namespace
}  // namespace TOVAMI::Global
