/*
 * Finds an image's width and height from its leading bytes and returns a zero-filled image of that
 * size. Decode relies on SizeOf, which recognises the format by its signature, checks the length
 * before reading fixed offsets, and walks segments for JPEG. Compressed picture data is never
 * unpacked, so a file with a good header and damaged contents still gives an image.
 */
#include "engine/headless/HeadlessImageDecoder.h"

#include <cstring>

namespace TOVAMI::Engine::Headless {

namespace {
std::uint32_t BigEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}
std::uint32_t LittleEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

bool SizeOf(std::span<const std::uint8_t> b, int& width, int& height) {
    const std::size_t n = b.size();
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size fields end at byte 24: 8 of signature, 4 of chunk length, 4 of chunk name, then two
    // 4-byte numbers.
    if (n >= 24 && std::memcmp(b.data(), png, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        width = static_cast<int>(BigEndian(b.data() + 16, 4));
        height = static_cast<int>(BigEndian(b.data() + 20, 4));
        return true;
    }
    if (n >= 10 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)) {
        width = static_cast<int>(LittleEndian(b.data() + 6, 2));
        height = static_cast<int>(LittleEndian(b.data() + 8, 2));
        return true;
    }
    if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
        width = static_cast<int>(LittleEndian(b.data() + 18, 4));
        const auto h = static_cast<std::int32_t>(LittleEndian(b.data() + 22, 4));
        height = h < 0 ? -h : h;  // negative: rows stored top-down
        return true;
    }
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Walk the segments to the first start-of-frame marker.
        std::size_t i = 2;
        // Keeps the marker, length and both size fields, up to b[i + 8], inside the data.
        while (i + 9 < n) {
            if (b[i] != 0xFF) return false;
            const std::uint8_t marker = b[i + 1];
            // A marker may be preceded by extra 0xFF fill bytes, so move on by one and look again.
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            const std::size_t length = BigEndian(b.data() + i + 2, 2);
            // The three excluded values lie inside the range but do not start a frame, so their
            // bytes hold no size.
            const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (startOfFrame) {
                height = static_cast<int>(BigEndian(b.data() + i + 5, 2));
                width = static_cast<int>(BigEndian(b.data() + i + 7, 2));
                return true;
            }
            // The length counts its own two bytes but not the marker's two: from i = 2, a length
            // of 16 leads to 20.
            i += 2 + length;
        }
    }
    return false;
}
}  // namespace

std::optional<Image> HeadlessImageDecoder::Decode(std::span<const std::uint8_t> bytes) const {
    int width = 0, height = 0;
    // The upper limit also bounds the allocation below: 16384 × 16384 × 4 is 1 GiB. A PNG size too
    // large for int turns negative in the cast and is refused here too.
    if (!SizeOf(bytes, width, height) || width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
    Image image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return image;
}

}  // namespace TOVAMI::Engine::Headless
