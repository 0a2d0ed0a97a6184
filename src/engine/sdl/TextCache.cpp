/*
 * Turns text draws into lists of textured glyph quads and keeps the lists for later frames. A
 * lookup hashes the draw, confirms the full key, and lays the text out only when no entry matches
 * or the glyph atlas has been emptied since. The quads hold atlas coordinates, so each entry
 * records the font library's generation it was built against. Ending a frame moves the frame stamp
 * on and now and then removes entries that have gone unused.
 */
#include "engine/sdl/TextCache.h"

#include <bit>
#include <cmath>

namespace TOVAMI::Engine::Sdl {

namespace {

// 64-bit FNV-1a: each byte is xored in, then the value is multiplied by the prime.
struct Fnv {
    std::uint64_t Value = 14695981039346656037ull;
    // Without the closing step, text "ab" with font "c" would feed the same bytes as "a" with
    // "bc". The byte 0xFF does not occur in valid UTF-8.
    void Bytes(std::string_view bytes) {
        for (const char c : bytes) {
            Value ^= static_cast<unsigned char>(c);
            Value *= 1099511628211ull;
        }
        Value ^= 0xFF;  // separates consecutive fields
        Value *= 1099511628211ull;
    }
    // Hashes the bit pattern, so 0 and -0 differ here although Matches treats them as equal; the
    // cost is just a second entry.
    void Number(float f) {
        const auto bits = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) {
            Value ^= (bits >> (8 * i)) & 0xFF;
            Value *= 1099511628211ull;
        }
    }
};

}  // namespace

// Covers the same fields as Matches and Key; a new field that affects layout must be added to all
// three. Position, tint and outline colour stay out because the quads do not depend on them.
std::uint64_t TextCache::Hash(const TextDraw& d) {
    Fnv h;
    h.Bytes(d.Text);
    h.Bytes(d.Font);
    h.Bytes(d.Language);
    h.Number(d.ScreenRect.Width);
    h.Number(d.ScreenRect.Height);
    h.Number(d.Scale);
    h.Number(d.FontSize);
    h.Number(d.MinFontSize);
    h.Number(d.LetterSpacing);
    h.Number(d.LineSpacing);
    h.Number(d.OutlineWidth);
    // The flags sit above the alignment, which must stay below 16 to keep the bits apart.
    // Alignment 3 with Wrap and ShrinkToFit gives 3 + 16 + 64 = 83, which a float holds exactly.
    h.Number(static_cast<float>(static_cast<int>(d.Alignment) | (d.Wrap ? 16 : 0) | (d.RichText ? 32 : 0) |
                                (d.ShrinkToFit ? 64 : 0)));
    return h.Value;
}

// Compares the real values, since different draws can share a hash.
bool TextCache::Matches(const Key& k, const TextDraw& d) {
    return k.Text == d.Text && k.Font == d.Font && k.Language == d.Language && k.Width == d.ScreenRect.Width &&
           k.Height == d.ScreenRect.Height && k.Scale == d.Scale && k.FontSize == d.FontSize &&
           k.MinFontSize == d.MinFontSize && k.LetterSpacing == d.LetterSpacing && k.LineSpacing == d.LineSpacing &&
           k.OutlineWidth == d.OutlineWidth && k.Alignment == d.Alignment && k.Wrap == d.Wrap &&
           k.RichText == d.RichText && k.ShrinkToFit == d.ShrinkToFit;
}

