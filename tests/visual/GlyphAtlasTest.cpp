// Shelf packing of glyph bitmaps: places never overlap, stay inside their page, and pages are
// added until the limit.

#include <gtest/gtest.h>

#include <vector>

#include "engine/sdl/GlyphAtlas.h"

namespace TOVAMI::Tests {
namespace {

using Engine::Sdl::GlyphAtlas;

struct Placed {
    GlyphAtlas::Placement At;
    int Width, Height;
};

bool Overlap(const Placed& a, const Placed& b) {
    return a.At.Page == b.At.Page && a.At.X < b.At.X + b.Width && b.At.X < a.At.X + a.Width &&
           a.At.Y < b.At.Y + b.Height && b.At.Y < a.At.Y + a.Height;
}

TEST(GlyphAtlasTest, PlacesGlyphsWithoutOverlapUntilThePagesRunOut) {
    GlyphAtlas atlas(256, 2);
    std::vector<Placed> placed;
    // Glyph-like sizes: mostly similar heights, some odd ones.
    for (int i = 0;; ++i) {
        const int w = 8 + (i * 7) % 23;
        const int h = 20 + (i * 5) % 9 + (i % 11 == 0 ? 14 : 0);
        const auto at = atlas.Allocate(w, h);
        if (!at) break;
        ASSERT_LT(i, 10000);
        placed.push_back({*at, w, h});
    }
    ASSERT_EQ(atlas.Pages().size(), 2u);
    // Most of the two pages is used.
    int area = 0;
    for (const Placed& p : placed) area += p.Width * p.Height;
    EXPECT_GT(static_cast<float>(area) / (2 * 256 * 256), 0.6f);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        EXPECT_GE(p.At.X, 1);
        EXPECT_GE(p.At.Y, 1);
        EXPECT_LE(p.At.X + p.Width, 256);
        EXPECT_LE(p.At.Y + p.Height, 256);
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(p, placed[j])) << i << " and " << j;
    }
    // A small glyph may still fit a gap, a huge one never does.
    EXPECT_FALSE(atlas.Allocate(300, 10).has_value());
    EXPECT_FALSE(atlas.Allocate(0, 10).has_value());

    atlas.Clear();
    const auto first = atlas.Allocate(10, 10);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Page, 0);
    EXPECT_EQ(first->X, 1);
    EXPECT_EQ(first->Y, 1);
}

TEST(GlyphAtlasTest, WritesRowsIntoThePageAndBumpsItsVersion) {
    GlyphAtlas atlas(32, 1);
    const auto at = atlas.Allocate(2, 2);
    ASSERT_TRUE(at.has_value());
    const std::uint64_t before = atlas.Pages()[0].Version;
    const std::uint8_t pixels[] = {1, 2, 99, 3, 4, 99};  // two rows of two, pitch 3
    atlas.Write(*at, 2, 2, pixels, 3);
    const auto& page = atlas.Pages()[0];
    EXPECT_GT(page.Version, before);
    const auto pixel = [&](int x, int y) { return page.Pixels[static_cast<std::size_t>((at->Y + y) * 32 + at->X + x)]; };
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(1, 0), 2);
    EXPECT_EQ(pixel(0, 1), 3);
    EXPECT_EQ(pixel(1, 1), 4);
    EXPECT_EQ(pixel(2, 0), 0);
}

}  // namespace
}  // namespace TOVAMI::Tests
