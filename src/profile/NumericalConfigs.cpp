/*
 * Converts the numerical configuration between JSON and its structs, in both directions. FromJson
 * and ToJson spell the same member names separately, so a name changed in one must be changed in
 * the other or written data no longer reads back. ReadPairs and WritePairs share one pair format
 * between the two reward lists. Entries keep their order, which matters because the tables are
 * indexed by position.
 */
#include "profile/NumericalConfigs.h"

namespace TOVAMI::Data {

namespace {

// A fractional JSON number is cut to its whole part without an error: 2.7 reads as 2.
std::vector<RewardsPair> ReadPairs(const nlohmann::ordered_json& list) {
    std::vector<RewardsPair> pairs;
    for (const auto& item : list)
        pairs.push_back({item.at("firstRewards").get<std::int32_t>(), item.at("continueRewards").get<std::int32_t>()});
    return pairs;
}

nlohmann::ordered_json WritePairs(const std::vector<RewardsPair>& pairs) {
    // Starts as an explicit array, so an empty list is written as [] and not as null.
    auto list = nlohmann::ordered_json::array();
    for (const auto& pair : pairs) list.push_back({{"firstRewards", pair.firstRewards}, {"continueRewards", pair.continueRewards}});
    return list;
}

}  // namespace

NumericalConfigsObject NumericalConfigsObject::FromJson(const nlohmann::ordered_json& json) {
    NumericalConfigsObject configs;
    for (const auto& item : json.at("mirrorLevelConfig"))
        configs.mirrorLevelConfig.push_back({item.at("expBegin").get<std::int32_t>(), item.at("fluidiumRewards").get<std::int32_t>()});
    const auto& rewards = json.at("resultRewardConfig");
    configs.resultRewardConfig.prismRewardsList = ReadPairs(rewards.at("prismRewardsList"));
    configs.resultRewardConfig.prismRewardsRate = rewards.at("prismRewardsRate").get<std::vector<float>>();
    configs.resultRewardConfig.expRewardsList = ReadPairs(rewards.at("expRewardsList"));
    return configs;
}

nlohmann::ordered_json NumericalConfigsObject::ToJson() const {
    nlohmann::ordered_json json;
    json["mirrorLevelConfig"] = nlohmann::ordered_json::array();
    for (const auto& level : mirrorLevelConfig)
        json["mirrorLevelConfig"].push_back({{"expBegin", level.expBegin}, {"fluidiumRewards", level.fluidiumRewards}});
    json["resultRewardConfig"] = {{"prismRewardsList", WritePairs(resultRewardConfig.prismRewardsList)},
                                  {"prismRewardsRate", resultRewardConfig.prismRewardsRate},
                                  {"expRewardsList", WritePairs(resultRewardConfig.expRewardsList)}};
    return json;
}

}  // namespace TOVAMI::Data
