#pragma once
// UTF-8 helpers for text widgets: walking code points, caret steps and validation of typed or
// pasted text.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Utf8.h"

namespace TOVAMI::Engine::UI {

// The code point at `pos`; advances `pos` past it (engine/Utf8.h).
inline char32_t DecodeUtf8(std::string_view text, std::size_t& pos) { return NextCodePoint(text, pos); }
// The byte index of the code point boundary before / after `pos` (clamped to the text).
std::size_t PreviousBoundary(std::string_view text, std::size_t pos);
std::size_t NextBoundary(std::string_view text, std::size_t pos);
// Number of code points.
std::size_t CountCodePoints(std::string_view text);
// `text` with invalid sequences replaced by U+FFFD and control characters (below U+0020, and
// U+007F) dropped, line breaks kept only when `multiLine`.
std::string SanitizeTypedText(std::string_view text, bool multiLine);

}  // namespace TOVAMI::Engine::UI
