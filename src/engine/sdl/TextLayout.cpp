/*
 * Turns a string with optional colour and size tags into glyphs positioned in a box, y down from
 * its top-left corner. The text is parsed once into styled spans, and a layout pass at one base
 * size then makes atoms with advances, breaks them into lines, measures the line heights and
 * places the glyphs. Glyph measurements come from the caller's metrics object, so nothing is
 * rendered here. When shrinking is allowed, the pass is repeated at different sizes in a binary
 * search for the largest one that fits. Anything that does not parse as a tag stays in the text as
 * typed.
 */
#include "engine/sdl/TextLayout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/Utf8.h"

namespace TOVAMI::Engine::Sdl {

namespace {

// ---- UTF-8 -----------------------------------------------------------------------------------

void AppendCodePoints(std::string_view text, std::u32string& into) {
    // NextCodePoint moves i past the bytes it reads, so the loop has no increment of its own.
    for (std::size_t i = 0; i < text.size();) into.push_back(NextCodePoint(text, i));
}

// ---- tags ------------------------------------------------------------------------------------

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, which is enough for tag and colour names and does not depend
        // on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Returns -1 for anything that is not a hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The number must use up the whole value and be positive and finite: "30px", "0", "-5" and "inf"
// are refused. On failure `into` is left as it was.
bool ParseSize(std::string_view value, float& into) {
    if (value.empty()) return false;
    float parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error != std::errc() || end != value.data() + value.size() || !(parsed > 0) || !std::isfinite(parsed)) return false;
    into = parsed;
    return true;
}

// None means the text is no tag and stays visible; Ignored means a known tag that is removed but
// changes no style.
enum class TagKind { None, ColorOpen, ColorClose, SizeOpen, SizeClose, Ignored };

// TagColor matters only for ColorOpen and Size only for SizeOpen.
struct Tag {
    TagKind Kind = TagKind::None;
    Color TagColor{1, 1, 1, 1};
    float Size = 0;
};

// `inner` is the text between '<' and '>'.
Tag ParseTag(std::string_view inner) {
    Tag tag;
    // Blanks are not trimmed, so "color = red" is no tag and shows up as text.
    if (EqualsIgnoreCase(inner, "/color")) tag.Kind = TagKind::ColorClose;
    else if (EqualsIgnoreCase(inner, "/size")) tag.Kind = TagKind::SizeClose;
    else if (EqualsIgnoreCase(inner, "b") || EqualsIgnoreCase(inner, "/b") || EqualsIgnoreCase(inner, "i") ||
             EqualsIgnoreCase(inner, "/i"))
        tag.Kind = TagKind::Ignored;
    else if (inner.size() > 6 && EqualsIgnoreCase(inner.substr(0, 6), "color=")) {
        std::string_view value = inner.substr(6);
        // The length check keeps a single quote character from counting as both the opening and
        // the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // A colour that cannot be read leaves Kind at None, so the whole tag remains in the text.
        if (ParseTagColor(value, tag.TagColor)) tag.Kind = TagKind::ColorOpen;
    } else if (inner.size() > 5 && EqualsIgnoreCase(inner.substr(0, 5), "size=")) {
        // Quotes are not removed here, so only a bare number is accepted.
        if (ParseSize(inner.substr(5), tag.Size)) tag.Kind = TagKind::SizeOpen;
    }
    return tag;
}

// ---- character classes -----------------------------------------------------------------------

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0x00A0; }

// Scripts written without spaces between words: CanBreakBetween allows a line break on either side
// of these characters.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) ||   // radicals
           (c >= 0x3000 && c <= 0x303F) ||   // CJK punctuation
           (c >= 0x3040 && c <= 0x30FF) ||   // kana
           (c >= 0x3100 && c <= 0x31FF) ||   // bopomofo, kana extensions
           (c >= 0x3400 && c <= 0x4DBF) ||   // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||   // unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||   // hangul
           (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||   // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);   // supplementary ideographs
}

