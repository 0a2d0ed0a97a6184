/*
 * Converts between UTF-8 bytes and code points, and trims white space on top of that. The
 * functions keep no state: the caller's position carries a walk through the text from one decode
 * to the next. Trimming drives the decoder forward and tests each result, so ill-formed bytes,
 * which come back as U+FFFD, count as content and stay.
 */
#include "engine/Utf8.h"

namespace TOVAMI::Engine {

// `pos` must be below text.size(), since the lead byte is read unchecked. Every path advances
// `pos` by at least one byte, so loops over a text end.
char32_t NextCodePoint(std::string_view text, std::size_t& pos, bool allowSurrogates) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;  // range of the second byte; later bytes are always 80..BF
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;                       // no overlong forms
        if (lead == 0xED && !allowSurrogates) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (overlong only) and F5 and up land here, one U+FFFD
        // for each byte.
        ++pos;
        return U'\uFFFD';
    }
    std::size_t i = pos + 1;
    for (int k = 1; k < length; ++k, ++i) {
        if (i >= text.size() || at(i) < low || at(i) > high) {
            // The offending byte is not consumed, as it may start the next character.
            pos = i;
            return U'\uFFFD';
        }
        // E2 82 AC builds up 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (at(i) & 0x3F);
        low = 0x80, high = 0xBF;
    }
    pos = i;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Decoding moves a copy, so `begin` stays in front of the first character to keep.
        std::size_t next = begin;
        if (!IsWhiteSpace(NextCodePoint(text, next))) break;
        begin = next;
    }
    // Holds for text that is all white space: the result is empty.
    std::size_t end = begin;
    // Scans forward and moves `end` only past characters to keep, so inner spaces survive: " a b "
    // gives begin 1, end 4.
    for (std::size_t pos = begin; pos < text.size();)
        if (!IsWhiteSpace(NextCodePoint(text, pos))) end = pos;
    return text.substr(begin, end - begin);
}

}  // namespace TOVAMI::Engine
