#pragma once
// Procedural pictures of the default skin (notes, tracks, play backgrounds) and the block letters
// of the badges. Shapes are drawn from distance functions with soft edges, so everything is
// anti-aliased without supersampling. The covers are painted in Covers.h.

#include <array>
#include <cstdint>
#include <string>

#include "Png.h"

namespace ContentBuilder {

using Colour = std::array<float, 3>;

// The palette of a play background.
struct ArtSpec {
    Colour Top{0.1f, 0.1f, 0.2f};
    Colour Bottom{0.3f, 0.1f, 0.3f};
    Colour Accent{1.0f, 0.8f, 0.4f};
    std::uint32_t Seed = 1;
};

// Default skin textures (straight alpha), transparent outside the shape. `kind` is a note type
// name or "DFlick_Other" (the second half of a double flick); `part` a skin picture name.
Picture NoteTexture(const std::string& kind, bool highlighted);
Picture TrackTexture(const std::string& part);
// A dark play background in the palette of `spec`.
Picture SkinBackground(int width, int height, const ArtSpec& spec);
// The full-screen applique over the play background, seamless along v.
Picture BackGroundApplique();

// Blends `colour` over the pixel with `coverage` (0 … 1).
void Blend(Picture& picture, int x, int y, const Colour& colour, float coverage);
// Draws block letters of `scale` pixels per dot with the top-left at (x, y).
void DrawText(Picture& picture, const std::string& text, int x, int y, int scale, const Colour& colour, float alpha);
int TextWidth(const std::string& text, int scale);

}  // namespace ContentBuilder