// Characters a line must not begin with.
bool IsClosing(char32_t c) {
    // Besides closing punctuation, this holds small kana, iteration marks and the long vowel mark,
    // which belong to the character before them.
    static constexpr std::u32string_view closing =
        U")]}>,.:;!?%\u2019\u201D\u2026\u2025\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF09\uFF3D\uFF5D"
        U"\u300D\u300F\u3011\u3015\u3009\u300B\u3017\u3019\u30FC\u30FB\u3005\u309D\u309E\u30FD\u30FE"
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6";
    return closing.find(c) != std::u32string_view::npos;
}

// Characters a line must not end with.
bool IsOpening(char32_t c) {
    // Opening brackets and quotes, which must stay with the text that follows them.
    static constexpr std::u32string_view opening =
        U"([{<\u2018\u201C\uFF08\uFF3B\uFF5B\u300C\u300E\u3010\u3014\u3008\u300A\u3016\u3018";
    return opening.find(c) != std::u32string_view::npos;
}

// ---- layout ----------------------------------------------------------------------------------

struct Atom {
    char32_t Code;
    int PixelSize;
    float Advance;  // glyph advance + kerning with the previous atom + letter spacing
    // Kept apart so that the spacing after the last atom of a line can be taken off again.
    float Spacing;  // the letter spacing inside Advance
    bool HasColor;
    Color SpanColor;
    bool Space;
    bool Newline;
};

// A range of indices into the atom list. A newline atom belongs to neither the line it ends nor
// the next one.
struct Line {
    std::size_t Begin;
    std::size_t End;  // exclusive, trailing spaces included
    float Width;      // trailing spaces and the last letter spacing left out
};

