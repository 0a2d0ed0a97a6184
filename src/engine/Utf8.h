#pragma once
// UTF-8 walking for everything that looks at characters rather than bytes: the one decoder of
// the engine and the game.

#include <cstddef>
#include <string>
#include <string_view>

namespace TOVAMI::Engine {

// Decodes the code point at `pos` and advances `pos` past it. An ill-formed sequence yields U+FFFD
// and advances past its maximal subpart (the longest prefix that can still start a well-formed
// sequence), so "E2 82 41" gives U+FFFD then 'A', as standard decoders do. `allowSurrogates`
// accepts ED A0..BF xx as a surrogate code point (the generalised form WTF-8 uses).
char32_t NextCodePoint(std::string_view text, std::size_t& pos, bool allowSurrogates = false);

// Appends `cp` as UTF-8 (surrogates are written as their three-byte form).
void AppendUtf8(std::string& out, char32_t cp);

// White space as the Unicode White_Space property defines it.
bool IsWhiteSpace(char32_t c);

// `text` without leading and trailing Unicode white space (ideographic spaces included).
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace TOVAMI::Engine
