#pragma once
// A small PNG writer (8-bit RGB or RGBA) with its own deflate (a hashed LZ77 search and a
// Huffman code of its own per block) and a filter chosen per row, so the content builder needs no
// image library.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ContentBuilder {

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<float> Rgba;  // 4 floats per pixel, 0 … 1, row by row from the top

    Picture() = default;
    Picture(int width, int height) : Width(width), Height(height), Rgba(static_cast<std::size_t>(width) * height * 4, 0.0f) {}
    float* At(int x, int y) { return &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4]; }
    const float* At(int x, int y) const { return &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4]; }
};

// zlib stream of `data`.
std::string Deflate(const std::vector<std::uint8_t>& data);
// Writes the picture as PNG; `alpha` keeps the alpha channel, else RGB. Throws on I/O failure.
void WritePng(const std::filesystem::path& file, const Picture& picture, bool alpha);
// A box-filtered copy of `picture` at the given size.
Picture Downscale(const Picture& picture, int width, int height);

}  // namespace ContentBuilder