// The share of a line's free width that goes to its left: 0 for left, 0.5 for centred and 1 for
// right alignment.
float HorizontalFactor(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter: return 0.5f;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

// The share of the box's free height that goes above the text.
float VerticalFactor(TextAnchor a) {
    switch (a) {
        case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight: return 0.5f;
        case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

// Trailing spaces are dropped first, and then the letter spacing of the last remaining atom.
// Advances of 10, 10 and a space of 5, with 2 of spacing inside each, give 20 - 2 = 18. A line of
// nothing but spaces has width 0.
float LineWidth(const std::vector<Atom>& atoms, std::size_t begin, std::size_t end) {
    while (end > begin && atoms[end - 1].Space) --end;
    float width = 0;
    for (std::size_t i = begin; i < end; ++i) width += atoms[i].Advance;
    if (end > begin) width -= atoms[end - 1].Spacing;
    return width;
}

// Makes one complete layout at the given base size and reports in Fits whether it stays inside the
// box; choosing another size is left to LayoutText.
TextLayout LayoutAtSize(const TextLayoutRequest& request, const std::vector<TextSpan>& spans, int basePixels,
                        IGlyphMetrics& metrics) {
    TextLayout layout;
    layout.PixelSize = basePixels;
    // The fallback keeps the division below from having a zero or negative divisor.
    const float fontSize = request.FontSize > 0 ? request.FontSize : 1.0f;
    const float ratio = static_cast<float>(basePixels) / fontSize;  // pixels per layout unit at this size
    const float spacing = request.LetterSpacing * ratio;

    std::vector<Atom> atoms;
    for (const TextSpan& span : spans) {
        // Sizes from tags shrink along with the base. In 44 unit text laid out at 22 pixels the
        // ratio is 0.5, so a span of size 30 becomes 15 pixels.
        const int pixels = span.Size > 0 ? std::max(1, static_cast<int>(std::lround(span.Size * ratio))) : basePixels;
        for (const char32_t code : span.Text) {
            // Dropping the carriage return makes "\r\n" count as one line break.
            if (code == U'\r') continue;
            Atom atom{code, pixels, 0, 0, span.HasColor, span.SpanColor, IsSpace(code), code == U'\n'};
            if (!atom.Newline) {
                atom.Advance = metrics.Advance(code, pixels) + spacing;
                atom.Spacing = spacing;
                // Kerning is looked up only between neighbours of the same pixel size, and not
                // across a newline.
                if (!atoms.empty() && !atoms.back().Newline && atoms.back().PixelSize == pixels)
                    atom.Advance += metrics.Kerning(atoms.back().Code, code, pixels);
            }
            atoms.push_back(atom);
        }
    }

    // Greedy line breaking.
    std::vector<Line> lines;
    // A box without width turns wrapping off; newlines still break lines.
    const bool wrap = request.Wrap && request.Width > 0;
    std::size_t begin = 0;
    // The advance used so far on the current line, spaces included.
    float x = 0;
    std::size_t lastBreak = 0;  // 0: no break opportunity on this line yet
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Atom& atom = atoms[i];
        if (atom.Newline) {
            lines.push_back({begin, i, LineWidth(atoms, begin, i)});
            begin = i + 1;
            x = 0;
            lastBreak = 0;
            continue;
        }
        // Remembers the latest place where this line may end; atom i would then begin the next
        // one.
        if (i > begin && CanBreakBetween(atoms[i - 1].Code, atom.Code)) lastBreak = i;
        // Spaces never start a new line, so they may run past the edge. The atom's own letter
        // spacing is left out: at x = 90, an advance of 12 with 2 of spacing still fits a width of
        // 100. Requiring i > begin puts at least one atom on each line, even in a box narrower
        // than a glyph, and 0.01 absorbs rounding errors.
        if (wrap && i > begin && !atom.Space && x + atom.Advance - atom.Spacing > request.Width + 0.01f) {
            // A word with no break opportunity is split right before the atom that overflows.
            const std::size_t at = lastBreak > begin ? lastBreak : i;
            lines.push_back({begin, at, LineWidth(atoms, begin, at)});
            begin = at;
            while (begin < i && atoms[begin].Space) ++begin;
            x = 0;
            lastBreak = 0;
            // Atoms between the break and i have moved to the new line, so their width and break
            // opportunities are worked out again. With a break at 5 and i = 8, atoms 5, 6 and 7
            // are added up.
            for (std::size_t k = begin; k < i; ++k) {
                if (k > begin && CanBreakBetween(atoms[k - 1].Code, atoms[k].Code)) lastBreak = k;
                x += atoms[k].Advance;
            }
            // The loop above stops before atom i, so the opportunity directly in front of it is
            // checked here.
            if (i > begin && CanBreakBetween(atoms[i - 1].Code, atom.Code)) lastBreak = i;
        }
        x += atom.Advance;
    }
    // A newline at the end opens one more, empty line: "a\n" has two lines, while an empty text
    // has none.
    if (begin < atoms.size() || (!atoms.empty() && atoms.back().Newline))
        lines.push_back({begin, atoms.size(), LineWidth(atoms, begin, atoms.size())});

    // Vertical metrics per line: the tallest size on the line sets it.
    struct LineBox {
        float Ascent, Descent, Skip;
    };
    std::vector<LineBox> boxes;
    boxes.reserve(lines.size());
    const LineMetrics baseMetrics = metrics.Line(basePixels);
    for (const Line& line : lines) {
        LineBox box{0, 0, 0};
        bool any = false;
        int lastSize = -1;
        LineMetrics m{};
        for (std::size_t i = line.Begin; i < line.End; ++i) {
            // Metrics are fetched again only when the size changes within the line.
            if (atoms[i].PixelSize != lastSize) {
                lastSize = atoms[i].PixelSize;
                m = metrics.Line(lastSize);
            }
            box.Ascent = std::max(box.Ascent, m.Ascent);
            box.Descent = std::max(box.Descent, m.Descent);
            box.Skip = std::max(box.Skip, m.LineSkip);
            any = true;
        }
        // An empty line has no atoms to measure, so it takes the height of the base size.
        if (!any) box = {baseMetrics.Ascent, baseMetrics.Descent, baseMetrics.LineSkip};
        boxes.push_back(box);
    }

    // A first run over the baselines finds the total height, which vertical alignment needs before
    // glyphs can be placed. Two lines with ascent 40, descent 10, skip 52 and line spacing 1 give
    // 40 + 52 + 10 = 102.
    float baseline = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        baseline += l == 0 ? boxes[l].Ascent : boxes[l].Skip * request.LineSpacing;
    }
    layout.LineCount = static_cast<int>(lines.size());
    layout.Height = lines.empty() ? 0.0f : baseline + boxes.back().Descent;
    for (const Line& line : lines) layout.Width = std::max(layout.Width, line.Width);

    const float hx = HorizontalFactor(request.Alignment);
    // For a height of 102 in a box of 200, middle alignment starts at 49. Text taller than the box
    // gives a negative value, so it sticks out evenly when centred and at the top when aligned to
    // the bottom.
    const float top = (request.Height - layout.Height) * VerticalFactor(request.Alignment);
    baseline = top;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Has to advance exactly as in the measuring run above, or the text would no longer match
        // the height it was aligned by.
        baseline += l == 0 ? boxes[l].Ascent : boxes[l].Skip * request.LineSpacing;
        const Line& line = lines[l];
        float pen = (request.Width - line.Width) * hx;
        for (std::size_t i = line.Begin; i < line.End; ++i) {
            const Atom& atom = atoms[i];
            // Spaces produce no glyph but still move the pen.
            if (!atom.Space)
                layout.Glyphs.push_back({atom.Code, atom.PixelSize, pen, baseline, atom.HasColor, atom.SpanColor});
            pen += atom.Advance;
        }
    }
    // Half a pixel of tolerance. Width is checked even with wrapping on, because a single glyph
    // can be wider than the box.
    layout.Fits = layout.Height <= request.Height + 0.5f && layout.Width <= request.Width + 0.5f;
    return layout;
}

}  // namespace

