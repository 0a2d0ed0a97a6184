/*
 * Decides whether a group of unlock conditions holds, takes its costs, and describes the group as
 * translated text. A group is either a plain list joined by allAnd, or a chain of links that
 * combine conditions into numbered collectors. ExecuteLogics evaluates the conditions first, while
 * UnlockSpending only notes the accepted costs; the balances change in Run, once the whole group
 * holds. ToString walks the same structure to build text, and FromJson and ToJson convert the
 * group with its enumerations as plain numbers.
 */
#include "profile/UnlockLogicGroup.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <stdexcept>

#include "common/NumberText.h"
#include "common/Utf8.h"
#include "localisation/LanguageManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"

namespace TOVAMI::Data {

using Global::GlobalNumericalSystem;
using Language::LanguageManager;

namespace {

constexpr std::string_view NotAbleKey = "unlocklogic.message.logicnotable";

// Names are matched exactly, including case. An unknown name gives nullopt rather than 0, so
// TryAccept can refuse it even when the amount is 0.
std::optional<std::int32_t> CurrencyValue(std::string_view currency) {
    if (currency == "Prism") return GlobalNumericalSystem::CurrentPrism();
    if (currency == "Fluidium") return GlobalNumericalSystem::CurrentFluidium();
    if (currency == "Exp") return GlobalNumericalSystem::CurrentExp();
    return std::nullopt;
}

void SetCurrencyValue(std::string_view currency, std::int32_t value) {
    if (currency == "Prism") GlobalNumericalSystem::SetCurrentPrism(value);
    if (currency == "Fluidium") GlobalNumericalSystem::SetCurrentFluidium(value);
    if (currency == "Exp") GlobalNumericalSystem::SetCurrentExp(value);
}

// An unknown target counts as 0, so a condition such as "LessThan 5" on it holds.
std::int32_t FigureValue(std::string_view target) {
    if (const auto currency = CurrencyValue(target)) return *currency;
    if (target == "MirrorLevel") return GlobalNumericalSystem::CurrentMirrorLevel();
    if (target == "MirrorRank") return static_cast<std::int32_t>(Global::GlobalResultSave::GetMirrorRank());
    return 0;
}

// Text that does not parse as an int32 counts as 0, so a condition with an empty value compares
// against 0.
std::int32_t NumberOf(std::string_view value) {
    return Utils::ParseInt32(Utils::TrimWhiteSpace(value)).value_or(0);
}

// The parameter is unsigned char because tolower is undefined for negative values, which the bytes
// of non-ASCII text can have as plain char.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The member's name, as the translation keys spell it; a value outside the enumeration is its number.
std::string NameOf(ComparisonType comparison) {
    switch (comparison) {
        case ComparisonType::Equals: return "Equals";
        case ComparisonType::LessThan: return "LessThan";
        case ComparisonType::OverThan: return "OverThan";
        case ComparisonType::LessThanOrEquals: return "LessThanOrEquals";
        case ComparisonType::OverThanOrEquals: return "OverThanOrEquals";
        case ComparisonType::IsTrue: return "IsTrue";
        case ComparisonType::IsFalse: return "IsFalse";
    }
    return std::to_string(static_cast<std::int32_t>(comparison));
}

// FromJson does not check enumeration values, so an unknown link can arrive here; 9 is spelt "9"
// and ends up in the key "basic.9".
std::string NameOf(LinkType link) {
    switch (link) {
        case LinkType::And: return "And";
        case LinkType::Or: return "Or";
    }
    return std::to_string(static_cast<std::int32_t>(link));
}

// A link type outside the enumeration combines to false, whatever its operands are.
bool Combine(LinkType link, bool a, bool b) {
    switch (link) {
        case LinkType::And: return a && b;
        case LinkType::Or: return a || b;
    }
    return false;
}

std::string TranslateBasic(std::string_view name) {
    return LanguageManager::Translate("basic." + Lower(name));
}

// The negative test comes before the cast, which would turn -1 into a huge index. With 3
// conditions, 0 to 2 pass, while -1 and 3 throw.
std::size_t ConditionIndex(std::int32_t index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw std::out_of_range("Unlock link names condition " + std::to_string(index) + " of " +
                                std::to_string(count));
    return static_cast<std::size_t>(index);
}

// Shared by ExecuteLogics, whose collectors hold truth values, and ToString, whose collectors hold
// text. The reference points into the map, so it is valid only while that entry exists.
template <class Map>
const auto& CollectorValue(const Map& collectors, std::int32_t id) {
    const auto found = collectors.find(id);
    if (found == collectors.end())
        throw std::out_of_range("Unlock link names collector " + std::to_string(id) +
                                " before it has a value");
    return found->second;
}

// A missing member leaves the field at its default, but one of the wrong type, null included,
// makes get throw.
template <class T>
void ReadIfPresent(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (const auto it = json.find(name); it != json.end()) field = it->get<T>();
}
// The number is cast without a range check, which is why the switches in this code have a result
// after their last case.
template <class E>
void ReadEnumIfPresent(const nlohmann::ordered_json& json, const char* name, E& field) {
    if (const auto it = json.find(name); it != json.end()) field = static_cast<E>(it->get<std::int32_t>());
}
}  // namespace

// ---- spending ------------------------------------------------------------------------------

bool UnlockSpending::TryAccept(const std::string& currency, std::int32_t amount) {
    // Each cost is checked against the whole balance, and each accepted one is spent: two costs
    // of 80 pass with 100 and the balance stops at its floor.
    const auto available = CurrencyValue(currency);
    if (!available || *available < amount) return false;
    costs_.emplace_back(currency, amount);
    return true;
}

// The balance is read afresh for each cost, so costs of the same currency add up: from 100, two
// costs of 80 pass on 20 and then -60.
void UnlockSpending::Run() const {
    for (const auto& [currency, cost] : costs_) {
        // Worked out in 64 bits because the difference can leave the int32 range: -2000000000 less
        // 2000000000 is clamped to -2147483648 instead of overflowing.
        const std::int64_t lowered = std::int64_t{CurrencyValue(currency).value_or(0)} - cost;
        SetCurrencyValue(currency, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                       lowered, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max())));
        GlobalNumericalSystem::Save();
    }
}

