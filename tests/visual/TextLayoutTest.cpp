// Text layout on fixed metrics: rich-text spans, line breaking (spaces, CJK, punctuation rules),
// alignment, spacing and shrink-to-fit. Glyph advances here: Latin half the size, CJK the size,
// a space a quarter; lines have ascent 0.8, descent 0.2 and line skip 1.2 of the size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sdl/TextLayout.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

class FixedMetrics final : public IGlyphMetrics {
public:
    float Advance(char32_t code, int pixelSize) override {
        const float size = static_cast<float>(pixelSize);
        if (code == U' ') return size * 0.25f;
        return code >= 0x2E80 ? size : size * 0.5f;
    }
    LineMetrics Line(int pixelSize) override {
        const float size = static_cast<float>(pixelSize);
        return {size * 0.8f, size * 0.2f, size * 1.2f};
    }
};

TextLayout Lay(std::string_view text, float width, float height, float size = 10, bool wrap = true) {
    FixedMetrics metrics;
    TextLayoutRequest request;
    request.Text = text;
    request.FontSize = size;
    request.Width = width;
    request.Height = height;
    request.Wrap = wrap;
    return LayoutText(request, metrics);
}

// The laid-out lines as UTF-32 strings (spaces are not glyphs, so they do not appear).
std::vector<std::u32string> Lines(const TextLayout& layout) {
    std::vector<std::u32string> lines;
    float baseline = -1;
    for (const LaidGlyph& g : layout.Glyphs) {
        if (g.Baseline != baseline) {
            lines.emplace_back();
            baseline = g.Baseline;
        }
        lines.back().push_back(g.Code);
    }
    return lines;
}

TEST(RichTextTest, SplitsAtColourAndSizeTagsAndLeavesOtherTextAlone) {
    struct Case {
        const char* Text;
        std::vector<std::u32string> Spans;
        std::vector<bool> Coloured;
        std::vector<float> Sizes;
    };
    const std::vector<Case> cases = {
        {"plain", {U"plain"}, {false}, {0}},
        {"<color=#FF0000>red</color> rest", {U"red", U" rest"}, {true, false}, {0, 0}},
        {"<size=20>big</size>", {U"big"}, {false}, {20}},
        {"<color=red>a<size=10>b</size>c</color>", {U"a", U"b", U"c"}, {true, true, true}, {0, 10, 0}},
        {"<b>bold</b> <i>x</i>", {U"bold x"}, {false}, {0}},
        // Not tags: unknown names, bad colours, no closing '>'.
        {"<foo>x", {U"<foo>x"}, {false}, {0}},
        {"<color=#GG0000>x", {U"<color=#GG0000>x"}, {false}, {0}},
        {"a <color=#FF0000", {U"a <color=#FF0000"}, {false}, {0}},
        {"<size=-3>x", {U"<size=-3>x"}, {false}, {0}},
        // A closing tag without its opening one changes nothing.
        {"</color>x", {U"x"}, {false}, {0}},
        // Malformed UTF-8 becomes U+FFFD, one per bad byte.
        {"a\xFF\xC3", {U"a\uFFFD\uFFFD"}, {false}, {0}},
        {"中文", {U"中文"}, {false}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::vector<TextSpan> spans = ParseRichText(c.Text, true);
        ASSERT_EQ(spans.size(), c.Spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].Text, c.Spans[i]);
            EXPECT_EQ(spans[i].HasColor, c.Coloured[i]);
            EXPECT_EQ(spans[i].Size, c.Sizes[i]);
        }
    }
    // Without rich text the tags are text.
    const std::vector<TextSpan> raw = ParseRichText("<b>x</b>", false);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].Text, U"<b>x</b>");
}