// Accepts # with six or eight hexadecimal digits, or a colour name in any letter case. `into` is
// written only on success.
bool ParseTagColor(std::string_view value, Color& into) {
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        // Alpha starts at 1 and keeps that value when only six digits are given.
        std::array<float, 4> channels{1, 1, 1, 1};
        for (std::size_t c = 0; c < hex.size() / 2; ++c) {
            const int high = HexDigit(hex[2 * c]);
            const int low = HexDigit(hex[2 * c + 1]);
            if (high < 0 || low < 0) return false;
            // In #7CFF8AC0 the last pair, C0, is 12 × 16 + 0 = 192, an alpha of about 0.75.
            channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
        }
        into = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    struct Named {
        std::string_view Name;
        Color Value;
    };
    // "green" is the half-bright one; full green is called "lime".
    static const std::array<Named, 14> names{{
        {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},    {"lime", {0, 1, 0, 1}},         {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},      {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.647f, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}}, {"clear", {0, 0, 0, 0}},
    }};
    for (const Named& named : names) {
        if (EqualsIgnoreCase(named.Name, value)) {
            into = named.Value;
            return true;
        }
    }
    return false;
}

// With tags off the result is exactly one span, even for empty text. With tags on, empty spans are
// removed, so the result can be empty.
std::vector<TextSpan> ParseRichText(std::string_view text, bool richText) {
    std::vector<TextSpan> spans;
    if (!richText) {
        spans.emplace_back();
        AppendCodePoints(text, spans.back().Text);
        return spans;
    }
    // Open tags are kept on two separate stacks, so a closing tag brings back the enclosing value,
    // and colour and size tags may overlap. With b in blue inside a red "a b c", c is red again.
    std::vector<Color> colors;
    std::vector<float> sizes;
    const auto current = [&] {
        TextSpan span;
        span.HasColor = !colors.empty();
        if (span.HasColor) span.SpanColor = colors.back();
        // Size 0 stands for the base size of the text.
        span.Size = sizes.empty() ? 0.0f : sizes.back();
        return span;
    };
    spans.push_back(current());
    // An empty last span is overwritten, so several tags in a row do not leave empty spans between
    // them.
    const auto restyle = [&] {
        if (spans.back().Text.empty()) spans.back() = current();
        else spans.push_back(current());
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            // A '<' with no '>' after it is ordinary text.
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                const Tag tag = ParseTag(text.substr(i + 1, close - i - 1));
                // For an unknown tag only the '<' is copied as text, and scanning goes on right
                // behind it. In "<<b>x" the first try reads "<b" and fails, the second finds the b
                // tag, and "<x" remains.
                if (tag.Kind != TagKind::None) {
                    switch (tag.Kind) {
                        case TagKind::ColorOpen: colors.push_back(tag.TagColor); break;
                        // A closing tag with nothing open changes no style but is still taken out
                        // of the text.
                        case TagKind::ColorClose: if (!colors.empty()) colors.pop_back(); break;
                        case TagKind::SizeOpen: sizes.push_back(tag.Size); break;
                        case TagKind::SizeClose: if (!sizes.empty()) sizes.pop_back(); break;
                        default: break;
                    }
                    if (tag.Kind != TagKind::Ignored) restyle();
                    i = close + 1;
                    continue;
                }
            }
        }
        spans.back().Text.push_back(NextCodePoint(text, i));
    }
    std::erase_if(spans, [](const TextSpan& s) { return s.Text.empty(); });
    return spans;
}

