/*
 * Packs glyph bitmaps into square pages of one byte per pixel, in rows called shelves. Allocate
 * tries the pages in order and adds one when none has room, AllocateIn picks or opens a shelf
 * within a page, and Write then copies the pixels in. Changed pixels raise the page's version,
 * which tells a reader to fetch it again.
 */
#include "engine/sdl/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace TOVAMI::Engine::Sdl {

namespace {
constexpr int Padding = 1;  // keeps bilinear sampling from bleeding into the neighbour
}

GlyphAtlas::GlyphAtlas(int pageSize, int maxPages) : pageSize_(std::max(16, pageSize)), maxPages_(std::max(1, maxPages)) {}

std::optional<GlyphAtlas::Placement> GlyphAtlas::AllocateIn(int pageIndex, int width, int height) {
    AtlasPage& page = pages_[static_cast<std::size_t>(pageIndex)];
    const int w = width + Padding;
    const int h = height + Padding;
    // The best shelf: tall enough, not wasting more than a third of its height, with room.
    AtlasPage::Shelf* best = nullptr;
    for (AtlasPage::Shelf& shelf : page.Shelves) {
        // With h = 21, shelves from 21 to 32 high pass: 32 * 2 = 64 is within 21 * 3 + 2 = 65,
        // while 33 * 2 = 66 is not.
        if (shelf.Height < h || shelf.Height * 2 > h * 3 + 2 || shelf.NextX + w > page.Width) continue;
        if (!best || shelf.Height < best->Height) best = &shelf;
    }
    if (!best) {
        // New shelves come in steps of 4 pixels, so that nearby heights share them.
        const int top = page.Shelves.empty() ? Padding : page.Shelves.back().Y + page.Shelves.back().Height;
        // h = 21 rounds up to 24. Near the bottom the shelf is cut to what is left, which still
        // serves if it holds h.
        const int height = std::min((h + 3) / 4 * 4, page.Height - top);
        if (height < h) return std::nullopt;
        page.Shelves.push_back({top, height, Padding});
        best = &page.Shelves.back();
    }
    const Placement placement{pageIndex, best->NextX, best->Y};
    best->NextX += w;
    return placement;
}

std::optional<GlyphAtlas::Placement> GlyphAtlas::Allocate(int width, int height) {
    // Counts padding on both sides, so a 1024 page takes at most 1022 pixels and a fresh shelf is
    // always wide enough.
    if (width <= 0 || height <= 0 || width + 2 * Padding > pageSize_ || height + 2 * Padding > pageSize_)
        return std::nullopt;
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        if (auto placement = AllocateIn(i, width, height)) return placement;
    if (static_cast<int>(pages_.size()) >= maxPages_) return std::nullopt;
    AtlasPage page;
    page.Width = page.Height = pageSize_;
    page.Pixels.assign(static_cast<std::size_t>(pageSize_) * static_cast<std::size_t>(pageSize_), 0);
    page.Version = 1;
    pages_.push_back(std::move(page));
    return AllocateIn(static_cast<int>(pages_.size()) - 1, width, height);
}

void GlyphAtlas::Write(const Placement& at, int width, int height, const std::uint8_t* source, int sourcePitch) {
    AtlasPage& page = pages_.at(static_cast<std::size_t>(at.Page));
    for (int y = 0; y < height; ++y) {
        std::memcpy(page.Pixels.data() + static_cast<std::size_t>(at.Y + y) * static_cast<std::size_t>(page.Width) +
                        static_cast<std::size_t>(at.X),
                    source + static_cast<std::ptrdiff_t>(y) * sourcePitch, static_cast<std::size_t>(width));
    }
    ++page.Version;
}

void GlyphAtlas::Clear() {
    for (AtlasPage& page : pages_) {
        std::fill(page.Pixels.begin(), page.Pixels.end(), 0);
        page.Shelves.clear();
        // Versions rise instead of restarting, so emptied pages count as changed. Earlier
        // placements are no longer reserved.
        ++page.Version;
    }
}

}  // namespace TOVAMI::Engine::Sdl