TEST(RichTextTest, ReadsColourValues) {
    struct Case {
        const char* Value;
        bool Valid;
        Color Expected;
    };
    const std::vector<Case> cases = {
        {"#FF8000", true, {1, 128 / 255.0f, 0, 1}},
        {"#00FF0080", true, {0, 1, 0, 128 / 255.0f}},
        {"#abcdef", true, {0xAB / 255.0f, 0xCD / 255.0f, 0xEF / 255.0f, 1}},
        {"White", true, {1, 1, 1, 1}},
        {"#FFF", false, {}},
        {"#FF00001", false, {}},
        {"nocolour", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        Color parsed{-1, -1, -1, -1};
        EXPECT_EQ(ParseTagColor(c.Value, parsed), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(parsed, c.Expected);
        }
    }
}

TEST(TextLayoutTest, BreaksLatinAtSpacesAndCjkBetweenCharacters) {
    struct Case {
        const char* Text;
        float Width;
        std::vector<std::u32string> Lines;
    };
    const std::vector<Case> cases = {
        // "aaaa bbbb" is 42.5 wide; the next word does not fit.
        {"aaaa bbbb cccc", 45, {U"aaaabbbb", U"cccc"}},
        // Spaces at the end of a line take no room.
        {"aaaa    bbbb", 20, {U"aaaa", U"bbbb"}},
        // A word longer than the line is cut between letters.
        {"aaaaaaaaaa", 25, {U"aaaaa", U"aaaaa"}},
        {"一二三四五", 25, {U"一二", U"三四", U"五"}},
        // A full stop never starts a line: the character before it moves down too.
        {"一二。三", 20, {U"一", U"二。", U"三"}},
        // An opening bracket never ends a line.
        {"一「二」", 30, {U"一", U"「二」"}},
        // Latin inside CJK breaks at the CJK boundary.
        {"中文abc中文", 40, {U"中文abc", U"中文"}},
        {"line\nnext", 100, {U"line", U"next"}},
        {"no wrap needed", 1000, {U"nowrapneeded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const TextLayout layout = Lay(c.Text, c.Width, 1000);
        EXPECT_EQ(Lines(layout), c.Lines);
        EXPECT_EQ(layout.LineCount, static_cast<int>(c.Lines.size()));
    }
}

TEST(TextLayoutTest, EmptyLinesCountAndUnwrappedTextKeepsOneLine) {
    EXPECT_EQ(Lay("a\n\nb", 100, 100).LineCount, 3);
    EXPECT_EQ(Lay("a\n", 100, 100).LineCount, 2);
    EXPECT_EQ(Lay("", 100, 100).LineCount, 0);
    EXPECT_EQ(Lay("", 100, 100).Height, 0);
    const TextLayout unwrapped = Lay("aaaa bbbb cccc", 20, 100, 10, false);
    EXPECT_EQ(unwrapped.LineCount, 1);
    EXPECT_FLOAT_EQ(unwrapped.Width, 65);
    EXPECT_FALSE(unwrapped.Fits);
}

TEST(TextLayoutTest, AlignsEachLineAndTheBlock) {
    struct Case {
        TextAnchor Alignment;
        float FirstX;    // of "aaaa", 20 wide, in a 100 × 50 box
        float Baseline;  // block 10 high: ascent 8
    };
    const std::vector<Case> cases = {
        {TextAnchor::UpperLeft, 0, 8},     {TextAnchor::UpperCenter, 40, 8}, {TextAnchor::UpperRight, 80, 8},
        {TextAnchor::MiddleLeft, 0, 28},   {TextAnchor::MiddleCenter, 40, 28}, {TextAnchor::LowerRight, 80, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Alignment));
        FixedMetrics metrics;
        TextLayoutRequest request;
        request.Text = "aaaa";
        request.FontSize = 10;
        request.Width = 100;
        request.Height = 50;
        request.Alignment = c.Alignment;
        const TextLayout layout = LayoutText(request, metrics);
        ASSERT_EQ(layout.Glyphs.size(), 4u);
        EXPECT_FLOAT_EQ(layout.Glyphs[0].X, c.FirstX);
        EXPECT_FLOAT_EQ(layout.Glyphs[0].Baseline, c.Baseline);
    }
    // Lines of different widths are centred one by one.
    FixedMetrics metrics;
    TextLayoutRequest request;
    request.Text = "aaaa\naa";
    request.FontSize = 10;
    request.Width = 100;
    request.Height = 100;
    request.Alignment = TextAnchor::UpperCenter;
    const TextLayout layout = LayoutText(request, metrics);
    EXPECT_FLOAT_EQ(layout.Glyphs[0].X, 40);
    EXPECT_FLOAT_EQ(layout.Glyphs[4].X, 45);
    EXPECT_FLOAT_EQ(layout.Glyphs[4].Baseline - layout.Glyphs[0].Baseline, 12);
}

TEST(TextLayoutTest, SpacingScaleAndTagSizes) {
    FixedMetrics metrics;
    TextLayoutRequest request;
    request.Text = "ab<size=20>c</size>";
    request.FontSize = 10;
    request.Scale = 2;  // 20-pixel glyphs; letter spacing 3 units = 6 pixels
    request.LetterSpacing = 3;
    request.LineSpacing = 1.5f;
    request.Width = 1000;
    request.Height = 1000;
    const TextLayout layout = LayoutText(request, metrics);
    ASSERT_EQ(layout.Glyphs.size(), 3u);
    EXPECT_EQ(layout.PixelSize, 20);
    EXPECT_EQ(layout.Glyphs[2].PixelSize, 40);
    EXPECT_FLOAT_EQ(layout.Glyphs[1].X, 10 + 6);
    EXPECT_FLOAT_EQ(layout.Glyphs[2].X, 2 * (10 + 6));
    EXPECT_FLOAT_EQ(layout.Width, 2 * (10 + 6) + 20);  // no spacing after the last character
    // The tallest size sets the line: ascent 32.
    EXPECT_FLOAT_EQ(layout.Glyphs[0].Baseline, 32);

    request.Text = "a\nb";
    const TextLayout twoLines = LayoutText(request, metrics);
    EXPECT_FLOAT_EQ(twoLines.Glyphs[1].Baseline - twoLines.Glyphs[0].Baseline, 24 * 1.5f);
}

TEST(TextLayoutTest, ShrinksToTheLargestSizeThatFits) {
    struct Case {
        const char* Text;
        float Width, Height;
        bool Wrap;
        float MinFontSize;
        int Expected;  // pixel size
    };
    const std::vector<Case> cases = {
        {"aaaaaaaaaa", 200, 100, false, 1, 20},  // fits at full size
        {"aaaaaaaaaa", 60, 100, false, 1, 12},   // 10 × 6 = 60
        {"aaaaaaaaaa", 60, 100, false, 14, 14},  // nothing fits: the minimum
        // Wrapped: at 13 px three characters share a line and two lines are 28.6 high.
        {"一二三四", 40, 30, true, 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        FixedMetrics metrics;
        TextLayoutRequest request;
        request.Text = c.Text;
        request.FontSize = 20;
        request.MinFontSize = c.MinFontSize;
        request.ShrinkToFit = true;
        request.Wrap = c.Wrap;
        request.Width = c.Width;
        request.Height = c.Height;
        const TextLayout layout = LayoutText(request, metrics);
        EXPECT_EQ(layout.PixelSize, c.Expected);
        if (c.Expected > static_cast<int>(c.MinFontSize)) {
            EXPECT_TRUE(layout.Fits);
        }
    }
}

TEST(TextLayoutTest, BreakOpportunities) {
    struct Case {
        char32_t Before, After;
        bool Expected;
    };
    const std::vector<Case> cases = {
        {U' ', U'a', true},  {U'a', U' ', false}, {U'a', U'b', false}, {U'-', U'a', true},
        {U'-', U'1', false}, {U'中', U'文', true}, {U'a', U'中', true}, {U'中', U'。', false},
        {U'「', U'中', false}, {U'中', U'ー', false}, {U'中', U'ッ', false}, {U'(', U'a', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanBreakBetween(c.Before, c.After), c.Expected)
            << "U+" << std::hex << static_cast<int>(c.Before) << " U+" << static_cast<int>(c.After);
}

TEST(TextLayoutTest, TaggedColoursReachTheGlyphs) {
    const TextLayout layout = Lay("a<color=#00FF00>b</color>c", 100, 100);
    ASSERT_EQ(layout.Glyphs.size(), 3u);
    EXPECT_FALSE(layout.Glyphs[0].HasColor);
    EXPECT_TRUE(layout.Glyphs[1].HasColor);
    EXPECT_EQ(layout.Glyphs[1].SpanColor, Color(0, 1, 0, 1));
    EXPECT_FALSE(layout.Glyphs[2].HasColor);
}

}  // namespace
}  // namespace TOVAMI::Tests
