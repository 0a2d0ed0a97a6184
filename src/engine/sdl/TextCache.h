#pragma once
// Laid-out texts kept between frames: an unchanged text costs a hash lookup per frame, no layout
// and no glyph rendering. Entries unused for a few seconds of frames are dropped.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Render.h"
#include "engine/sdl/FontLibrary.h"

namespace TOVAMI::Engine::Sdl {

// One glyph bitmap placed relative to the text box's top-left corner (y down), whole pixels.
struct GlyphQuad {
    int Page = 0;
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
    bool HasColor = false;  // a rich-text colour; otherwise the draw's tint
    Color SpanColor{1, 1, 1, 1};
    bool Outline = false;
};

struct CachedText {
    std::vector<GlyphQuad> Quads;  // outline rings first, then the glyphs
    Vector2 Size{0};               // laid-out width and height, pixels
    int PixelSize = 0;
    int LineCount = 0;
};

class TextCache {
public:
    explicit TextCache(FontLibrary& fonts) : fonts_(fonts) {}

    // The laid-out text of `draw` (its ScreenRect gives the box; its position does not matter).
    const CachedText& Get(const TextDraw& draw);
    // Drops entries not used in the last `keepFrames` frames; call once per frame.
    void EndFrame(long long frame, long long keepFrames = 600);
    std::size_t Size() const { return entries_.size(); }
    // Layouts made since the cache was created (diagnostics and tests).
    long long LayoutCount() const { return layouts_; }

private:
    struct Key {
        std::string Text, Font, Language;
        float Width, Height, Scale, FontSize, MinFontSize, LetterSpacing, LineSpacing, OutlineWidth;
        TextAnchor Alignment;
        bool Wrap, RichText, ShrinkToFit;
    };
    struct Entry {
        Key EntryKey;
        CachedText Text;
        std::uint64_t Generation = 0;
        long long LastUsed = 0;
    };
    static std::uint64_t Hash(const TextDraw& draw);
    static bool Matches(const Key& key, const TextDraw& draw);
    void Build(const TextDraw& draw, CachedText& into);

    FontLibrary& fonts_;
    std::unordered_multimap<std::uint64_t, Entry> entries_;
    long long frame_ = 0;
    long long layouts_ = 0;
};

}  // namespace TOVAMI::Engine::Sdl
