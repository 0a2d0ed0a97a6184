/*
 * Splits and replaces text by searching for a separator from left to right, each search resuming
 * just past the last hit, so matches never overlap. The fixed-count split into strings runs on the
 * one that fills views, then copies the pieces.
 */
#include "common/StringHelper.h"

#include <stdexcept>

#include "common/Utf8.h"

namespace TOVAMI::Utils::Tools {
namespace {

// An empty piece counts as blank, since the loop finds nothing to reject. NextCodePoint moves pos
// forward.
bool IsBlank(std::string_view piece) {
    std::size_t pos = 0;
    while (pos < piece.size())
        if (!IsWhiteSpace(NextCodePoint(piece, pos))) return false;
    return true;
}

// An empty separator would match at the current start every time without advancing it, so the
// unbounded loops would never end.
void RequireSeparator(std::string_view splitStr) {
    if (splitStr.empty()) throw std::invalid_argument("StringHelper: the separator must not be empty");
}

}  // namespace

// With "," and ignoreSpace, "a,,b," gives "a", "b" and "": the blank between the commas is
// dropped, the tail is kept.
std::vector<std::string> StringHelper::FastSplit(std::string_view str, std::string_view splitStr,
                                                 bool ignoreSpace) {
    RequireSeparator(splitStr);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t hit = str.find(splitStr); hit != std::string_view::npos;
         hit = str.find(splitStr, start)) {
        const std::string_view piece = str.substr(start, hit - start);
        if (!(ignoreSpace && IsBlank(piece))) pieces.emplace_back(piece);
        start = hit + splitStr.size();
    }
    pieces.emplace_back(str.substr(start));
    return pieces;
}

void StringHelper::FastSplitInto(std::string_view str, std::string_view splitStr, bool ignoreSpace,
                                 std::string_view* out, int length) {
    RequireSeparator(splitStr);
    // Cleared first, because a blank piece or an early end leaves slots unwritten.
    for (int i = 0; i < length; ++i) out[i] = {};
    std::size_t start = 0;
    for (int slot = 0; slot < length; ++slot) {
        const std::size_t hit = str.find(splitStr, start);
        if (hit == std::string_view::npos) {
            const std::string_view rest = str.substr(start);
            if (!(ignoreSpace && IsBlank(rest))) out[slot] = rest;
            return;
        }
        const std::string_view piece = str.substr(start, hit - start);
        if (!(ignoreSpace && IsBlank(piece))) out[slot] = piece;
        start = hit + splitStr.size();
    }
}

std::vector<std::string> StringHelper::FastSplit(std::string_view str, std::string_view splitStr, int length,
                                                 bool ignoreSpace) {
    // Tested before the cast below, which would turn a negative length into a huge size.
    if (length <= 0) {
        RequireSeparator(splitStr);
        return {};
    }
    std::vector<std::string_view> views(static_cast<std::size_t>(length));
    FastSplitInto(str, splitStr, ignoreSpace, views.data(), length);
    return {views.begin(), views.end()};
}

std::string StringHelper::FastReplace(std::string_view str, std::string_view originStr, std::string_view desStr) {
    RequireSeparator(originStr);
    std::string result;
    result.reserve(str.size());
    std::size_t start = 0;
    for (std::size_t hit = str.find(originStr); hit != std::string_view::npos;
         hit = str.find(originStr, start)) {
        // Inserted text is not searched again: replacing "aa" with "b" in "aaa" gives "ba".
        result.append(str.substr(start, hit - start)).append(desStr);
        start = hit + originStr.size();
    }
    result.append(str.substr(start));
    return result;
}

}  // namespace TOVAMI::Utils::Tools
