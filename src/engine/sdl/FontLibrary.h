#pragma once
// Fonts through fontconfig and SDL2_ttf: faces by family or file, per-language CJK forms (the
// Noto Sans CJK collection by default), glyph metrics and glyph bitmaps cached in a GlyphAtlas.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/sdl/GlyphAtlas.h"
#include "engine/sdl/TextLayout.h"

typedef struct _TTF_Font TTF_Font;

namespace TOVAMI::Engine::Sdl {

// A glyph's bitmap in the atlas. Left and Top place it: its left edge at pen x + Left, its top edge
// Top pixels above the baseline. Width 0 for blank glyphs (spaces).
struct GlyphImage {
    int Page = -1;
    int X = 0, Y = 0, Width = 0, Height = 0;
    int Left = 0;
    int Top = 0;
};

struct FontFile {
    std::string Path;
    int Index = 0;  // face in a collection (.ttc)
    bool operator==(const FontFile&) const = default;
};

// The family name for a language when no font is asked for: the matching Noto Sans CJK face.
std::string DefaultFamilyFor(std::string_view language);
// A fontconfig language code for the text's language ("zh-cn", "zh-tw", "ja", …; "" when unknown).
std::string FontconfigLanguage(std::string_view language);
// The file fontconfig picks for `family` (and `language`) in the regular or the bold weight; none
// when fontconfig finds nothing.
std::optional<FontFile> MatchFont(std::string_view family, std::string_view language, bool bold = false);
// Splits a ":bold" at the end of a font request off (case-insensitive): "Noto Sans CJK JP:bold"
// is that family in bold, ":bold" alone the default family in bold.
bool SplitBold(std::string_view& font);
// A font that has `code`; none when no installed font has it.
std::optional<FontFile> MatchCharacter(char32_t code);

class FontLibrary {
public:
    // `defaultFont` replaces the per-language default family: a family name, or a font file
    // ("path" or "path#index"). Empty: Noto Sans CJK SC/TC/JP by language. A request may end in
    // ":bold" for the bold weight of a family (not of a file).
    explicit FontLibrary(std::string defaultFont = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face for a draw's font and language; −1 when no font can be opened (logged once).
    int Face(std::string_view font, std::string_view language);
    const FontFile& FaceFile(int face) const { return faces_[static_cast<std::size_t>(face)]->File; }

    // Characters the face lacks come from another installed font that has them (found once per
    // character); only when none has one does the face's missing-glyph box show.
    float Advance(int face, char32_t code, int pixelSize);
    float Kerning(int face, char32_t left, char32_t right, int pixelSize);
    LineMetrics Line(int face, int pixelSize);
    bool HasGlyph(int face, char32_t code);
    // The glyph's bitmap (rendered and packed on first use); with `outline` > 0 the outline ring of
    // that many pixels. When the atlas is full it is emptied and Generation() changes.
    const GlyphImage& Glyph(int face, char32_t code, int pixelSize, int outline);

    const GlyphAtlas& Atlas() const { return atlas_; }
    // Changes whenever earlier GlyphImage placements became invalid.
    std::uint64_t Generation() const { return generation_; }

private:
    struct FaceData {
        FontFile File;
        TTF_Font* Fill = nullptr;
        TTF_Font* Outline = nullptr;
        int FillSize = 0;
        int OutlineSize = 0;
        int OutlineWidth = 0;
    };
    TTF_Font* Sized(FaceData& face, int pixelSize);
    TTF_Font* SizedOutline(FaceData& face, int pixelSize, int outline);
    int OpenFace(const FontFile& file);
    // The face that draws `code` for text set in `face`.
    int DrawingFace(int face, char32_t code);
    GlyphImage Render(FaceData& face, char32_t code, int pixelSize, int outline, int ascent);

    std::string defaultFont_;
    bool ttfStarted_ = false;
    std::vector<std::unique_ptr<FaceData>> faces_;
    std::unordered_map<std::string, int> faceByRequest_;  // font + '\n' + language
    std::unordered_map<std::uint64_t, float> advances_;
    std::unordered_map<std::uint64_t, LineMetrics> lines_;
    std::unordered_map<std::uint64_t, GlyphImage> glyphs_;
    std::unordered_map<char32_t, int> fallbacks_;  // −1: no font has the character
    GlyphAtlas atlas_;
    std::uint64_t generation_ = 1;
    std::vector<std::uint8_t> scratch_;
};

// IGlyphMetrics over one face of a FontLibrary.
class FaceMetrics final : public IGlyphMetrics {
public:
    FaceMetrics(FontLibrary& library, int face) : library_(library), face_(face) {}
    float Advance(char32_t code, int pixelSize) override { return library_.Advance(face_, code, pixelSize); }
    float Kerning(char32_t left, char32_t right, int pixelSize) override {
        return library_.Kerning(face_, left, right, pixelSize);
    }
    LineMetrics Line(int pixelSize) override { return library_.Line(face_, pixelSize); }

private:
    FontLibrary& library_;
    int face_;
};

}  // namespace TOVAMI::Engine::Sdl