// ---- one condition -------------------------------------------------------------------------

bool UnlockLogic::CheckLogic(UnlockSpending& afterCheck) const {
    // Parsed once for both kinds of condition: it is the threshold of a reached figure or the
    // amount of a cost.
    const std::int32_t number = NumberOf(value);
    switch (logic) {
        case LogicType::NumericalReached: {
            const std::int32_t figure = FigureValue(target);
            switch (comparison) {
                case ComparisonType::Equals: return figure == number;
                case ComparisonType::LessThan: return figure < number;
                case ComparisonType::OverThan: return figure > number;
                case ComparisonType::LessThanOrEquals: return figure <= number;
                case ComparisonType::OverThanOrEquals: return figure >= number;
                // A figure is a number, not a truth value, so these two comparisons never hold
                // here.
                case ComparisonType::IsTrue:
                case ComparisonType::IsFalse: return false;
            }
            return false;
        }
        // This only notes the cost in afterCheck; no balance changes until the caller runs it.
        case LogicType::NumericalCost: return afterCheck.TryAccept(target, number);
    }
    return false;
}

// Shows value as it was written, not the number CheckLogic parses from it.
std::string UnlockLogic::ToString() const {
    switch (logic) {
        case LogicType::NumericalCost:
            return LanguageManager::TranslateFormat("unlocklogic.message.numericalcost",
                                                    TranslateBasic(target), value);
        case LogicType::NumericalReached:
            return LanguageManager::TranslateFormat(
                "unlocklogic.message.numericalreached", TranslateBasic(target),
                LanguageManager::Translate("unlocklogic.comparison." + Lower(NameOf(comparison))), value);
    }
    return std::string(LanguageManager::UnknownText);
}

// ---- a group -------------------------------------------------------------------------------

