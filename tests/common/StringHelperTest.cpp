/*
 * Pins down how text is cut at a separator and how parts of it are replaced. Two tables of cases
 * run FastSplit, one without a limit and one with a fixed piece count, and a last test covers
 * replacement and the empty separator, which both forms of the split refuse.
 */
#include "common/StringHelper.h"

#include <gtest/gtest.h>

using TOVAMI::Utils::Tools::StringHelper;
using Pieces = std::vector<std::string>;

TEST(StringHelper, ListSplit) {
    struct Case {
        std::string text, sep;
        bool ignoreSpace;
        Pieces expected;
    };
    // With ignoreSpace set, " ,a, ," is cut into a blank, "a", a blank and an empty rest. The two
    // blanks are dropped, the rest stays.
    const Case cases[] = {
        {"", ",", false, {""}},
        {"a,b,,c", ",", false, {"a", "b", "", "c"}},
        {"a,b,,c", ",", true, {"a", "b", "c"}},
        {" ,a, ,", ",", true, {"a", ""}},  // the last piece is always kept
        {"@,?,12", ",", false, {"@", "?", "12"}},
        {"a::b:::c", "::", false, {"a", "b", ":c"}},  // left to right, no overlap
        {"abc", ",", true, {"abc"}},
        {"a\u3000,b", ",", true, {"a\u3000", "b"}},
        {"\u3000,b", ",", true, {"b"}},  // ideographic space is white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringHelper::FastSplit(c.text, c.sep, c.ignoreSpace), c.expected) << c.text;
}

TEST(StringHelper, FixedCountSplit) {
    struct Case {
        std::string text;
        int length;
        bool ignoreSpace;
        Pieces expected;
    };
    // The length fixes the size of the result: missing pieces are filled with empty strings, text
    // beyond the last slot is dropped, and zero or less gives an empty list.
    const Case cases[] = {
        {"a b  c", 4, false, {"a", "b", "", "c"}},
        {"a b  c", 2, false, {"a", "b"}},
        {"a b", 4, false, {"a", "b", "", ""}},  // filling stops at the rest
        {"a b  c", 4, true, {"a", "b", "", "c"}},  // a blank piece still uses its slot
        {"a b c ", 3, true, {"a", "b", "c"}},
        {"x", 0, false, {}},
        {"x", -3, false, {}},
        {"", 2, false, {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringHelper::FastSplit(c.text, " ", c.length, c.ignoreSpace), c.expected)
            << c.text << " / " << c.length;
}

TEST(StringHelper, ReplaceAndEmptySeparator) {
    EXPECT_EQ(StringHelper::FastReplace("a--b--", "--", "+"), "a+b+");
    // Matching goes from the left, so the odd "a" is left at the end.
    EXPECT_EQ(StringHelper::FastReplace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(StringHelper::FastReplace("", "x", "y"), "");
    EXPECT_THROW(StringHelper::FastSplit("a", "", false), std::invalid_argument);
    EXPECT_THROW(StringHelper::FastSplit("a", "", 2, false), std::invalid_argument);
}
