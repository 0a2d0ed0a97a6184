/*
 * Works out the reward of one finished play and adds it to the currencies. ForPlay gathers the
 * inputs from global state and hands them to Compute, which works from its arguments and throws
 * when a table is too short; Grant then changes the currencies. ForPlay takes the current Exp as
 * the Exp before the play, so it has to run before Grant, or the new Exp would count twice towards
 * the mirror level.
 */
#include "profile/ResultRewards.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "profile/GameManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/LevelDataHelper.h"

namespace TOVAMI::Global {

namespace {

// Adds in 64 bits and clamps: 2147483647 + 5 stays 2147483647, where a plain 32-bit addition would
// overflow, which is undefined.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<ResultRewards::Card> ResultRewards::Cards() const {
    std::vector<Card> cards;
    for (const Card card :
         {Card{Type::Exp, Exp}, Card{Type::Prism, Prism}, Card{Type::Fluidium, ShownFluidium()}})
        if (card.amount != 0) cards.push_back(card);
    return cards;
}

ResultRewards ResultRewards::Compute(const Data::NumericalConfigsObject& configs, float difficulty,
                                     Gameplay::ScoreRecord::ResultLevel level, bool isFirstPlay,
                                     std::int32_t totalExp) {
    const Data::ResultRewardConfig& tables = configs.resultRewardConfig;
    // 12.7 becomes 12. NaN becomes 0 like a negative rating, since comparing it with 0 is false.
    const float wholeDifficulty = difficulty > 0 ? std::floor(difficulty) : 0.0f;
    // Compared as a float before the cast below, because casting infinity or a huge value to an
    // index is undefined.
    if (!(wholeDifficulty < static_cast<float>(tables.prismRewardsList.size())))
        throw std::out_of_range("No Prism reward for difficulty " + std::to_string(wholeDifficulty));
    const Data::RewardsPair& prism = tables.prismRewardsList[static_cast<std::size_t>(wholeDifficulty)];
    const auto levelIndex = static_cast<std::size_t>(level);
    const Data::RewardsPair& exp = tables.expRewardsList.at(levelIndex);

    ResultRewards rewards;
    // Only the repeatable part is scaled; the first-play extra is added whole after rounding down.
    // Rate 1.5 with continueRewards 25 gives 37.5, so 37, and firstRewards 10 makes it 47 on a
    // first play.
    const float scaled = tables.prismRewardsRate.at(levelIndex) * static_cast<float>(prism.continueRewards);
    rewards.Prism = static_cast<std::int32_t>(std::floor(scaled)) + (isFirstPlay ? prism.firstRewards : 0);
    rewards.Exp = exp.continueRewards + (isFirstPlay ? exp.firstRewards : 0);

    const auto& table = configs.mirrorLevelConfig;
    rewards.MirrorLevelBefore = GlobalNumericalSystem::GetMirrorLevelAndExpOver(totalExp, table).first;
    rewards.MirrorLevelAfter =
        GlobalNumericalSystem::GetMirrorLevelAndExpOver(SaturatingAdd(totalExp, rewards.Exp), table).first;
    // Going from level 2 to level 4 pushes the rewards of 4, then 3. The lower bound of 0 means
    // entry 0 is not paid out, even if the level before is negative.
    for (std::int32_t i = rewards.MirrorLevelAfter; i > std::max(rewards.MirrorLevelBefore, 0); --i)
        rewards.FluidiumByLevel.push_back(table.at(static_cast<std::size_t>(i)).fluidiumRewards);
    return rewards;
}

ResultRewards ResultRewards::ForPlay(const Data::LevelData& level, const Gameplay::ScoreRecord& record,
                                     bool isFirstPlay) {
    const auto index = static_cast<std::size_t>(Data::LevelDataHelper::Index(level.UsingLevelHarder));
    return Compute(GameManager::GlobalNumericalConfigs(), level.levelDifficulty.at(index),
                   record.ToResultLevel(), isFirstPlay, GlobalNumericalSystem::CurrentExp());
}

// Each call adds the amounts again, so call it once per result. Saving comes last, when all three
// currencies hold their new values.
void ResultRewards::Grant() const {
    GlobalNumericalSystem::SetCurrentPrism(SaturatingAdd(GlobalNumericalSystem::CurrentPrism(), Prism));
    GlobalNumericalSystem::SetCurrentExp(SaturatingAdd(GlobalNumericalSystem::CurrentExp(), Exp));
    for (const std::int32_t fluidium : FluidiumByLevel)
        GlobalNumericalSystem::SetCurrentFluidium(
            SaturatingAdd(GlobalNumericalSystem::CurrentFluidium(), fluidium));
    GlobalNumericalSystem::Save();
}

}  // namespace TOVAMI::Global
