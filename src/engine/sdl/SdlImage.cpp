/*
 * Converts between encoded picture bytes and the engine's tightly packed RGBA images. DecodeFile
 * reads a whole file and hands it to Decode, which wraps the bytes in an SDL stream and passes the
 * loaded surface to FromSurface for conversion and copying. WritePng goes the other way and lets
 * SDL_image encode the pixels. Decoding failures come back as an empty optional, without a log
 * line.
 */
#include "engine/sdl/SdlImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/Log.h"

namespace TOVAMI::Engine::Sdl {

namespace {

// RGBA bytes in memory order, whatever the machine's endianness.
constexpr Uint32 Rgba32 = SDL_PIXELFORMAT_RGBA32;

// Takes ownership of `decoded` and frees it on every path. Rows are copied one at a time because a
// surface's pitch may include padding, while Image has none: a 3 x 2 picture takes 12 bytes a row,
// 24 in all.
std::optional<Image> FromSurface(SDL_Surface* decoded) {
    if (!decoded) return std::nullopt;
    SDL_Surface* rgba = decoded->format->format == Rgba32 ? decoded : SDL_ConvertSurfaceFormat(decoded, Rgba32, 0);
    // Also runs when the conversion failed, so the source surface is not leaked.
    if (rgba != decoded) SDL_FreeSurface(decoded);
    if (!rgba) return std::nullopt;
    Image image;
    image.Width = rgba->w;
    image.Height = rgba->h;
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    image.Pixels.resize(rowBytes * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.Pixels.data() + rowBytes * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

}  // namespace

SdlImageDecoder::SdlImageDecoder() {
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    started_ = IMG_Init(wanted);
    // A missing format is only a warning; the decoder stays usable for the others.
    if ((started_ & wanted) != wanted) Log::Warning(std::string("SDL_image: ") + IMG_GetError());
}

// IMG_Quit is not reference counted: other decoders may still be decoding, so the loaders stay.
SdlImageDecoder::~SdlImageDecoder() = default;

std::optional<Image> SdlImageDecoder::Decode(std::span<const std::uint8_t> bytes) const {
    // SDL takes the length as an int, so larger buffers are refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return std::nullopt;
    // The 1 makes SDL_image close the stream, even when loading fails.
    return FromSurface(IMG_Load_RW(stream, 1));
}

std::optional<Image> SdlImageDecoder::DecodeFile(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes);
}

bool WritePng(const Image& image, const std::filesystem::path& file) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4) {
        Log::Error("Screenshot: no picture to write");
        return false;
    }
    // The surface borrows the image's pixels, so `image` must outlive it and SDL_FreeSurface
    // leaves them alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Pixels.data()), image.Width,
                                                              image.Height, 32, image.Width * 4, Rgba32);
    if (!surface) {
        Log::Error(std::string("Screenshot: ") + SDL_GetError());
        return false;
    }
    const std::string path = file.string();
    const bool written = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!written) Log::Error("Screenshot: cannot write \"" + path + "\": " + IMG_GetError());
    SDL_FreeSurface(surface);
    return written;
}

}  // namespace TOVAMI::Engine::Sdl
