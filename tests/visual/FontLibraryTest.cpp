// Fonts through fontconfig and SDL2_ttf: the CJK face per language (each draws its own forms of
// the shared ideographs), the font override, characters from fallback fonts, glyph placement.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "engine/sdl/FontLibrary.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

// The coverage of a glyph's bitmap, row by row.
std::vector<std::uint8_t> Bitmap(const FontLibrary& fonts, const GlyphImage& glyph) {
    // Holds only coverage, not the place on the page, so two glyphs compare equal when they are
    // drawn alike, wherever the atlas put them. A glyph without an image gives an empty list.
    std::vector<std::uint8_t> pixels;
    const AtlasPage& page = fonts.Atlas().Pages()[static_cast<std::size_t>(glyph.Page)];
    for (int y = 0; y < glyph.Height; ++y)
        for (int x = 0; x < glyph.Width; ++x)
            pixels.push_back(page.Pixels[static_cast<std::size_t>((glyph.Y + y) * page.Width + glyph.X + x)]);
    return pixels;
}

TEST(FontLibraryTest, EachLanguageGetsItsOwnFormsOfTheSharedIdeographs) {
    // Without the CJK fonts the language cannot select a regional face, so the comparison would
    // say nothing.
    if (!MatchFont("Noto Sans CJK SC", "zh-cn")) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    FontLibrary fonts;
    const int simplified = fonts.Face("", "zh-Hans");
    const int traditional = fonts.Face("", "zh-Hant");
    const int japanese = fonts.Face("", "ja");
    ASSERT_GE(simplified, 0);
    // English and an unspecified language both fall back to the simplified Chinese face.
    EXPECT_EQ(fonts.Face("", "en"), simplified);
    EXPECT_EQ(fonts.Face("", ""), simplified);
    EXPECT_NE(traditional, simplified);
    EXPECT_NE(japanese, simplified);
    // 骨, 令 and 返 are drawn differently in each of the three regions.
    for (const char32_t code : {U'骨', U'令', U'返'}) {
        const auto sc = Bitmap(fonts, fonts.Glyph(simplified, code, 40, 0));
        const auto tc = Bitmap(fonts, fonts.Glyph(traditional, code, 40, 0));
        const auto jp = Bitmap(fonts, fonts.Glyph(japanese, code, 40, 0));
        // All three pairs are compared, because two faces that differ from a third may still equal
        // each other.
        EXPECT_NE(sc, jp);
        EXPECT_NE(sc, tc);
        EXPECT_NE(tc, jp);
    }
    // Latin letters are the same in every face of the collection.
    EXPECT_EQ(Bitmap(fonts, fonts.Glyph(simplified, U'g', 40, 0)), Bitmap(fonts, fonts.Glyph(japanese, U'g', 40, 0)));
}

TEST(FontLibraryTest, BoldIsAskedForByASuffix) {
    struct Case {
        std::string_view request, rest;
        bool bold;
    };
    // The suffix matches in either case shown, and only after a colon: plain "bold" stays a family
    // name.
    for (const Case& c : {Case{":bold", "", true}, Case{"Noto Sans CJK JP:Bold", "Noto Sans CJK JP", true},
                          Case{"Noto Sans CJK JP", "Noto Sans CJK JP", false}, Case{"bold", "bold", false}}) {
        std::string_view font = c.request;
        // SplitBold shortens the view it is given, so it has to run before the remaining name is
        // checked; c.request keeps the full text for the message.
        EXPECT_EQ(SplitBold(font), c.bold) << c.request;
        EXPECT_EQ(font, c.rest) << c.request;
    }
    // The skip comes after the parsing checks, which need no installed fonts.
    if (!MatchFont("Noto Sans CJK SC", "zh-cn", true)) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    FontLibrary fonts;
    // Per language, the bold face of the same collection: heavier strokes, the region's forms.
    for (const char* language : {"zh-Hans", "zh-Hant", "ja", "en"}) {
        const int regular = fonts.Face("", language);
        const int bold = fonts.Face(":bold", language);
        ASSERT_GE(bold, 0) << language;
        EXPECT_NE(fonts.FaceFile(bold).Path, fonts.FaceFile(regular).Path) << language;
        EXPECT_NE(fonts.FaceFile(bold).Path.find("Bold"), std::string::npos) << language;
        // The regular and bold collections list their regions in the same order, so the same index
        // means the same regional forms.
        EXPECT_EQ(fonts.FaceFile(bold).Index, fonts.FaceFile(regular).Index) << language;
        // Sums the coverage of one ideograph as a measure of stroke weight; bold must have over 15
        // % more, so a regular sum of 1000 needs more than 1150.
        auto ink = [&](int face) {
            int sum = 0;
            for (const std::uint8_t v : Bitmap(fonts, fonts.Glyph(face, U'骨', 40, 0))) sum += v;
            return sum;
        };
        EXPECT_GT(ink(bold), ink(regular) * 1.15) << language;
    }
}