const std::array<std::string, UnlockLogicGroup::MaxLogics>& UnlockLogicGroup::CircleNumbers() const {
    // Built on the first call and reused afterwards. Label k is the character U+2460 + k, so index
    // 0 gives ① and index 19 gives ⑳. The cache is set only when the whole array is ready, so a
    // throw while translating leaves it empty and the next call starts again.
    if (!circleNumbers_) {
        std::array<std::string, MaxLogics> numbers;
        for (std::size_t k = 0; k < MaxLogics; ++k) {
            std::string circled;
            Utils::AppendUtf8(circled, static_cast<char32_t>(U'\u2460' + k));  // ① … ⑳
            numbers[k] = LanguageManager::TranslateFormat("unlocklogic.message.logicwithnumber", circled);
        }
        circleNumbers_ = std::move(numbers);
    }
    return *circleNumbers_;
}

// An empty group does not hold and leaves the message empty. When a link names a bad index the
// call throws before Run, so nothing is spent.
bool UnlockLogicGroup::ExecuteLogics(std::string& failedMessage) const {
    failedMessage.clear();
    if (logics.empty()) return false;
    UnlockSpending spending;
    // Every evaluation of a holding cost condition is spent once (a condition the links name
    // twice costs twice).
    const auto check = [&](std::int32_t index) {
        return logics[ConditionIndex(index, logics.size())].CheckLogic(spending);
    };

    bool holds = false;
    if (logics.size() == 1) {
        holds = check(0);
        if (!holds) failedMessage = LanguageManager::TranslateFormat(NotAbleKey, CircleNumbers()[0]);
    } else if (links.empty()) {
        std::string failed;
        bool any = false;
        // The loop does not stop at the first result that settles the group: the message has to
        // list every failed condition, and with allAnd off each cost that was accepted is spent,
        // not just the first.
        for (std::size_t k = 0; k < logics.size(); ++k) {
            if (check(static_cast<std::int32_t>(k))) {
                any = true;
                continue;
            }
            if (!failed.empty()) failed += ", ";
            failed += CircleNumbers().at(k);
        }
        // With conditions 1 and 3 failing, failed reads as their two labels joined by ", ". The
        // group then fails under allAnd, but still holds without it if condition 2 passed.
        holds = allAnd ? failed.empty() : any;
        if (!holds) failedMessage = LanguageManager::TranslateFormat(NotAbleKey, failed);
    } else {
        std::map<std::int32_t, bool> collectors;
        const auto count = static_cast<std::int64_t>(logics.size());
        // Links run in order, and each stores its result under its collector. Take three
        // conditions that are true, false and true: a first link "0 And 1" into collector 3 gives
        // false; a second into collector 3 with preLink Or and "2 Or 0" gives true, and false Or
        // true leaves true.
        for (const UnlockLogicLink& link : links) {
            const auto earlier = collectors.find(link.collector);
            const bool had = earlier != collectors.end();
            const auto operand = [&](std::int32_t index) {
                // Indexes below count are conditions and the rest are collector ids, so a
                // collector numbered below count cannot be used as an operand. Collectors are
                // looked up only when this link's own collector already has a value; otherwise the
                // index must name a condition, or ConditionIndex throws.
                return had && index >= count ? CollectorValue(collectors, index) : check(index);
            };
            // Both operands are evaluated before they are combined, so a cost in logicB is noted
            // even when logicA already settles an Or.
            const bool a = operand(link.logicA);
            const bool b = operand(link.logicB);
            bool result = Combine(link.link, a, b);
            if (had) result = Combine(link.preLink, earlier->second, result);
            collectors[link.collector] = result;
        }
        // The last link's collector is the answer, and at() finds it because the loop has just
        // stored it. Results in other collectors count only as far as later links used them.
        holds = collectors.at(links.back().collector);
        if (!holds) failedMessage = LanguageManager::TranslateFormat(NotAbleKey, std::string());
    }
    // The only place where costs are taken: a group that fails leaves the balances as they were.
    if (holds) spending.Run();
    return holds;
}

