// Images through SDL2_image: PNG and JPEG bytes and files (UTF-8 paths) into RGBA pixels, PNG
// screenshots back out, and the resource loader reading pictures with this decoder.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/sdl/SdlImage.h"
#include "visual/Pixels.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;
namespace fs = std::filesystem;

// 4 × 2 pixels: red, green, blue, half-transparent white on top; black, grey, yellow, clear below.
Image Sample() {
    // Pixels holds Height rows of Width pixels at 4 bytes each, here 2 × 4 × 4 = 32 bytes. PixelAt
    // indexes by the same layout, so a changed size needs a changed byte list.
    Image image;
    image.Width = 4;
    image.Height = 2;
    // The half-transparent white keeps its colour at 255 beside alpha 128, so a round trip that
    // multiplied colour by alpha would show up as a difference.
    image.Pixels = {255, 0, 0, 255,  0, 255, 0, 255,    0, 0, 255, 255,  255, 255, 255, 128,
                    0, 0, 0, 255,    128, 128, 128, 255, 255, 255, 0, 255, 0, 0, 0, 0};
    return image;
}

class SdlImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix gives each test a folder of its own, so tests running side by side
        // neither see nor delete each other's files.
        folder_ = fs::temp_directory_path() / ("tovami-images-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_ / "Pictures 图片");
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
    SdlImageDecoder decoder_;
};

TEST_F(SdlImageTest, PngFilesComeBackPixelForPixel) {
    const fs::path file = folder_ / "Pictures 图片" / "样本.png";
    ASSERT_TRUE(WritePng(Sample(), file));
    const std::optional<Image> read = decoder_.DecodeFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Width, 4);
    EXPECT_EQ(read->Height, 2);
    // Compares all 32 bytes, alpha included. PNG is lossless, so no tolerance is needed.
    EXPECT_EQ(read->Pixels, Sample().Pixels);
}

TEST_F(SdlImageTest, JpegBytesDecodeToOpaqueRgba) {
    // A 16 × 16 picture, left half red, right half blue, saved by SDL_image as JPEG.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Rows are stepped by pitch, since a surface may pad them beyond 16 × 4 = 64 bytes.
            // RGBA32 means red, green, blue, alpha in byte order on any machine.
            auto* p = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            p[0] = x < 8 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 8 ? 0 : 255;
            p[3] = 255;
        }
    const fs::path file = folder_ / "two.jpg";
    ASSERT_EQ(IMG_SaveJPG(surface, file.string().c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::optional<Image> image = decoder_.Decode(bytes);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->Width, 16);
    // JPEG is lossy and blurs colour near the edge between x = 7 and x = 8, so the samples lie
    // well inside each half and may be off by 0.08, about 20 of 255.
    EXPECT_LT(ColourDistance(PixelAt(*image, 2, 8), Color(1, 0, 0, 1)), 0.08f);
    EXPECT_LT(ColourDistance(PixelAt(*image, 13, 8), Color(0, 0, 1, 1)), 0.08f);
    // JPEG stores no alpha, so the decoder has to fill in 255, which PixelAt turns into exactly 1.
    EXPECT_EQ(PixelAt(*image, 13, 8).a, 1.0f);
}

TEST_F(SdlImageTest, WhatIsNotAnImageGivesNothing) {
    const std::string text = "not a picture at all";
    EXPECT_FALSE(decoder_.Decode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).has_value());
    EXPECT_FALSE(decoder_.Decode({}).has_value());
    EXPECT_FALSE(decoder_.DecodeFile(folder_ / "missing.png").has_value());
}

TEST_F(SdlImageTest, ResourcesLoadPicturesThroughTheDecoder) {
    ASSERT_TRUE(WritePng(Sample(), folder_ / "Pictures 图片" / "Sample.png"));
    EngineServices services;
    services.ImageDecoder = &decoder_;
    services.ContentDirectory = folder_;
    // Load receives neither decoder nor folder, so the application holding these services must
    // exist first. The services carry only a pointer to decoder_, which as a fixture member
    // outlives this local application.
    Application app(std::move(services));
    const std::shared_ptr<Texture> texture = Resources::Load<Texture>("Pictures 图片/Sample");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->Height(), 2);
}

}  // namespace
}  // namespace TOVAMI::Tests
