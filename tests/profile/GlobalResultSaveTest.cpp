// The best results per level and difficulty, their stored form and the mirror rank.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressionFixture.h"
#include "chart/StringEncryptor.h"
#include "profile/GlobalResultSave.h"

namespace TOVAMI::Global {
namespace {

using Data::LevelHarder;
using Testing::Record;
using Utils::Tools::StringEncryptor;

// Accuracy 1 on a Tv result: A-parameter = rating, B-parameter = (rating + 1) × 2.
std::shared_ptr<Gameplay::ScoreRecord> Perfect() { return Testing::Record(10, 0, 0, 0); }
// Accuracy 1, but only half the notes judged: A-parameter = rating, no top result level.
std::shared_ptr<Gameplay::ScoreRecord> HalfPerfect() { return Testing::Record(1, 0, 0, 0, 2); }

class GlobalResultSaveTest : public Testing::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        manager_->AllLevelsDiff["A"] = "2,6.5,11,13";
        manager_->AllLevelsDiff["Lv_1"] = "5";
    }
    // Puts `record` in as this run's best of `key`, the way the result screen does.
    static void Play(const std::string& key, std::shared_ptr<Gameplay::ScoreRecord> record) {
        GlobalResultSave::CommitPerformance(key, std::move(record));
        GlobalResultSave::PushPerformance(key);
    }
};

TEST_F(GlobalResultSaveTest, MirrorRankRatesEachKeyByItsLevelAndDifficulty) {
    EXPECT_EQ(GlobalResultSave::GetMirrorRank(), 0.0f);  // nothing stored

    struct Case {
        const char* key;
        float rank;  // of one perfect result under that key alone
    };
    const std::vector<Case> cases = {
        {"A_8", 1.64f},          // Havoc rated 13: (13 + 28) / 25
        {"A_1", 8 / 25.0f},      // Easy rated 2
        {"A_32", 35 / 25.0f},    // Test shares Rhythm's rating 11
        {"A_0", 8 / 25.0f},      // no flag: index 0
        {"A_x", 8 / 25.0f},      // not a number: Easy
        {"Lv_1_1", 17 / 25.0f},  // a level id with "_" in it
        {"A_16", 0},             // Error has no rating in the index
        {"A_3", 0},              // not a single flag
        {"Gone_8", 0},           // no longer in the catalogue
        {"A", 0},                // no difficulty part
    };
    for (const Case& c : cases) {
        GlobalResultSave::Reset();
        Play(c.key, Perfect());
        EXPECT_EQ(GlobalResultSave::GetMirrorRank(), c.rank) << c.key;
    }

    // Entries that rate 0 neither count nor stop the walk; they stay stored.
    GlobalResultSave::Reset();
    for (const char* key : {"A_3", "Gone_8", "A_8", "A"}) Play(key, Perfect());
    EXPECT_EQ(GlobalResultSave::GetMirrorRank(), 1.64f);
    EXPECT_EQ(GlobalResultSave::BestPerformances().size(), 4u);
}

TEST_F(GlobalResultSaveTest, OnlyTheBest24RatingsAndOneBonusCount) {
    for (int i = 0; i < 30; ++i) {
        const std::string id = "L" + std::to_string(i);
        manager_->AllLevelsDiff[id] = "10";
        Play(id + "_1", HalfPerfect());
    }
    EXPECT_EQ(GlobalResultSave::GetMirrorRank(), 9.6f);  // 24 × 10 / 25

    // A rating below 1 gives nothing, even for a perfect result.
    GlobalResultSave::Reset();
    manager_->AllLevelsDiff["Low"] = "0.5";
    Play("Low_1", Perfect());
    EXPECT_EQ(GlobalResultSave::GetMirrorRank(), 0.0f);

    // Accuracy 0.79 gives no A-parameter; the B-parameter looks at the result level only (a
    // declared note count below the judged notes lets the score reach the top level).
    GlobalResultSave::Reset();
    const auto sloppy = Record(58, 42, 0, 0, 50);
    ASSERT_EQ(sloppy->ToAccuracy(), 0.79f);
    ASSERT_EQ(sloppy->ToResultLevel(), Gameplay::ScoreRecord::ResultLevel::Tv);
    Play("A_8", sloppy);
    EXPECT_EQ(GlobalResultSave::GetMirrorRank(), 28 / 25.0f);
}

