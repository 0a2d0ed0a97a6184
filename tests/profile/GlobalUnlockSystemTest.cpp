// Condition groups (evaluation, spending, messages, descriptions) and the stored unlock state of
// chapters, difficulties and hit sounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressionFixture.h"
#include "chart/StringEncryptor.h"
#include "profile/UnlockLogicGroup.h"

namespace TOVAMI::Global {
namespace {

using Data::ComparisonType;
using Data::LevelHarder;
using Data::LinkType;
using Data::LogicType;
using Data::UnlockLogic;
using Data::UnlockLogicGroup;
using Data::UnlockLogicLink;
using GNS = GlobalNumericalSystem;
using Utils::Tools::StringEncryptor;

// The comparison is a filler: a cost holds when the balance covers the amount, so 150 Prism
// satisfies a cost of 100 despite Equals.
UnlockLogic Cost(const char* currency, std::int32_t amount) {
    return {LogicType::NumericalCost, currency, ComparisonType::Equals, std::to_string(amount)};
}
// Takes the value as text, the way conditions store it, so tests can also pass spaces or words.
UnlockLogic Reached(const char* figure, ComparisonType comparison, std::string value) {
    return {LogicType::NumericalReached, figure, comparison, std::move(value)};
}
// allAnd joins the conditions only while there are no links; for two or more conditions, links
// decide the outcome instead.
UnlockLogicGroup Group(std::vector<UnlockLogic> logics, bool allAnd = true,
                       std::vector<UnlockLogicLink> links = {}) {
    UnlockLogicGroup group;
    group.logics = std::move(logics);
    group.allAnd = allAnd;
    group.links = std::move(links);
    return group;
}

class UnlockTest : public Testing::ProgressionTest {
protected:
    // Evaluates the group; `message` gets the failure text.
    static bool Execute(const UnlockLogicGroup& group, std::string& message) {
        // More than a check: when the group holds, its costs are spent and the currencies saved
        // before this returns.
        return group.ExecuteLogics(message);
    }
    static std::vector<std::int32_t> Values() {
        return {GNS::CurrentPrism(), GNS::CurrentFluidium(), GNS::CurrentExp()};
    }
    // What the saved form holds: the values a restart finds.
    std::vector<std::int32_t> SavedValues() {
        // Throws away the run's values first, so a change that was not saved cannot show up in the
        // result.
        Restart();
        return Values();
    }
};

TEST_F(UnlockTest, AnAllOfGroupNamesItsFailedConditionsAndSpendsOnlyWhenItHolds) {
    const auto group = Group({Cost("Prism", 100), Reached("Exp", ComparisonType::OverThanOrEquals, "500")});
    std::string message;
    SetCurrencies(150, 0, 400);
    EXPECT_FALSE(Execute(group, message));
    // Prism 150 covers the cost of 100 and only Exp 400 misses its 500, so the second condition
    // alone is named and the cost that held is not spent.
    EXPECT_EQ(message, "Not met: No.②");
    EXPECT_EQ(GNS::CurrentPrism(), 150);

    GNS::SetCurrentExp(600);
    EXPECT_TRUE(Execute(group, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(GNS::CurrentPrism(), 50);
    // The test does not call Save itself, so finding 150 - 100 = 50 after a restart shows that
    // spending stores the new balance.
    EXPECT_EQ(SavedValues(), (std::vector<std::int32_t>{50, 0, 600}));
}

TEST_F(UnlockTest, AnAnyOfGroupHoldsOnOneConditionAndSpendsTheCostsThatHeld) {
    const auto group = Group({Reached("Exp", ComparisonType::OverThan, "1000"), Cost("Prism", 10)}, false);
    std::string message;
    SetCurrencies(5, 0, 0);
    EXPECT_FALSE(Execute(group, message));
    EXPECT_EQ(message, "Not met: No.①, No.②");
    GNS::SetCurrentPrism(20);
    EXPECT_TRUE(Execute(group, message));
    // Only the cost held, since Exp is still 0, and 20 - 10 leaves 10. The failed condition does
    // not block the spending in a group that needs just one.
    EXPECT_EQ(GNS::CurrentPrism(), 10);
}

TEST_F(UnlockTest, EachCostIsCheckedAgainstTheWholeBalanceAndSpent) {
    // Two costs of 80 Prism with 100: both hold, both are spent, Prism stops at 0.
    const auto both = Group({Cost("Prism", 80), Cost("Prism", 80)});
    std::string message;
    SetCurrencies(100, 0, 0);
    EXPECT_TRUE(Execute(both, message));
    // After the first cost 20 is left, and the second would lead to -60; the lower bound of Prism
    // stops it at 0.
    EXPECT_EQ(GNS::CurrentPrism(), 0);
    SetCurrencies(79, 0, 0);
    EXPECT_FALSE(Execute(both, message));
    EXPECT_EQ(message, "Not met: No.①, No.②");
    // 79 falls short of each cost by one, so neither is spent, not even in part.
    EXPECT_EQ(GNS::CurrentPrism(), 79);

    // Costs in different currencies do not share.
    SetCurrencies(80, 80, 0);
    EXPECT_TRUE(Execute(Group({Cost("Prism", 80), Cost("Fluidium", 80)}), message));
    EXPECT_EQ(Values(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(UnlockTest, LinksCombineThroughCollectors) {
    // [1000 = ① and ②], [1000 = 1000 or (③ and ③)]: (① and ②) or ③.
    const std::vector<UnlockLogicLink> links = {{1000, LinkType::And, 0, LinkType::And, 1},
                                                {1000, LinkType::Or, 2, LinkType::And, 2}};
    const auto group = Group({Reached("Prism", ComparisonType::OverThanOrEquals, "1"),
                              Reached("Fluidium", ComparisonType::OverThanOrEquals, "1"),
                              Reached("Exp", ComparisonType::OverThanOrEquals, "1")},
                             true, links);
    // Runs through the eight combinations of the three conditions. Each bool becomes a balance of
    // 0 or 1, tested against at least 1.
    for (int bits = 0; bits < 8; ++bits) {
        const bool a = bits & 1, b = bits & 2, c = bits & 4;
        SetCurrencies(a, b, c);
        std::string message = "stale";
        const bool holds = Execute(group, message);
        EXPECT_EQ(holds, (a && b) || c) << bits;
        // The stale text must be replaced on success as well. With links a failure names no
        // conditions, because a single one may not be to blame, so the list after the colon stays
        // empty.
        EXPECT_EQ(message, holds ? "" : "Not met: ") << bits;
    }
    // With links the description follows the collectors: brackets show the grouping, the
    // conditions carry no numbers, and one used twice is written twice.
    EXPECT_EQ(group.ToString(),
              "[Prism at least 1\nAND\nFluidium at least 1]\nOR\n[Exp at least 1\nAND\nExp at least 1]");

    // A cost condition the links name twice is spent each time it held.
    auto paid = group;
    paid.logics[2] = Cost("Prism", 30);
    SetCurrencies(70, 0, 0);
    std::string message;
    EXPECT_TRUE(Execute(paid, message));
    // Prism 70 meets the first condition, but Fluidium 0 fails the second, so the group holds
    // through the cost alone. The link names it as both operands, and 70 - 2 × 30 = 10.
    EXPECT_EQ(GNS::CurrentPrism(), 10);

    // A collector operand refers to an earlier collector's value.
    auto nested = group;
    nested.links = {{1000, LinkType::And, 0, LinkType::Or, 1},
                    {1001, LinkType::And, 2, LinkType::Or, 2},
                    {1001, LinkType::And, 1000, LinkType::And, 1000}};
    // Collector 1000 becomes true through Prism although Fluidium is 0. Collector 1001 starts from
    // the Exp pair and is then joined by And with 1000 used as both operands, so it is true as
    // well.
    SetCurrencies(1, 0, 1);
    EXPECT_TRUE(Execute(nested, message));
    EXPECT_EQ(
        nested.ToString(),
        "[Exp at least 1\nOR\nExp at least 1]\nAND\n"
        "[[Prism at least 1\nOR\nFluidium at least 1]\nAND\n[Prism at least 1\nOR\nFluidium at least 1]]");
}

TEST_F(UnlockTest, BrokenLinksAreReportedAndSpendNothing) {
    struct Case {
        const char* name;
        std::vector<UnlockLogicLink> links;
    };
    // With two conditions the valid indices are 0 and 1, so 2 is just past the end. Collector 1001
    // is read before any link has given it a value.
    const std::vector<Case> cases = {
        {"condition beyond the conditions", {{1000, LinkType::And, 0, LinkType::And, 2}}},
        {"collector without a value",
         {{1000, LinkType::And, 0, LinkType::And, 1}, {1000, LinkType::And, 1001, LinkType::And, 0}}},
        {"negative index", {{1000, LinkType::And, 0, LinkType::And, -1}}},
    };
    SetCurrencies(100, 0, 0);
    for (const Case& c : cases) {
        // Both costs are covered by 100 Prism, so an unchanged balance shows that the links fail
        // before anything is spent.
        const auto group = Group({Cost("Prism", 10), Cost("Prism", 20)}, true, c.links);
        std::string message;
        EXPECT_THROW(Execute(group, message), std::out_of_range) << c.name;
        EXPECT_THROW((void)group.ToString(), std::out_of_range) << c.name;
        EXPECT_EQ(GNS::CurrentPrism(), 100) << c.name;
    }
}

TEST_F(UnlockTest, SingleConditionsAndOddValues) {
    std::string message = "stale";
    // An empty group does not hold, even with allAnd set, and there is no condition to name in the
    // message.
    EXPECT_FALSE(Execute(Group({}), message));
    EXPECT_EQ(message, "");

    // One condition: its links are ignored.
    const auto one = Group({Reached("Exp", ComparisonType::OverThan, "0")}, true,
                           {{1000, LinkType::And, 0, LinkType::And, 5}});
    // Reading the link to condition 5 would throw. The condition alone decides, and Exp 0 is not
    // over 0.
    EXPECT_FALSE(Execute(one, message));
    EXPECT_EQ(message, "Not met: No.①");

    SetCurrencies(10, 0, 0);
    struct Case {
        UnlockLogic logic;
        bool holds;
    };
    // Target names are case-sensitive, and spaces round a number are ignored. IsTrue and IsFalse
    // both fail for a figure, as does a comparison or a kind of condition the code does not know.
    const std::vector<Case> cases = {
        {Reached("Prism", ComparisonType::Equals, "10"), true},
        {Reached("Prism", ComparisonType::LessThan, "10"), false},
        {Reached("Prism", ComparisonType::LessThanOrEquals, " 10 "), true},
        {Reached("Prism", ComparisonType::IsTrue, "10"), false},
        {Reached("Prism", ComparisonType::IsFalse, "10"), false},
        {Reached("prism", ComparisonType::Equals, "0"), true},       // unknown target compares 0
        {Reached("Prism", ComparisonType::OverThan, "many"), true},  // not a number: 0
        {Reached("Prism", static_cast<ComparisonType>(9), "0"), false},
        {Cost("MirrorLevel", 0), false},  // not a currency
        {Cost("Prism", 10), true},
        {{static_cast<LogicType>(4), "Prism", ComparisonType::Equals, "0"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Execute(Group({c.logic}), message), c.holds) << c.logic.target << " " << c.logic.value;
        // Refills the balance, as the cost case spends its 10 and the next case expects to start
        // from 10 again.
        GNS::SetCurrentPrism(10);
    }
}

TEST_F(UnlockTest, MirrorLevelAndTruncatedMirrorRankAreFigures) {
    GNS::SetCurrentExp(260);  // mirror level 2
    manager_->AllLevelsDiff["A"] = "13";
    // A single perfect result rated 13 gives (13 + 28) / 25 = 1.64. Comparing equal to 1 below
    // works only because the rank loses its fraction first.
    GlobalResultSave::CommitPerformance("A_1", Testing::Record(10, 0, 0, 0));  // rank 1.64
    // Pushing takes over what was committed in this run, so the commit has to come first.
    GlobalResultSave::PushPerformance("A_1");
    std::string message;
    EXPECT_TRUE(Execute(Group({Reached("MirrorLevel", ComparisonType::Equals, "2"),
                               Reached("MirrorRank", ComparisonType::Equals, "1")}),
                        message))
        << message;
}

TEST_F(UnlockTest, DescriptionsNumberTheConditions) {
    const auto group = Group({Cost("Prism", 100), Reached("Exp", ComparisonType::OverThanOrEquals, "500")});
    EXPECT_EQ(group.ToString(), "No.①: Spend 100 Prism\nAND\nNo.②: Exp at least 500");
    // The same conditions with allAnd off differ only in the joining word.
    EXPECT_EQ(Group(group.logics, false).ToString(), "No.①: Spend 100 Prism\nOR\nNo.②: Exp at least 500");
    EXPECT_EQ(Group({}).ToString(), "");
    EXPECT_EQ((UnlockLogic{static_cast<LogicType>(4), "Prism", ComparisonType::Equals, "0"}.ToString()),
              "<UNKNOWN>");

    const auto& numbers = group.CircleNumbers();
    EXPECT_EQ(numbers.front(), "No.①");
    // Labels count from 1 and the list from 0, so index 9 holds ten. Twenty labels are available.
    EXPECT_EQ(numbers[9], "No.⑩");
    EXPECT_EQ(numbers.back(), "No.⑳");
    EXPECT_EQ(&group.CircleNumbers(), &numbers);  // computed once
}

TEST_F(UnlockTest, ChaptersUnlockOnlyWhenTheCatalogueHasThem) {
    manager_->AllChaptersName["Afterglow"] = "Afterglow";
    for (const char* shipped : {"Beginner", "Prelude", "Chapter1", "Chapter2", "Chapter3", "PackTwins",
                                "PackCosmos", "Develop", "All"})
        EXPECT_TRUE(GlobalUnlockSystem::IsChapterUnlocked(shipped)) << shipped;
    // Being in the catalogue is not enough; a chapter outside the ones open from the start needs a
    // stored unlock.
    EXPECT_FALSE(GlobalUnlockSystem::IsChapterUnlocked("Afterglow"));

    GlobalUnlockSystem::SetChapterUnlocked("Nowhere");
    EXPECT_FALSE(GlobalUnlockSystem::IsChapterUnlocked("Nowhere"));
    // Unlocking an unknown chapter leaves no trace: not even an empty list is written.
    EXPECT_FALSE(TovPrefs::HasKey(GlobalUnlockSystem::ChapterListKey()));

    GlobalUnlockSystem::SetChapterUnlocked("Afterglow");
    GlobalUnlockSystem::SetChapterUnlocked("Afterglow");
    EXPECT_TRUE(GlobalUnlockSystem::IsChapterUnlocked("Afterglow"));
    EXPECT_EQ(GlobalUnlockSystem::ChapterListKey(), StringEncryptor::Encrypt("UnlockedList_Chapter"));
    // The second unlock of the same chapter added no duplicate entry, and the list is stored
    // without a separate save call.
    EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>(GlobalUnlockSystem::ChapterListKey(), {}),
              std::vector<std::string>{"Afterglow"});
    Restart();
    EXPECT_TRUE(GlobalUnlockSystem::IsChapterUnlocked("Afterglow"));
}

TEST_F(UnlockTest, HitSoundsUnlockPerNoteType) {
    EXPECT_TRUE(GlobalUnlockSystem::IsHitSoundUnlocked("Annular", "Drag"));
    EXPECT_TRUE(GlobalUnlockSystem::IsHitSoundUnlocked("Default", "Flick"));
    EXPECT_FALSE(GlobalUnlockSystem::IsHitSoundUnlocked("Crystal", "Click"));
    GlobalUnlockSystem::SetHitSoundUnlocked("Crystal", "Click");
    GlobalUnlockSystem::SetHitSoundUnlocked("Crystal", "Click");
    EXPECT_TRUE(GlobalUnlockSystem::IsHitSoundUnlocked("Crystal", "Click"));
    // The unlock is tied to the pair of sound and note type, so Click says nothing about Drag.
    EXPECT_FALSE(GlobalUnlockSystem::IsHitSoundUnlocked("Crystal", "Drag"));
    // The list of hit sounds is found under this name only; with another one, unlocks already
    // stored would no longer be seen.
    EXPECT_EQ(GlobalUnlockSystem::HitSoundListKey(), StringEncryptor::Encrypt("UnlockedList_Level"));
    EXPECT_EQ(TovPrefs::GetClass<std::vector<std::string>>(GlobalUnlockSystem::HitSoundListKey(), {}),
              std::vector<std::string>{"Crystal_Click"});
}

TEST_F(UnlockTest, DifficultiesAndThePlayingContext) {
    auto level = std::make_shared<Data::LevelData>();
    level->identifier = "L";
    // The level offers four difficulties but opens three by default, which leaves Havoc as the one
    // to unlock.
    level->levelHarder = LevelHarder::Easy | LevelHarder::Parallel | LevelHarder::Rhythm | LevelHarder::Havoc;
    level->levelHarderDefault = LevelHarder::Easy | LevelHarder::Parallel | LevelHarder::Rhythm;
    // A combined value asks for each of its flags, and both Easy and Rhythm are open by default.
    EXPECT_TRUE(GlobalUnlockSystem::IsLevelUnlocked(*level, LevelHarder::Easy | LevelHarder::Rhythm));
    EXPECT_FALSE(GlobalUnlockSystem::IsLevelUnlocked(*level, LevelHarder::Havoc));
    GlobalUnlockSystem::SetLevelUnlocked(*level, LevelHarder::Havoc);
    // The unlocked set joins the defaults with the stored unlock, which here adds up to everything
    // the level offers.
    EXPECT_EQ(level->UnlockedHarder(), level->levelHarder);

    auto other = std::make_shared<Data::LevelData>();
    const auto chapter = std::make_shared<Data::ChapterData>("C", "c", std::vector{level, other});
    EXPECT_FALSE(GlobalUnlockSystem::CheckLevel(*level));  // no chapter yet
    GlobalUnlockSystem::PutChapter(chapter);
    EXPECT_TRUE(GlobalUnlockSystem::CheckLevel(*other));
    EXPECT_EQ(GlobalUnlockSystem::GetIndex(*other), 1);
    EXPECT_EQ(GlobalUnlockSystem::NextLevel(*level), other);
    // The last level of the chapter has no successor; the search does not wrap round to the first.
    EXPECT_EQ(GlobalUnlockSystem::NextLevel(*other), nullptr);
    const Data::LevelData copy = *level;  // equal fields, another object
    // Levels are found by object identity, so callers must pass the chapter's own object; anything
    // else gives -1.
    EXPECT_EQ(GlobalUnlockSystem::GetIndex(copy), -1);

    const auto first = Testing::Record(1, 0, 0, 0);
    const auto second = Testing::Record(2, 0, 0, 0);
    GlobalUnlockSystem::PutScoreRecord(first);
    GlobalUnlockSystem::PutScoreRecord(second);
    EXPECT_EQ(GlobalUnlockSystem::PlayingRecord(), second);
    // Each put moves the record that was playing into the last-played slot, so after two puts the
    // first is still reachable.
    EXPECT_EQ(GlobalUnlockSystem::LastPlayedRecord(), first);
    GlobalUnlockSystem::PutLevel(level);
    EXPECT_EQ(GlobalUnlockSystem::PlayingLevel(), level);
    // Level and chapter were each put only once, so there was nothing earlier to move into their
    // last-played slots.
    EXPECT_EQ(GlobalUnlockSystem::LastPlayedLevel(), nullptr);
    EXPECT_EQ(GlobalUnlockSystem::LastPlayedChapter(), nullptr);
}

}  // namespace
}  // namespace TOVAMI::Global
