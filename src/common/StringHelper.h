#pragma once
// Ordinal, left-to-right, non-overlapping splitting used by the chart reader and elsewhere.

#include <string>
#include <string_view>
#include <vector>

namespace TOVAMI::Utils::Tools {

class StringHelper {
public:
    // Pieces between occurrences of `splitStr` (must not be empty). With `ignoreSpace`, blank
    // pieces before an occurrence are dropped; the piece after the last occurrence is always kept.
    static std::vector<std::string> FastSplit(std::string_view str, std::string_view splitStr,
                                              bool ignoreSpace);

    // Exactly `length` slots (none when length <= 0): slot i gets the text up to the next
    // occurrence, or the whole rest when none is left (then filling stops). Text after the
    // length-th occurrence is dropped; with `ignoreSpace` a blank piece leaves its slot "".
    static std::vector<std::string> FastSplit(std::string_view str, std::string_view splitStr, int length,
                                              bool ignoreSpace);

    // Allocation-free form of the fixed-count split for hot readers: the pieces are views into
    // `str`, `out` must hold `length` elements and is filled the same way.
    static void FastSplitInto(std::string_view str, std::string_view splitStr, bool ignoreSpace,
                              std::string_view* out, int length);

    static std::string FastReplace(std::string_view str, std::string_view originStr, std::string_view desStr);
};

}  // namespace TOVAMI::Utils::Tools
