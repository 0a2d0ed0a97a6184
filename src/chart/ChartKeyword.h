#pragma once
// The stored form of a version-4 chart writes each of the twelve number symbols (digits, minus
// sign, decimal point) as a punctuation character of its own. The reader restores them; the chart
// tool writes them. Both use this one table.

#include <array>
#include <string>
#include <string_view>

namespace TOVAMI::Utils {

class ChartKeyword {
public:
    struct Substitute {
        char Symbol;  // as it reads in the restored text
        char Stored;  // as it is written in the stored text
    };

    // In the order of the replacements. No stored character is a tag, a space, a line break or one
    // of the symbols, so the replacements cannot disturb one another and one pass does them all.
    // The stored header "#_" restores to "#4".
    static constexpr std::array<Substitute, 12> Table{{
        {'0', ')'}, {'1', '('}, {'2', '*'}, {'3', '&'}, {'4', '_'}, {'5', '$'},
        {'6', '<'}, {'7', '>'}, {'8', '{'}, {'9', '}'}, {'-', '|'}, {'.', ';'},
    }};

    // Stored text → restored text, in a single pass (equal to the twelve whole-text replacements).
    static std::string Restore(std::string_view stored);
    static void RestoreInPlace(std::string& text);
    // Restored text → stored text (the tool's encoder). Characters that are neither symbols nor
    // stored characters pass through; a stored character in `restored` would not read back, see
    // FindStoredCharacter.
    static std::string Store(std::string_view restored);

    static bool IsStoredCharacter(char c);
    // Position of the first stored character in `text`, or npos.
    static std::size_t FindStoredCharacter(std::string_view text);
};

}  // namespace TOVAMI::Utils
