#pragma once
// The condition groups that content attaches to chapters and difficulties, as authored in the
// chapter and level data assets. This is their data and JSON form; evaluating them is the unlock
// system's work.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace TOVAMI::Data {

enum class LogicType : std::int32_t { NumericalReached = 0, NumericalCost = 1 };
enum class ComparisonType : std::int32_t {
    Equals = 0,
    LessThan = 1,
    OverThan = 2,
    LessThanOrEquals = 3,
    OverThanOrEquals = 4,
    IsTrue = 5,
    IsFalse = 6,
};
enum class LinkType : std::int32_t { And = 0, Or = 1 };

// One condition: compare a player figure with `value`, or require and spend `value` of a currency.
struct UnlockLogic {
    LogicType logic = LogicType::NumericalReached;
    std::string target;  // "Prism", "Fluidium", "Exp", "MirrorLevel", "MirrorRank"
    ComparisonType comparison = ComparisonType::Equals;
    std::string value;  // a decimal 32-bit integer as text
};

// One step of a combination of conditions; operands below the condition count name conditions,
// larger ones name collectors (ids of at least 1000).
struct UnlockLogicLink {
    std::int32_t collector = 1000;
    LinkType preLink = LinkType::And;
    std::int32_t logicA = 0;
    LinkType link = LinkType::And;
    std::int32_t logicB = 0;
};

struct UnlockLogicGroup {
    std::vector<UnlockLogic> logics;
    bool allAnd = true;
    std::vector<UnlockLogicLink> links;

    // Members absent from `json` keep their defaults; a member of the wrong type throws.
    static UnlockLogicGroup FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;
};

}  // namespace TOVAMI::Data
