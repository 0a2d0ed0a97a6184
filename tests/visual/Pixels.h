#pragma once
// Reading pictures in tests: pixels as colours, with the engine's bottom-left origin.

#include <cmath>
#include <cstdint>

#include "engine/Render.h"

namespace TOVAMI::Tests {

// The colour at (x, y) of an image whose rows run from the top, with y counted from the bottom
// as the engine's screen positions are.
inline Engine::Color PixelAt(const Engine::Image& image, int x, int y) {
    const int row = image.Height - 1 - y;
    const std::uint8_t* p =
        image.Pixels.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(image.Width) + static_cast<std::size_t>(x)) * 4;
    return Engine::Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

inline Engine::Color PixelAt(const Engine::Image& image, Engine::Vector2 at) {
    return PixelAt(image, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
}

// Largest difference of the red, green and blue channels.
inline float ColourDistance(const Engine::Color& a, const Engine::Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace TOVAMI::Tests
