#pragma once
// The headless image decoder: reads the size of PNG, JPEG, BMP and GIF files from their headers
// and gives a transparent image of that size. Headless runs draw nothing, so layout (sizes,
// aspect ratios) is all they need; the pixels come from the desktop decoder.

#include "engine/Render.h"

namespace TOVAMI::Engine::Headless {

class HeadlessImageDecoder final : public IImageDecoder {
public:
    std::optional<Image> Decode(std::span<const std::uint8_t> bytes) const override;
};

}  // namespace TOVAMI::Engine::Headless