TEST_F(GlobalResultSaveTest, AnEqualScoreReplacesTheBestAndALowerOneKeepsIt) {
    const auto first = Record(9, 1, 0, 0);
    Play("A_8", first);
    EXPECT_EQ(GlobalResultSave::FindPerformance("A", LevelHarder::Havoc), first);

    const auto equal = Record(9, 1, 0, 0);
    Play("A_8", equal);
    EXPECT_EQ(GlobalResultSave::FindPerformance("A", LevelHarder::Havoc), equal);  // the very object

    Play("A_8", Record(8, 2, 0, 0));
    EXPECT_EQ(GlobalResultSave::FindPerformance("A", LevelHarder::Havoc), equal);

    const auto better = Record(10, 0, 0, 0);
    GlobalResultSave::CommitPerformance("A", LevelHarder::Havoc, better);
    GlobalResultSave::PushAllPerformances();
    EXPECT_EQ(GlobalResultSave::FindPerformance("A_8"), better);

    // Only what this run committed can be pushed.
    EXPECT_THROW(GlobalResultSave::PushPerformance("A", LevelHarder::Easy), std::out_of_range);
}

TEST_F(GlobalResultSaveTest, ANeverPlayedKeyFindsAnUnplayedRecordThatIsNotStored) {
    const auto none = GlobalResultSave::FindPerformance("A", LevelHarder::Rhythm);
    EXPECT_FALSE(none->IsPlayed);
    EXPECT_EQ(none->NoteCount, 1);
    EXPECT_EQ(none->JudgedNoteCount(), 0);
    EXPECT_EQ(none->ToString(), "0000000");
    EXPECT_TRUE(GlobalResultSave::BestPerformances().empty());
    EXPECT_NE(GlobalResultSave::FindPerformance("A", LevelHarder::Rhythm), none);  // a new one each time
}

TEST_F(GlobalResultSaveTest, BestResultsAreStoredEncryptedAndReadBackAtTheNextStart) {
    EXPECT_EQ(GlobalResultSave::ResultKey("X", LevelHarder::Havoc), "X_8");
    EXPECT_EQ(GlobalResultSave::SaveKey(), StringEncryptor::Encrypt("Best_Performances"));

    auto record = Record(7, 2, 1, 0);
    record->LastCombo = 3;
    record->MaxCombo = 5;
    Play("A_8", record);
    Play("Lv_1_1", Record(4, 0, 0, 0));
    GlobalResultSave::SavePerformances();
    EXPECT_EQ(
        StringEncryptor::Decrypt(TovPrefs::GetString(GlobalResultSave::SaveKey())),
        R"({"A_8":{"lc":3,"mc":5,"ex":7,"dv":2,"ht":1,"ak":0,"pd":true,"NoteCount":10,"JudgedNoteCount":10},)"
        R"("Lv_1_1":{"lc":0,"mc":0,"ex":4,"dv":0,"ht":0,"ak":0,"pd":true,"NoteCount":4,"JudgedNoteCount":4}})");

    Restart();
    EXPECT_FALSE(GlobalResultSave::IsRefreshed());
    const auto back = GlobalResultSave::FindPerformance("A_8");
    EXPECT_TRUE(GlobalResultSave::IsRefreshed());
    EXPECT_EQ(back->ToJson(), record->ToJson());
    std::vector<std::string> keys;
    for (const auto& entry : GlobalResultSave::BestPerformances()) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"A_8", "Lv_1_1"}));

    // A refresh empties this run's results.
    GlobalResultSave::CommitPerformance("A_1", Record(1, 0, 0, 0));
    GlobalResultSave::RefreshPerformances();
    EXPECT_TRUE(GlobalResultSave::LastPerformances().empty());
    EXPECT_THROW(GlobalResultSave::PushPerformance("A_1"), std::out_of_range);
}

