#pragma once
// Glyph bitmaps packed into a few 8-bit coverage pages (shelf packing). CPU side only: the
// renderer uploads a page when its version changes.

#include <cstdint>
#include <optional>
#include <vector>

namespace TOVAMI::Engine::Sdl {

struct AtlasPage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;  // coverage, rows from the top
    std::uint64_t Version = 0;         // bumped by every write

    struct Shelf {
        int Y, Height, NextX;
    };
    std::vector<Shelf> Shelves;
};

class GlyphAtlas {
public:
    struct Placement {
        int Page = 0;
        int X = 0;
        int Y = 0;
    };

    // `pageSize` pixels square; at most `maxPages` pages before Allocate gives up.
    explicit GlyphAtlas(int pageSize = 1024, int maxPages = 8);

    // Room for a `width` × `height` bitmap (a pixel of padding is kept around it); none when every
    // page is full or the bitmap is larger than a page.
    std::optional<Placement> Allocate(int width, int height);
    // Copies coverage rows into an allocated place.
    void Write(const Placement& at, int width, int height, const std::uint8_t* source, int sourcePitch);
    // Forgets every glyph (pages are kept, emptied).
    void Clear();

    int PageSize() const { return pageSize_; }
    const std::vector<AtlasPage>& Pages() const { return pages_; }

private:
    std::optional<Placement> AllocateIn(int pageIndex, int width, int height);

    int pageSize_;
    int maxPages_;
    std::vector<AtlasPage> pages_;
};

}  // namespace TOVAMI::Engine::Sdl
