#pragma once
// Minimal UTF-8 walking for helpers that look at characters rather than bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace TOVAMI::Utils {

// Decodes the code point at `pos` and advances `pos` past it. An invalid sequence yields U+FFFD
// and advances by one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

// Appends `cp` as UTF-8 (surrogates are written as their three-byte form).
void AppendUtf8(std::string& out, char32_t cp);

// White space as the Unicode White_Space property defines it.
bool IsWhiteSpace(char32_t c);

}  // namespace TOVAMI::Utils
