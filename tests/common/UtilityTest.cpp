/*
 * Covers the general helpers: sorting, running an action with its errors caught, walking over
 * collections, a keyed list that keeps its slots, and the conversion between numbers and text. The
 * tests are independent of each other and work on values in memory. Where a helper reports through
 * the log, a capture is opened before the call so that its lines can be compared.
 */
#include "common/Utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "common/DictionaryList.h"
#include "engine/Log.h"

using namespace TOVAMI::Utils;
using TOVAMI::Engine::ScopedLogCapture;

namespace {
struct Keyed {
    int key;
    int tag;  // distinguishes equal keys
    // Compares the key alone, so two items with different tags still count as equal.
    int CompareTo(const Keyed& other) const { return key < other.key ? -1 : (key > other.key ? 1 : 0); }
};
}  // namespace

TEST(FastSort, SortsAndLeavesAbsentOrEmptyAlone) {
    std::vector<int> v{3, 1, 2};
    Utility::FastSort(v);
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3}));

    std::vector<int> empty;
    EXPECT_TRUE(Utility::FastSort(empty).empty());
    // An optional without a value is passed through and stays empty; it does not become an empty
    // list.
    std::optional<std::vector<int>> absent;
    EXPECT_FALSE(Utility::FastSort(absent).has_value());

    int array[] = {5, -1, 5, 0};
    Utility::FastSort(array);
    EXPECT_TRUE(std::is_sorted(std::begin(array), std::end(array)));

    std::vector<int> descending{1, 2, 3};
    // The comparison returns a signed number as CompareTo does. For a = 1 and b = 2 it gives 1,
    // which puts the larger value first.
    Utility::FastSort(descending, [](int a, int b) { return b - a; });
    EXPECT_EQ(descending, (std::vector<int>{3, 2, 1}));
}

TEST(FastSort, MatchesSortedOrderOnRandomInput) {
    // The fixed seed makes a failing round repeatable. Lengths run from 0 to 39 and values from 0
    // to 9, so empty lists and many equal values occur.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<int> v(rng() % 40);
        for (auto& x : v) x = static_cast<int>(rng() % 10);
        auto expected = v;
        std::sort(expected.begin(), expected.end());
        Utility::FastSort(v);
        ASSERT_EQ(v, expected);
    }
}

TEST(FastSort, EqualElementsFollowThePartitionScheme) {
    // Traced by hand through the partition: pivot (1,a) goes to the back, the equal (1,b) moves
    // ahead of it.
    std::vector<Keyed> v{{1, 0}, {1, 1}, {0, 2}};
    Utility::FastSort(v);
    std::vector<int> tags;
    for (const auto& k : v) tags.push_back(k.tag);
    // The sort is not stable: tag 0 came before tag 1 in the input and ends up behind it. Another
    // partition scheme could sort correctly and still fail here.
    EXPECT_EQ(tags, (std::vector<int>{2, 1, 0}));
}

TEST(TryAndCatch, Outcomes) {
    ScopedLogCapture log;
    // An empty function has nothing that can fail, so it counts as success.
    EXPECT_TRUE(Utility::TryAndCatch({}));
    EXPECT_TRUE(Utility::TryAndCatch([] {}));
    EXPECT_FALSE(Utility::TryAndCatch([] { throw std::runtime_error("x"); }));
    EXPECT_TRUE(log.Entries().empty());  // no handler: false without a log line

    std::string handled;
    EXPECT_FALSE(Utility::TryAndCatch([] { throw std::runtime_error("boom"); },
                                      [&](const std::exception& e) { handled = e.what(); }));
    EXPECT_EQ(handled, "boom");
    // The thrown int is not a std::exception, yet the handler is called. What the handler throws
    // is caught as well and logged, so nothing escapes to the caller.
    EXPECT_FALSE(Utility::TryAndCatch([] { throw 42; },
                                      [](const std::exception&) { throw std::logic_error("handler"); }));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Failed To Catch Error!\nhandler"});
}