void TextCache::Build(const TextDraw& draw, CachedText& into) {
    ++layouts_;
    into = CachedText{};
    const int face = fonts_.Face(draw.Font, draw.Language);
    FaceMetrics metrics(fonts_, face);
    TextLayoutRequest request;
    request.Text = draw.Text;
    request.RichText = draw.RichText;
    request.Scale = draw.Scale;
    request.FontSize = draw.FontSize;
    request.MinFontSize = draw.MinFontSize;
    request.ShrinkToFit = draw.ShrinkToFit;
    request.Wrap = draw.Wrap;
    request.Width = draw.ScreenRect.Width;
    request.Height = draw.ScreenRect.Height;
    request.Alignment = draw.Alignment;
    request.LetterSpacing = draw.LetterSpacing;
    request.LineSpacing = draw.LineSpacing;
    const TextLayout layout = LayoutText(request, metrics);
    into.Size = Vector2(layout.Width, layout.Height);
    into.PixelSize = layout.PixelSize;
    into.LineCount = layout.LineCount;
    // Without a face there are no quads, but the size and line count above are already filled in.
    if (face < 0) return;

    // Read before the first glyph is requested, so that the check after emitting can notice an
    // atlas emptied in between.
    const std::uint64_t generation = fonts_.Generation();
    const float pageSize = static_cast<float>(fonts_.Atlas().PageSize());
    // Pixels per font unit after shrinking, so the outline shrinks with the text. Size 44 laid out
    // at 22 pixels gives 0.5, and an outline of 3 becomes 2 pixels; the minimum of 1 keeps a thin
    // outline visible.
    const float ratio = draw.FontSize > 0 ? static_cast<float>(layout.PixelSize) / draw.FontSize : draw.Scale;
    const int outline = draw.OutlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(draw.OutlineWidth * ratio))) : 0;
    const auto emit = [&](int ring) {
        for (const LaidGlyph& glyph : layout.Glyphs) {
            const GlyphImage& image = fonts_.Glyph(face, glyph.Code, glyph.PixelSize, ring);
            if (image.Width == 0) continue;
            GlyphQuad quad;
            quad.Page = image.Page;
            // Pen and baseline are rounded first, so the bitmap lands on whole pixels. Y grows
            // downwards, hence Top is subtracted: a baseline of 40.4 with Top 30 starts at 10.
            quad.X0 = std::round(glyph.X) + static_cast<float>(image.Left);
            quad.Y0 = std::round(glyph.Baseline) - static_cast<float>(image.Top);
            quad.X1 = quad.X0 + static_cast<float>(image.Width);
            quad.Y1 = quad.Y0 + static_cast<float>(image.Height);
            quad.U0 = static_cast<float>(image.X) / pageSize;
            quad.V0 = static_cast<float>(image.Y) / pageSize;
            quad.U1 = static_cast<float>(image.X + image.Width) / pageSize;
            quad.V1 = static_cast<float>(image.Y + image.Height) / pageSize;
            quad.HasColor = glyph.HasColor;
            quad.SpanColor = glyph.SpanColor;
            quad.Outline = ring > 0;
            into.Quads.push_back(quad);
        }
    };
    // All outlines go before all fills, so that no glyph's outline covers its neighbour's fill.
    if (outline > 0) emit(outline);
    emit(0);
    if (fonts_.Generation() != generation) {
        // The atlas was emptied while this text was being rendered: its first glyphs are gone.
        into.Quads.clear();
        if (outline > 0) emit(outline);
        emit(0);
    }
}

const CachedText& TextCache::Get(const TextDraw& draw) {
    const std::uint64_t hash = Hash(draw);
    auto [first, last] = entries_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (!Matches(it->second.EntryKey, draw)) continue;
        Entry& entry = it->second;
        entry.LastUsed = frame_;
        // The atlas was emptied after this entry was built, so its coordinates are stale. The
        // entry is refilled in place and its key stays.
        if (entry.Generation != fonts_.Generation()) {
            Build(draw, entry.Text);
            entry.Generation = fonts_.Generation();
        }
        return entry.Text;
    }
    Entry entry;
    // The key owns copies of the strings, as the entry outlives the draw.
    entry.EntryKey = Key{std::string(draw.Text), std::string(draw.Font), std::string(draw.Language),
                         draw.ScreenRect.Width, draw.ScreenRect.Height, draw.Scale, draw.FontSize, draw.MinFontSize,
                         draw.LetterSpacing, draw.LineSpacing, draw.OutlineWidth, draw.Alignment, draw.Wrap,
                         draw.RichText, draw.ShrinkToFit};
    Build(draw, entry.Text);
    // Read after Build, because Build itself can cause the atlas to be emptied.
    entry.Generation = fonts_.Generation();
    entry.LastUsed = frame_;
    // References into an unordered_multimap survive rehashing, so the result stays valid until
    // EndFrame erases the entry.
    return entries_.emplace(hash, std::move(entry))->second.Text;
}

// Lookups made after this call belong to the next frame, hence the stamp of frame + 1.
void TextCache::EndFrame(long long frame, long long keepFrames) {
    frame_ = frame + 1;
    // Sweeps only on every 60th frame, so entries can outlast keepFrames a little. With 600, an
    // entry last used in frame 1 survives the sweep at 600 (age 599) and goes at 660.
    if (frame % 60 != 0) return;
    std::erase_if(entries_, [&](const auto& item) { return frame - item.second.LastUsed > keepFrames; });
}

}  // namespace TOVAMI::Engine::Sdl
