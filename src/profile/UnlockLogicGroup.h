#pragma once
// The condition groups that content attaches to chapters and difficulties, as authored in the
// chapter and level data assets: their data, JSON form, evaluation and readable description.
// A condition compares a player figure with a number, or requires and then spends an amount of a
// currency; a group spends only when it holds as a whole.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// The costs accepted while one group is evaluated, spent only once the whole group holds. Costs
// of one evaluation add up: a cost is accepted only when the currency covers it on top of the
// costs accepted before it.
class UnlockSpending {
public:
    // Accepts `amount` of `currency` ("Prism", "Fluidium", "Exp") when what is left covers it.
    bool TryAccept(const std::string& currency, std::int32_t amount);
    // Lowers each currency by each accepted cost, in order, saving the currencies after each.
    void Run() const;

private:
    std::vector<std::pair<std::string, std::int32_t>> costs_;
};

// One condition: compare a player figure with `value`, or require and spend `value` of a currency.
struct UnlockLogic {
    LogicType logic = LogicType::NumericalReached;
    std::string target;  // "Prism", "Fluidium", "Exp", "MirrorLevel", "MirrorRank"
    ComparisonType comparison = ComparisonType::Equals;
    std::string value;  // a decimal 32-bit integer as text; anything else counts as 0

    // Whether the condition holds now. A cost that holds is accepted into `afterCheck`. A
    // reached condition on an unknown target compares 0; a cost on one never holds.
    bool CheckLogic(UnlockSpending& afterCheck) const;
    // The readable condition ("<UNKNOWN>" for an unknown kind).
    std::string ToString() const;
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

// A set of at most 20 conditions, numbered ① to ⑳. Without links all must hold (allAnd) or at
// least one; with links, the last link's collector decides.
struct UnlockLogicGroup {
    static constexpr std::size_t MaxLogics = 20;

    std::vector<UnlockLogic> logics;
    bool allAnd = true;
    std::vector<UnlockLogicLink> links;

    // True when the group holds, after spending its costs; otherwise false with the text to show
    // in `failedMessage` (empty for a group without conditions). Each condition is decided once
    // per evaluation, however often the links name it. Throws std::out_of_range, spending
    // nothing, for a link to a collector without a value or to a condition that does not exist.
    bool ExecuteLogics(std::string& failedMessage) const;
    // The readable group, lines separated by "\n"; throws as ExecuteLogics on bad links.
    std::string ToString() const;
    // "unlocklogic.message.logicwithnumber" with each of ① … ⑳, translated on first use.
    const std::array<std::string, MaxLogics>& CircleNumbers() const;

    // Members absent from `json` keep their defaults; a member of the wrong type throws.
    static UnlockLogicGroup FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;

private:
    mutable std::optional<std::array<std::string, MaxLogics>> circleNumbers_;
};

}  // namespace TOVAMI::Data
