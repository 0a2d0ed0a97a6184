#pragma once
// The numerical configuration asset ("DataAssets/GlobalNumericalConfigs"): the mirror-level table
// and the result reward tables.

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace TOVAMI::Data {

struct MirrorLevelConfig {
    std::int32_t expBegin = 0;         // total Exp at which the level begins
    std::int32_t fluidiumRewards = 0;  // Fluidium granted on reaching it
};

struct RewardsPair {
    std::int32_t firstRewards = 0;     // added on a first play
    std::int32_t continueRewards = 0;  // every play
};

struct ResultRewardConfig {
    std::vector<RewardsPair> prismRewardsList;  // by integer difficulty (floored, negative as 0)
    std::vector<float> prismRewardsRate;        // by result level 0 … 7
    std::vector<RewardsPair> expRewardsList;    // by result level 0 … 7
};

struct NumericalConfigsObject {
    static constexpr std::string_view ResourcePath = "DataAssets/GlobalNumericalConfigs";

    std::vector<MirrorLevelConfig> mirrorLevelConfig;  // ascending expBegin
    ResultRewardConfig resultRewardConfig;

    // Throws on missing members or wrong types.
    static NumericalConfigsObject FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;
};

}  // namespace TOVAMI::Data