TEST(FontLibraryTest, GlyphsSitOnTheBaselineAndOutlinesSurroundThem) {
    if (!MatchFont("Noto Sans CJK SC", "zh-cn")) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    FontLibrary fonts;
    const int face = fonts.Face("", "en");
    const LineMetrics line = fonts.Line(face, 40);
    const GlyphImage capital = fonts.Glyph(face, U'H', 40, 0);
    const GlyphImage descender = fonts.Glyph(face, U'p', 40, 0);
    const GlyphImage ring = fonts.Glyph(face, U'H', 40, 3);
    // Top is measured upwards from the baseline, so Top - Height is the bottom edge of the bitmap:
    // a top of 29 and a height of 29 end at 0, while a negative result lies below the baseline.
    EXPECT_NEAR(capital.Top - capital.Height, 0, 1);  // H stands on the baseline
    EXPECT_GT(capital.Top, line.Ascent * 0.6f);
    EXPECT_LT(descender.Top - descender.Height, -5);  // p reaches below it
    // An outline of 3 pixels grows the image on both sides: left edge 3 less, top 3 more, width 6
    // more. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(ring.Left, capital.Left - 3, 1);
    EXPECT_NEAR(ring.Top, capital.Top + 3, 1);
    EXPECT_NEAR(ring.Width, capital.Width + 6, 1);
    // A space has no pixels but must still move the pen.
    EXPECT_EQ(fonts.Glyph(face, U' ', 40, 0).Width, 0);
    EXPECT_GT(fonts.Advance(face, U' ', 40), 0);
}

TEST(FontLibraryTest, MissingCharactersComeFromAnotherInstalledFont) {
    if (!MatchFont("Noto Sans CJK SC", "zh-cn")) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    constexpr char32_t heart = 0x2764;  // not in Noto Sans CJK
    if (!MatchCharacter(heart)) GTEST_SKIP() << "no installed font has U+2764";
    FontLibrary fonts;
    const int face = fonts.Face("", "zh-Hans");
    // HasGlyph answers for this face alone, while Glyph below may take the character from another
    // font.
    EXPECT_FALSE(fonts.HasGlyph(face, heart));
    const GlyphImage drawn = fonts.Glyph(face, heart, 40, 0);
    const GlyphImage box = fonts.Glyph(face, 0x10FFFD, 40, 0);  // no font has this: the face's box
    // Checked first because an empty image would also differ from the box and let the comparison
    // below pass.
    ASSERT_GT(drawn.Width, 0);
    EXPECT_NE(Bitmap(fonts, drawn), Bitmap(fonts, box));
}

TEST(FontLibraryTest, TheOverrideNamesAFileOrAFamily) {
    const std::optional<FontFile> japanese = MatchFont("Noto Sans CJK JP", "ja");
    // fontconfig answers an unknown family with a substitute, so a match alone does not prove that
    // the CJK font is there; the path is checked too.
    if (!japanese || japanese->Path.find("CJK") == std::string::npos) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    // A file override has the form path#index, where the index picks one face of a collection. It
    // applies to requests with an empty name.
    FontLibrary byFile(japanese->Path + "#" + std::to_string(japanese->Index));
    EXPECT_EQ(byFile.FaceFile(byFile.Face("", "zh-Hans")), *japanese);  // every language uses it
    FontLibrary byFamily("Noto Sans CJK JP");
    // The family override also wins over the language: traditional Chinese gets the Japanese face.
    EXPECT_EQ(byFamily.FaceFile(byFamily.Face("", "zh-Hant")), *japanese);

    ScopedLogCapture capture;
    FontLibrary unknown;
    const int face = unknown.Face("No Such Family 123", "en");
    EXPECT_GE(face, 0);  // fontconfig's best substitute
    ASSERT_EQ(capture.Warnings().size(), 1u);
    // rfind from position 0 tests for a prefix; the name of the substitute after it depends on the
    // installed fonts.
    EXPECT_EQ(capture.Warnings()[0].rfind("Text: no font \"No Such Family 123\"; using ", 0), 0u);
    unknown.Face("No Such Family 123", "en");
    EXPECT_EQ(capture.Warnings().size(), 1u);  // said once
}

}  // namespace
}  // namespace TOVAMI::Tests
