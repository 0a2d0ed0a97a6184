#pragma once
// Images through SDL2_image (PNG, JPEG and whatever else it was built with): decoding into RGBA
// pixels for textures, and PNG files for screenshots.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "engine/Render.h"

namespace TOVAMI::Engine::Sdl {

class SdlImageDecoder final : public IImageDecoder {
public:
    SdlImageDecoder();
    ~SdlImageDecoder() override;
    SdlImageDecoder(const SdlImageDecoder&) = delete;
    SdlImageDecoder& operator=(const SdlImageDecoder&) = delete;

    std::optional<Image> Decode(std::span<const std::uint8_t> bytes) const override;
    // A file on disk (UTF-8 path); none when it cannot be read or decoded.
    std::optional<Image> DecodeFile(const std::filesystem::path& file) const;

private:
    int started_ = 0;  // IMG_Init flags this object started
};

// Writes `image` as a PNG file; false (with the reason logged) when it cannot.
bool WritePng(const Image& image, const std::filesystem::path& file);

}  // namespace TOVAMI::Engine::Sdl