std::string UnlockLogicGroup::ToString() const {
    if (logics.empty()) return {};
    // Gives one labelled line per condition with the joining word on a line between them. The
    // labels are the ones ExecuteLogics puts in its failure message, so the player can match the
    // two.
    if (links.empty()) {
        const std::string joiner =
            "\n" + LanguageManager::Translate(allAnd ? "basic.and" : "basic.or") + "\n";
        std::string text;
        for (std::size_t k = 0; k < logics.size(); ++k) {
            if (k > 0) text += joiner;
            text += CircleNumbers().at(k) + ": " + logics[k].ToString();
        }
        return text;
    }
    std::map<std::int32_t, std::string> collectors;
    const auto count = static_cast<std::int64_t>(logics.size());
    for (const UnlockLogicLink& link : links) {
        const auto earlier = collectors.find(link.collector);
        const bool had = earlier != collectors.end();
        // Resolves operands by the same rule as ExecuteLogics; change both together, or the text
        // will describe another condition than the one checked.
        const auto operand = [&](std::int32_t index) {
            return had && index >= count ? CollectorValue(collectors, index)
                                         : logics[ConditionIndex(index, logics.size())].ToString();
        };
        // Each link is bracketed, so nesting shows the grouping: "0 And 1" becomes [first, and,
        // second] on separate lines. A link into a collector that has text already is appended to
        // it after the preLink word.
        std::string text = "[" + operand(link.logicA) + "\n" + TranslateBasic(NameOf(link.link)) + "\n" +
                           operand(link.logicB) + "]";
        if (had) text = earlier->second + "\n" + TranslateBasic(NameOf(link.preLink)) + "\n" + text;
        collectors[link.collector] = std::move(text);
    }
    return collectors.at(links.back().collector);
}

// Null gives an empty group, which ExecuteLogics never lets hold. Members that are absent keep the
// defaults of their types, and a null list reads as an empty one.
UnlockLogicGroup UnlockLogicGroup::FromJson(const nlohmann::ordered_json& json) {
    UnlockLogicGroup group;
    if (json.is_null()) return group;
    if (const auto it = json.find("logics"); it != json.end()) {
        for (const auto& item : *it) {
            UnlockLogic logic;
            ReadEnumIfPresent(item, "logic", logic.logic);
            ReadIfPresent(item, "target", logic.target);
            ReadEnumIfPresent(item, "comparison", logic.comparison);
            ReadIfPresent(item, "value", logic.value);
            group.logics.push_back(std::move(logic));
        }
    }
    ReadIfPresent(json, "allAnd", group.allAnd);
    if (const auto it = json.find("links"); it != json.end()) {
        for (const auto& item : *it) {
            UnlockLogicLink link;
            ReadIfPresent(item, "collector", link.collector);
            ReadEnumIfPresent(item, "preLink", link.preLink);
            ReadIfPresent(item, "logicA", link.logicA);
            ReadEnumIfPresent(item, "link", link.link);
            ReadIfPresent(item, "logicB", link.logicB);
            group.links.push_back(link);
        }
    }
    return group;
}

// Writes every member, defaults included, under the names FromJson reads.
nlohmann::ordered_json UnlockLogicGroup::ToJson() const {
    nlohmann::ordered_json json;
    // Set to an array first, so that a group without conditions is written as [] rather than null.
    json["logics"] = nlohmann::ordered_json::array();
    for (const auto& logic : logics) {
        // Each inner pair starts with a string, which is what makes the library build an object
        // here instead of a nested array.
        json["logics"].push_back({{"logic", static_cast<std::int32_t>(logic.logic)},
                                  {"target", logic.target},
                                  {"comparison", static_cast<std::int32_t>(logic.comparison)},
                                  {"value", logic.value}});
    }
    json["allAnd"] = allAnd;
    json["links"] = nlohmann::ordered_json::array();
    for (const auto& link : links) {
        json["links"].push_back({{"collector", link.collector},
                                 {"preLink", static_cast<std::int32_t>(link.preLink)},
                                 {"logicA", link.logicA},
                                 {"link", static_cast<std::int32_t>(link.link)},
                                 {"logicB", link.logicB}});
    }
    return json;
}

}  // namespace TOVAMI::Data