// The order of the tests matters: the bans come before the permissions, so a closing mark is not
// parted from the text even after a space. Breaks fall after a space, not before it, which leaves
// spaces at the end of the earlier line.
bool CanBreakBetween(char32_t before, char32_t after) {
    if (IsSpace(after)) return false;
    if (IsClosing(after)) return false;
    if (IsOpening(before)) return false;
    if (IsSpace(before)) return true;
    // A hyphen allows a break behind it unless a digit follows, so "-5" stays together.
    if (before == U'-' && !(after >= U'0' && after <= U'9')) return true;
    return IsCjk(before) || IsCjk(after);
}

TextLayout LayoutText(const TextLayoutRequest& request, IGlyphMetrics& metrics) {
    const std::vector<TextSpan> spans = ParseRichText(request.Text, request.RichText);
    // Rounds to whole pixels and never goes below 1, so an empty or tiny size still gives a valid
    // layout.
    const int largest = std::max(1, static_cast<int>(std::lround(request.FontSize * request.Scale)));
    if (!request.ShrinkToFit) return LayoutAtSize(request, spans, largest, metrics);

    TextLayout layout = LayoutAtSize(request, spans, largest, metrics);
    if (layout.Fits) return layout;
    // Clamping to the largest size keeps the search range in order when MinFontSize is above
    // FontSize.
    const int smallest = std::clamp(static_cast<int>(std::lround(request.MinFontSize * request.Scale)), 1, largest);
    // Largest fitting size in [smallest, largest − 1]; `smallest` when none fits.
    int low = smallest;
    // The largest size has just failed, so the search begins one pixel below it.
    int high = largest - 1;
    int found = -1;
    while (low <= high) {
        // Relies on smaller sizes fitting whenever a larger one does. For sizes 22 to 43 the first
        // trial is 32; if it fits, 33 to 43 remain, otherwise 22 to 31, and at most five trials
        // are needed.
        const int middle = low + (high - low) / 2;
        TextLayout trial = LayoutAtSize(request, spans, middle, metrics);
        if (trial.Fits) {
            found = middle;
            // The best layout so far is kept, so the winning size need not be laid out again.
            layout = std::move(trial);
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // Nothing fitted: the text is laid out at the smallest size and may stick out of the box,
    // which Fits tells the caller.
    if (found < 0) return LayoutAtSize(request, spans, smallest, metrics);
    return layout;
}

}  // namespace TOVAMI::Engine::Sdl
