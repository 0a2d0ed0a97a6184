#pragma once
// Text layout without fonts or GL: rich-text spans, line breaking, alignment and shrink-to-fit over
// a glyph-metrics source. The font library supplies the metrics and the renderer turns the laid
// out glyphs into quads; the layout itself is plain arithmetic, so tests run it on fake metrics.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

namespace TOVAMI::Engine::Sdl {

// ---- rich text -----------------------------------------------------------------------------

// A run of code points with one colour and size. Colour and size are absent where no tag set them.
struct TextSpan {
    std::u32string Text;
    bool HasColor = false;
    Color SpanColor{1, 1, 1, 1};
    float Size = 0;  // layout units from a <size=N> tag; 0: the block's size
};

// Decodes UTF-8 (an invalid byte becomes U+FFFD) and, with `richText`, splits it at
// <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>, </color>, <size=N>, </size> (nestable); <b>, <i>
// and their closing tags are accepted and ignored. Anything else that looks like a tag stays text.
std::vector<TextSpan> ParseRichText(std::string_view text, bool richText);

// "#RRGGBB", "#RRGGBBAA" or a colour name (white, black, red, …); false when it is neither.
bool ParseTagColor(std::string_view value, Color& into);

// ---- metrics -------------------------------------------------------------------------------

struct LineMetrics {
    float Ascent = 0;    // above the baseline, pixels
    float Descent = 0;   // below the baseline, pixels (positive)
    float LineSkip = 0;  // baseline to baseline, pixels
};

class IGlyphMetrics {
public:
    virtual ~IGlyphMetrics() = default;
    // Horizontal advance of `code` at `pixelSize`, pixels.
    virtual float Advance(char32_t code, int pixelSize) = 0;
    // Extra advance between the pair (usually ≤ 0), pixels.
    virtual float Kerning(char32_t /*left*/, char32_t /*right*/, int /*pixelSize*/) { return 0; }
    virtual LineMetrics Line(int pixelSize) = 0;
};

// ---- layout --------------------------------------------------------------------------------

struct TextLayoutRequest {
    std::string_view Text;
    bool RichText = true;
    float Scale = 1;           // pixels per layout unit
    float FontSize = 32;       // layout units
    float MinFontSize = 1;     // layout units, with ShrinkToFit
    bool ShrinkToFit = false;
    bool Wrap = true;
    float Width = 0;           // pixels; the box the text is aligned (and wrapped) in
    float Height = 0;
    TextAnchor Alignment = TextAnchor::UpperLeft;
    float LetterSpacing = 0;   // layout units
    float LineSpacing = 1;
};

struct LaidGlyph {
    char32_t Code = 0;
    int PixelSize = 0;
    float X = 0;         // pen position from the box's left edge, pixels
    float Baseline = 0;  // from the box's top edge, downwards, pixels
    bool HasColor = false;
    Color SpanColor{1, 1, 1, 1};
};

struct TextLayout {
    std::vector<LaidGlyph> Glyphs;  // spaces and line breaks left out
    float Width = 0;                // widest line, pixels
    float Height = 0;               // all lines, pixels
    int PixelSize = 0;              // the block's size after shrinking
    int LineCount = 0;
    bool Fits = true;               // inside Width × Height (the width only counts without Wrap)
};

// Lays the request out. With ShrinkToFit the largest whole pixel size between MinFontSize and
// FontSize that fits is used (MinFontSize when none does).
TextLayout LayoutText(const TextLayoutRequest& request, IGlyphMetrics& metrics);

// Whether a line may break between `before` and `after` (CJK text breaks between characters except
// before closing and after opening punctuation; other text at spaces and after hyphens).
bool CanBreakBetween(char32_t before, char32_t after);

}  // namespace TOVAMI::Engine::Sdl
