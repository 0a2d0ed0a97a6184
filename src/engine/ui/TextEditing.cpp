/*
 * Moves through UTF-8 by whole code points, so that carets and counts don't land inside a
 * multi-byte character.
 */
#include "engine/ui/TextEditing.h"

namespace TOVAMI::Engine::UI {

std::size_t PreviousBoundary(std::string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    if (pos == 0) return 0;
    // Steps back one byte, then over continuation bytes: in "aé" (61 C3 A9), 3 becomes 2, then 1.
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0u) == 0x80u) --pos;
    return pos;
}

std::size_t NextBoundary(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    DecodeUtf8(text, pos);
    return pos;
}

std::size_t CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) DecodeUtf8(text, pos);
    return count;
}

std::string SanitizeTypedText(std::string_view text, bool multiLine) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = DecodeUtf8(text, pos);
        // Dropped even when multiLine, so a pasted CR LF ends up as one LF.
        if (c == U'\r') continue;
        if (c == U'\n' ? !multiLine : (c < 0x20 || c == 0x7F)) continue;
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace TOVAMI::Engine::UI
