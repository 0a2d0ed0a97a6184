// What a finished play earns, and how it reaches the currencies.

#include <gtest/gtest.h>

#include <vector>

#include "ProgressionFixture.h"
#include "profile/ResultRewards.h"

namespace TOVAMI::Global {
namespace {

using Level = Gameplay::ScoreRecord::ResultLevel;
using Card = ResultRewards::Card;
using Type = ResultRewards::Type;
using GNS = GlobalNumericalSystem;

// Prism base 10 + d and first-play 100 + d for difficulties 0 … 13; Exp 10 × (level + 1) per play
// and 5 × level for a first play; mirror levels every 100 Exp, level i granting 10 × i Fluidium.
Data::NumericalConfigsObject Configs() {
    Data::NumericalConfigsObject configs;
    auto& rewards = configs.resultRewardConfig;
    for (int d = 0; d <= 13; ++d) rewards.prismRewardsList.push_back({100 + d, 10 + d});
    rewards.prismRewardsRate = {0, 0.5f, 0.8f, 1, 1.2f, 1.5f, 1.8f, 2};
    for (int level = 0; level < 8; ++level) rewards.expRewardsList.push_back({5 * level, 10 * (level + 1)});
    for (int i = 0; i < 10; ++i) configs.mirrorLevelConfig.push_back({100 * i, 10 * i});
    return configs;
}

TEST(ResultRewards, FirstPlaysEarnTheExtraPartsOnTheirDifficultyAndLevel) {
    // Difficulty 12.7 counts as 12; S is level 4: floor(1.2 × 22) = 26 Prism, 50 Exp.
    const ResultRewards first = ResultRewards::Compute(Configs(), 12.7f, Level::S, true, 0);
    EXPECT_EQ(first.Prism, 26 + 112);
    EXPECT_EQ(first.Exp, 50 + 20);
    const ResultRewards again = ResultRewards::Compute(Configs(), 12.7f, Level::S, false, 0);
    EXPECT_EQ(again.Prism, 26);
    EXPECT_EQ(again.Exp, 50);

    struct Case {
        float difficulty;
        Level level;
        std::int32_t prism;
    };
    for (const Case& c : {Case{-3, Level::Tv, 20}, Case{0.99f, Level::C, 5}, Case{13, Level::False, 0},
                          Case{7, Level::Ex, 25}})  // floor(1.5 × 17) = 25
        EXPECT_EQ(ResultRewards::Compute(Configs(), c.difficulty, c.level, false, 0).Prism, c.prism)
            << c.difficulty;

    // The content must cover every difficulty it rates.
    EXPECT_THROW(ResultRewards::Compute(Configs(), 14, Level::S, false, 0), std::out_of_range);
}

TEST(ResultRewards, EveryMirrorLevelGainedGrantsItsFluidiumAndTheFirstIsShown) {
    // 490 Exp (level 4) + 80 + 35 (Tv, first play) = 605: levels 5 and 6.
    const ResultRewards crossing = ResultRewards::Compute(Configs(), 1, Level::Tv, true, 490);
    EXPECT_EQ(crossing.Exp, 115);
    EXPECT_EQ(crossing.MirrorLevelBefore, 4);
    EXPECT_EQ(crossing.MirrorLevelAfter, 6);
    EXPECT_EQ(crossing.FluidiumByLevel, (std::vector<std::int32_t>{60, 50}));
    EXPECT_EQ(crossing.ShownFluidium(), 50);
    EXPECT_EQ(crossing.Cards(),
              (std::vector<Card>{{Type::Exp, 115}, {Type::Prism, 22 + 101}, {Type::Fluidium, 50}}));

    const ResultRewards staying = ResultRewards::Compute(Configs(), 1, Level::False, false, 450);
    EXPECT_TRUE(staying.FluidiumByLevel.empty());
    EXPECT_EQ(staying.ShownFluidium(), 0);
    EXPECT_EQ(staying.Cards(), (std::vector<Card>{{Type::Exp, 10}}));  // no Prism for False

    // Zero amounts make no tile; the heading needs Prism or Exp.
    ResultRewards onlyFluidium;
    onlyFluidium.FluidiumByLevel = {25};
    EXPECT_FALSE(onlyFluidium.ShowsTitle());
    EXPECT_EQ(onlyFluidium.Cards(), (std::vector<Card>{{Type::Fluidium, 25}}));
    EXPECT_TRUE(crossing.ShowsTitle());
}

class ResultRewardsGrant : public Testing::ProgressionTest {};

TEST_F(ResultRewardsGrant, TheCurrenciesGrowAndAreSaved) {
    SetCurrencies(49990, 7, 90);
    ResultRewards rewards;
    rewards.Prism = 30;
    rewards.Exp = 170;
    rewards.FluidiumByLevel = {30, 20};
    rewards.Grant();
    const std::vector<std::int32_t> expected = {GNS::PrismLimit, 57, 260};
    EXPECT_EQ((std::vector<std::int32_t>{GNS::CurrentPrism(), GNS::CurrentFluidium(), GNS::CurrentExp()}),
              expected);
    Restart();
    EXPECT_EQ((std::vector<std::int32_t>{GNS::CurrentPrism(), GNS::CurrentFluidium(), GNS::CurrentExp()}),
              expected);
}

TEST_F(ResultRewardsGrant, APlayIsRewardedFromTheConfigurationAssetAndTheCurrentExp) {
    GNS::SetCurrentExp(95);
    Data::LevelData level;
    level.levelDifficulty = {0.5f, 3, 7};
    level.UsingLevelHarder = Data::LevelHarder::Easy;
    const ResultRewards rewards = ResultRewards::ForPlay(level, *Testing::Record(10, 0, 0, 0), true);
    // The fixture's tables: difficulty 0 gives 5 per play and 20 for the first, Exp 10 per play.
    EXPECT_EQ(rewards.Prism, 2 * 5 + 20);
    EXPECT_EQ(rewards.Exp, 10);
    EXPECT_EQ(rewards.FluidiumByLevel, (std::vector<std::int32_t>{20}));
    level.UsingLevelHarder = Data::LevelHarder::Rhythm;  // rated 7: beyond the table
    EXPECT_THROW(ResultRewards::ForPlay(level, *Testing::Record(10, 0, 0, 0), true), std::out_of_range);
}

}  // namespace
}  // namespace TOVAMI::Global
