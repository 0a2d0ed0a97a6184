#pragma once
// The cover art of the levels, the chapter cards and the loading backgrounds: one painted scene per
// song (a focal subject in layered scenery under one light), from a scene name, a palette and a
// seed. No text is ever drawn: the screens write the titles.

#include <cstdint>
#include <string>
#include <vector>

#include "Art.h"

namespace ContentBuilder {

struct CoverSpec {
    std::string Scene;
    std::uint32_t Seed = 1;
    Colour Zenith{0.05f, 0.05f, 0.15f}, Middle{0.2f, 0.2f, 0.4f}, Horizon{0.6f, 0.5f, 0.6f};
    Colour Light{1, 0.9f, 0.7f};  // the scene's light
    Colour Accent{1, 0.6f, 0.4f}; // the subject's own colour
};

// Paints the scene at any size (made for 16:9).
Picture Cover(int width, int height, const CoverSpec& spec);
const std::vector<std::string>& CoverScenes();

}  // namespace ContentBuilder
