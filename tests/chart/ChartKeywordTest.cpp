/*
 * Checks the character mapping that turns a readable chart text into its stored form and back. The
 * tests start from ChartKeyword::Table: its entries are tested for collisions, the one-pass
 * conversion is compared with replacing entry after entry, and Store and Restore are run as a
 * round trip. Each step leans on the one before, since a clash in the table would make restoring
 * ambiguous.
 */
#include "chart/ChartKeyword.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <string>

#include "chart/ChartUtility.h"
#include "common/StringHelper.h"

using TOVAMI::Utils::ChartKeyword;
using TOVAMI::Utils::ChartUtility;
using TOVAMI::Utils::Tools::StringHelper;

TEST(ChartKeyword, TableKeepsTheStoredFormUnambiguous) {
    const std::string symbols = "0123456789-.";
    const std::string tags = "#@!^?:,[]%~=";
    std::set<char> seenSymbols, seenStored;
    for (const auto& s : ChartKeyword::Table) {
        EXPECT_NE(symbols.find(s.Symbol), std::string::npos) << s.Symbol;
        // A stored character that is also a record tag would be turned into a number symbol by
        // restoring, and the record would lose its tag.
        EXPECT_EQ(tags.find(s.Stored), std::string::npos) << s.Stored;
        EXPECT_EQ(symbols.find(s.Stored), std::string::npos) << s.Stored;
        EXPECT_TRUE(s.Stored != ' ' && s.Stored != '\r' && s.Stored != '\n') << s.Symbol;
        EXPECT_TRUE(std::ispunct(static_cast<unsigned char>(s.Stored))) << s.Stored;
        seenSymbols.insert(s.Symbol);
        seenStored.insert(s.Stored);
    }
    EXPECT_EQ(seenSymbols.size(), 12u);
    EXPECT_EQ(seenStored.size(), 12u);
    // The stored header "#_" reads "#4" once restored.
    EXPECT_EQ(ChartUtility::ConvertChartKeyword(ChartUtility::V4), ChartUtility::V4Restored);
    EXPECT_EQ(ChartKeyword::Store("#4"), "#_");
}

TEST(ChartKeyword, OnePassEqualsTheTwelveReplacementsInOrder) {
    // Random texts over every stored character, every symbol, tags, spaces, line breaks and a few
    // other bytes (including non-ASCII ones).
    std::string alphabet = "#@!^?:,[]%~= \r\nabcxyzE+\xC3\xA9\xFF";
    for (const auto& s : ChartKeyword::Table) alphabet += {s.Symbol, s.Stored};
    // The fixed seed gives the same 300 texts in each run, so a failure can be repeated.
    std::mt19937 rng(42);
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 200, ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        std::string expected = text;
        // Replacing in sequence gives the same as one pass only because no stored character is
        // also a symbol: otherwise a later step would change what an earlier one wrote.
        for (const auto& s : ChartKeyword::Table)
            expected = StringHelper::FastReplace(expected, std::string(1, s.Stored), std::string(1, s.Symbol));
        ASSERT_EQ(ChartUtility::ConvertChartKeyword(text), expected) << text;
    }
}

TEST(ChartKeyword, StoreAndRestoreAreInverseOnRestoredText) {
    const std::string restored = "#4\n@,? 12\n! -120\n^ 0.5 1.5e+2\n, 0 3 1 2 7 0 1 0.25 6 -1 0 -0.5 9\n~ note\r\n";
    const std::string stored = ChartKeyword::Store(restored);
    EXPECT_EQ(ChartKeyword::FindStoredCharacter(restored), std::string::npos);
    for (const char symbol : std::string("0123456789-."))
        EXPECT_EQ(stored.find(symbol), std::string::npos) << symbol;
    EXPECT_EQ(ChartKeyword::Restore(stored), restored);
    // Text the stored form uses for a number symbol is found, so the tool can refuse it.
    EXPECT_EQ(ChartKeyword::FindStoredCharacter("#4\n~ (note)"), 5u);
}