TEST(ForEach, ElementsIndexesAndPairs) {
    std::vector<std::string> seen;
    Utility::ForEach(std::vector<std::string>{"a", "b"}, [&](const std::string& s) { seen.push_back(s); });
    Utility::ForEachIndexed(std::vector<std::string>{"c"},
                            [&](const std::string& s, int i) { seen.push_back(s + std::to_string(i)); });
    // For a map the action receives the key and the value as two arguments, not as one pair.
    Utility::ForEach(std::map<std::string, int>{{"k", 1}},
                     [&](const std::string& k, int v) { seen.push_back(k + std::to_string(v)); });
    std::function<void(int)> none;
    Utility::ForEach(std::vector<int>{1}, none);  // an absent action does nothing
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c0", "k1"}));
}

TEST(DictionaryList, DeleteKeepsSlotsAndMissingKeyThrows) {
    Tools::DictionaryList<std::string, int> list(4);
    EXPECT_TRUE(list.TryAdd("a", 1));
    EXPECT_TRUE(list.TryAdd("b", 2));
    EXPECT_TRUE(list.TryAdd("c", 3));
    EXPECT_FALSE(list.TryAdd("a", 9));
    EXPECT_TRUE(list.TryDelete("b"));
    EXPECT_FALSE(list.TryDelete("b"));
    EXPECT_TRUE(list.TryAdd("d", 4));
    // The deleted "b" leaves an empty slot and "d" goes behind "c", so the positions of the other
    // values do not move.
    EXPECT_EQ(list.Values(), (std::vector<std::optional<int>>{1, std::nullopt, 3, 4}));

    try {
        (void)list["b"];
        // Without this the test would pass if the lookup threw nothing.
        FAIL() << "expected an index error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Key b is out of DictionaryList's range.");
    }
    int value = 0;
    EXPECT_TRUE(list.TryGetValue("c", value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(list.TryGetValue("b", value));

    // Set changes only a key that is present; it never adds one.
    list.Set("c", 30);
    list.Set("zz", 5);  // absent: nothing happens
    EXPECT_EQ(list["c"], 30);
    EXPECT_FALSE(list.ContainsKey("zz"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.Values().empty());
}

#include "common/NumberText.h"

TEST(NumberText, FormatsShortestFloat32Text) {
    // The text is the shortest that still reads back as the same float, so 0.1f gives "0.1"
    // without the digits a double would show. Exponents have at least two digits.
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0.1"}, {1.0f, "1"}, {-2.5f, "-2.5"}, {1e-7f, "1e-07"}, {0.06656f, "0.06656"},
        {16777216.0f, "16777216"}, {std::nanf(""), "NaN"}, {-INFINITY, "-Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatFloat(value), text);
    // ".0" is added only to text that would otherwise look like an integer; one with a point or an
    // exponent stays as it is.
    EXPECT_EQ(FormatFloatWithPoint(1.0f), "1.0");
    EXPECT_EQ(FormatFloatWithPoint(0.1f), "0.1");
    EXPECT_EQ(FormatFloatWithPoint(1e-7f), "1e-07");
}

TEST(NumberText, ParsesOnlyWholeDecimalNumbers) {
    EXPECT_EQ(ParseInt32("-12"), -12);
    EXPECT_EQ(ParseInt32("+7"), 7);
    // The whole text must be the number: spaces, a second sign, a lone sign and a value too large
    // for 32 bits give no result.
    for (const char* bad : {"", "1.5", " 1", "1 ", "0x10", "+-1", "99999999999", "-"})
        EXPECT_FALSE(ParseInt32(bad).has_value()) << bad;
    EXPECT_EQ(ParseFloat("0.1"), 0.1f);
    EXPECT_EQ(ParseFloat("-.5"), -0.5f);
    EXPECT_EQ(ParseFloat("1e3"), 1000.0f);
    // Digits may be missing on one side of the point but not on both, as the lone "." below shows.
    // An exponent needs digits before and after the "e".
    EXPECT_EQ(ParseFloat("+2."), 2.0f);
    for (const char* bad : {"", "inf", "nan", "-inf", "1,5", "0x1p3", " 1", "1e", "e3", "."})
        EXPECT_FALSE(ParseFloat(bad).has_value()) << bad;
}