TEST_F(GlobalResultSaveTest, UnreadableStoredResultsAreReportedAndTriedAgain) {
    for (const std::string& stored : {std::string("not base64!"), StringEncryptor::Encrypt("[1, 2]"),
                                      StringEncryptor::Encrypt(R"({"A_8": {"ex": "seven"}})")}) {
        TovPrefs::SetString(GlobalResultSave::SaveKey(), stored);
        EXPECT_ANY_THROW(GlobalResultSave::GetMirrorRank()) << stored;
        EXPECT_FALSE(GlobalResultSave::IsRefreshed());
    }
    TovPrefs::SetString(GlobalResultSave::SaveKey(), StringEncryptor::Encrypt("{}"));
    EXPECT_EQ(GlobalResultSave::GetMirrorRank(), 0.0f);
    EXPECT_TRUE(GlobalResultSave::IsRefreshed());
}

class ChapterComboStateCountTest : public Testing::ProgressionTest {
protected:
    void PrepareProfile() override {
        ProgressionTest::PrepareProfile();
        WriteContent("Levels/[ INFO ]/Ch.json", R"({"identifier": "Ch", "levelDataObjects":
            ["Levels/Ch/P/LevelData", "Levels/Ch/F/LevelData", "Levels/Ch/C/LevelData", "Levels/Ch/U/LevelData",
             "Levels/Ch/NoHavoc/LevelData"]})");
        for (const char* id : {"P", "F", "C", "U", "NoHavoc"}) {
            const int offered = std::string(id) == "NoHavoc" ? 7 : 15;
            WriteContent(std::string("Levels/Ch/") + id + "/LevelData.json",
                         std::string(R"({"pathFather": "Ch", "levelData": {"identifier": ")") + id +
                             R"(", "levelHarder": )" + std::to_string(offered) + "}}");
        }
    }
};

TEST_F(ChapterComboStateCountTest, CountsPlayedLevelsAtTheStateOrBetter) {
    using ComboState = Gameplay::ScoreRecord::ComboState;
    const auto play = [](const char* id, std::shared_ptr<Gameplay::ScoreRecord> record) {
        GlobalResultSave::CommitPerformance(id, LevelHarder::Havoc, std::move(record));
        GlobalResultSave::PushPerformance(id, LevelHarder::Havoc);
    };
    play("P", Record(10, 0, 0, 0));  // all precise
    play("F", Record(9, 1, 0, 0));   // full combo
    play("C", Record(99, 0, 1, 0));  // all clear
    auto unplayed = Record(10, 0, 0, 0);
    unplayed->IsPlayed = false;
    play("U", unplayed);
    play("NoHavoc", Record(10, 0, 0, 0));  // stored, but the level offers no Havoc

    struct Case {
        ComboState state;
        std::pair<int, int> count;
    };
    for (const Case& c : {Case{ComboState::AllPrecise, {1, 4}}, Case{ComboState::FullCombo, {2, 4}},
                          Case{ComboState::AllClear, {3, 4}}, Case{ComboState::Failed, {3, 4}}})
        EXPECT_EQ(GlobalResultSave::GetChapterComboStateCount("Ch", LevelHarder::Havoc, c.state), c.count)
            << static_cast<int>(c.state);
    EXPECT_EQ(GlobalResultSave::GetChapterComboStateCount("Ch", LevelHarder::Easy, ComboState::Failed),
              (std::pair<int, int>{0, 5}));
    EXPECT_ANY_THROW(
        GlobalResultSave::GetChapterComboStateCount("Missing", LevelHarder::Easy, ComboState::Failed));
}

}  // namespace
}  // namespace TOVAMI::Global
