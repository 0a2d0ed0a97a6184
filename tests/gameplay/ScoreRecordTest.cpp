// The score record: counts, derived score and levels, ranking figures and the stored JSON form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "gameplay/ScoreManager.h"
#include "common/ScoreRecord.h"

namespace TOVAMI::Gameplay {
namespace {

using Level = ScoreRecord::ResultLevel;
using Combo = ScoreRecord::ComboState;

ScoreRecord Record(int noteCount, int precise, int great = 0, int blur = 0, int miss = 0) {
    ScoreRecord record(noteCount);
    record.Precise = precise;
    record.Great = great;
    record.Blur = blur;
    record.Miss = miss;
    return record;
}

struct ScoreCase {
    const char* name;
    int noteCount, precise, great, blur, miss;
    std::int32_t fixed;
    const char* text;
    Level level;
    Combo combo;
    const char* accuracy;
};

// Names the case in failure messages instead of its bytes.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class ScoreCases : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreCases, DeriveScoreLevelComboAndAccuracy) {
    const ScoreCase& c = GetParam();
    const ScoreRecord record = Record(c.noteCount, c.precise, c.great, c.blur, c.miss);
    EXPECT_EQ(record.ToFixedScore(), c.fixed);
    EXPECT_EQ(record.ToString(), c.text);
    EXPECT_EQ(record.ToResultLevel(), c.level) << ToString(record.ToResultLevel());
    EXPECT_EQ(record.ToComboState(), c.combo) << ToString(record.ToComboState());
    EXPECT_EQ(Managers::ScoreManager::FormatAccuracy(record.ToAccuracy()), c.accuracy);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ScoreCases,
    ::testing::Values(
        ScoreCase{"TwoGreats", 100, 98, 2, 0, 0, 1990000, "1990000", Level::Exp, Combo::FullCombo, "99.00%"},
        // A Blur breaks the combo like a Miss.
        ScoreCase{"OneBlur", 100, 99, 0, 1, 0, 1984000, "1984000", Level::Ex, Combo::AllClear, "99.00%"},
        ScoreCase{"TwentyMisses", 100, 80, 0, 0, 20, 1600000, "1600000", Level::C, Combo::Failed, "80.00%"},
        ScoreCase{"ThirdsInFloat", 3, 2, 1, 0, 0, 1833333, "1833333", Level::A, Combo::FullCombo, "83.33%"},
        ScoreCase{"AllPrecise", 50, 50, 0, 0, 0, 2000000, "2000000", Level::Tv, Combo::AllPrecise, "100.00%"},
        // Full combo is decided before the level: all Greats is a full combo at level C.
        ScoreCase{"AllGreat", 4, 0, 4, 0, 0, 1500000, "1500000", Level::C, Combo::FullCombo, "50.00%"},
        ScoreCase{"BelowC", 10, 7, 0, 0, 3, 1400000, "1400000", Level::False, Combo::Failed, "70.00%"},
        ScoreCase{"AllClearAtB", 20, 17, 0, 0, 3, 1700000, "1700000", Level::B, Combo::AllClear, "85.00%"},
        // Accuracy counts judged notes only; the score counts every note of the chart.
        ScoreCase{"HalfJudged", 10, 5, 0, 0, 0, 1000000, "1000000", Level::False, Combo::AllPrecise, "100.00%"},
        ScoreCase{"NothingJudged", 10, 0, 0, 0, 0, 0, "0000000", Level::False, Combo::AllPrecise, "0.00%"},
        // Fewer declared notes than real ones: the score passes 2,000,000.
        ScoreCase{"OverDeclared", 2, 3, 0, 0, 0, 3000000, "3000000", Level::Tv, Combo::AllPrecise, "100.00%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreRecordScore, StepsAreFloat32AndHalvesRoundToEven) {
    EXPECT_EQ(Record(3, 2, 1).ToScore(), 1833333.375f);

    // Counts whose float32 arithmetic lands exactly on a half.
    const ScoreRecord up = Record(932068, 932067, 1);
    EXPECT_EQ(up.ToScore(), 1999999.5f);
    EXPECT_EQ(up.ToFixedScore(), 2000000);
    EXPECT_EQ(up.ToResultLevel(), Level::Tv);

    const ScoreRecord down = Record(310690, 310689, 1);
    EXPECT_EQ(down.ToScore(), 1999998.5f);
    EXPECT_EQ(down.ToFixedScore(), 1999998);
    EXPECT_EQ(down.ToResultLevel(), Level::Exp);

    // A declared count of 0 gives no finite score; it must not pass for a result.
    const ScoreRecord empty = Record(0, 1);
    EXPECT_FALSE(std::isfinite(empty.ToScore()));
    EXPECT_EQ(empty.ToFixedScore(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(empty.ToResultLevel(), Level::False);
}

TEST(ScoreRecordCombo, BlurAndMissBreakAndMaxComboFollowsReads) {
    ScoreRecord record(10);
    for (HitAccuracy a : {HitAccuracy::Precise, HitAccuracy::Great, HitAccuracy::Precise}) record.AddScoreRecord(a);
    EXPECT_EQ(record.ToCombo(false), 3);
    EXPECT_EQ(record.ToCombo(true), 3);

    record.AddScoreRecord(HitAccuracy::Blur);
    EXPECT_EQ(record.ToCombo(false), 0);
    EXPECT_EQ(record.ToCombo(true), 3);

    // Combo grown and broken without a read in between: the best is only taken when read.
    for (int i = 0; i < 5; ++i) record.AddScoreRecord(HitAccuracy::Precise);
    record.AddScoreRecord(HitAccuracy::Miss);
    EXPECT_EQ(record.ToCombo(true), 3);

    EXPECT_EQ(record.Precise, 7);
    EXPECT_EQ(record.Great, 1);
    EXPECT_EQ(record.Blur, 1);
    EXPECT_EQ(record.Miss, 1);
    EXPECT_EQ(record.JudgedNoteCount(), 10);

    // A value outside the enumeration changes nothing.
    record.AddScoreRecord(static_cast<HitAccuracy>(7));
    EXPECT_EQ(record.JudgedNoteCount(), 10);
}

TEST(ScoreRecordRanking, ParametersFollowAccuracyDifficultyAndLevel) {
    // 6 Precise + 4 Great of 10: accuracy 0.8 exactly, the lowest that counts.
    const ScoreRecord atThreshold = Record(10, 6, 4);
    ASSERT_EQ(atThreshold.ToAccuracy(), 0.8f);
    EXPECT_FLOAT_EQ(atThreshold.ToRankingsParamA(10), 3.6f);
    EXPECT_EQ(Record(10, 5, 5).ToRankingsParamA(10), 0.0f);  // accuracy 0.75

    const ScoreRecord perfect = Record(10, 10);
    EXPECT_EQ(perfect.ToRankingsParamA(12.5f), 12.5f);
    EXPECT_EQ(perfect.ToRankingsParamA(0.5f), 0.0f);
    EXPECT_EQ(perfect.ToRankingsParamB(12.5f), 27.0f);
    EXPECT_EQ(perfect.ToRankingsParamB(0.9f), 0.0f);
    EXPECT_EQ(Record(100, 98, 2).ToRankingsParamB(12), 0.0f);  // Exp, not Tv
}

TEST(ScoreRecordRanking, MirrorRankTakesTheBest24AndTheBestB) {
    const std::vector<float> tens(30, 10.0f);
    const std::vector<float> b = {4, 9};
    EXPECT_EQ(ScoreRecord::CalculateMirrorRank(tens, b), 9.96f);
    EXPECT_EQ(ScoreRecord::CalculateMirrorRank({}, {}), 0.0f);

    // Unsorted, with small values after the best 24: those must be left out.
    std::vector<float> mixed(24, 5.0f);
    mixed.insert(mixed.begin() + 3, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(ScoreRecord::CalculateMirrorRank(mixed, {}), 120.0f / 25.0f);
    EXPECT_EQ(ScoreRecord::CalculateMirrorRank(std::vector<float>{25.0f}, std::vector<float>{}), 1.0f);

    // The sum runs in double: in float32 each +1 after 2^24 would vanish.
    std::vector<float> wide(23, 1.0f);
    wide.push_back(16777216.0f);
    EXPECT_EQ(ScoreRecord::CalculateMirrorRank(wide, {}), static_cast<float>(16777239.0) / 25.0f);
}

TEST(ScoreRecordTamper, ReadsAsInt32AndNoticesAnyChangedBit) {
    ObscuredInt value = 41;
    ++value;
    EXPECT_EQ(value, 42);
    value = -7;
    EXPECT_EQ(value.Get(), -7);
    const ObscuredInt copy = value;
    EXPECT_EQ(copy, -7);
    value = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(value, std::numeric_limits<std::int32_t>::min());

    // The same value is stored differently in two objects.
    const ObscuredInt a = 1000, b = 1000;
    EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);

    for (std::size_t bit = 0; bit < sizeof(ObscuredInt) * 8; ++bit) {
        ObscuredInt changed = 123456;
        auto* bytes = reinterpret_cast<unsigned char*>(&changed);
        bytes[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        try {
            (void)changed.Get();
            ADD_FAILURE() << "bit " << bit << " changed unnoticed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "tampered value");
        }
    }
}

TEST(ScoreRecordJson, WritesMembersInOrderAndReadsThemBack) {
    ScoreRecord record = Record(12, 7, 2, 1, 0);
    record.LastCombo = 3;
    record.MaxCombo = 5;
    record.IsPlayed = true;
    const auto json = record.ToJson();
    EXPECT_EQ(json.dump(), R"({"lc":3,"mc":5,"ex":7,"dv":2,"ht":1,"ak":0,"pd":true,"NoteCount":12,"JudgedNoteCount":10})");

    const ScoreRecord back = ScoreRecord::FromJson(nlohmann::ordered_json::parse(json.dump()));
    EXPECT_EQ(back.ToJson(), json);

    // JudgedNoteCount is derived, never read; missing members keep their defaults; other writers'
    // whole numbers as 5.0 are fine.
    const ScoreRecord partial =
        ScoreRecord::FromJson(nlohmann::ordered_json::parse(R"({"JudgedNoteCount":99,"NoteCount":4.0,"ex":2})"));
    EXPECT_EQ(partial.NoteCount, 4);
    EXPECT_EQ(partial.Precise, 2);
    EXPECT_EQ(partial.JudgedNoteCount(), 2);
    EXPECT_FALSE(partial.IsPlayed);
}

TEST(ScoreRecordJson, WrongKindsAndCountsPastInt32Throw) {
    for (const char* text : {R"({"lc":"3"})", R"({"pd":1})", R"({"NoteCount":1.5})", R"({"ex":null})",
                             R"({"ak":3000000000})", R"({"dv":[1]})", R"([1,2])", R"("record")",
                             R"({"ex":2147483647,"dv":5,"NoteCount":3})"}) {
        EXPECT_THROW(ScoreRecord::FromJson(nlohmann::ordered_json::parse(text)), std::runtime_error) << text;
    }
}

TEST(ScoreRecordNames, LevelsAndStatesHaveTheirNames) {
    EXPECT_EQ(ToString(Level::False), "False");
    EXPECT_EQ(ToString(Level::Exp), "Exp");
    EXPECT_EQ(ToString(Level::Tv), "Tv");
    EXPECT_EQ(ToString(Combo::Failed), "Failed");
    EXPECT_EQ(ToString(Combo::AllPrecise), "AllPrecise");
}

}  // namespace
}  // namespace TOVAMI::Gameplay
