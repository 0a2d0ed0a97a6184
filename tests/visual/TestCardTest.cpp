// The test card drawn by the real backend (SDL window, OpenGL renderer, SDL2_ttf text) in a
// private Xvfb: the picture has the right size, is not blank, and shows the quads, the blend of
// the veil, the line, the sprite and the four languages' glyphs where they belong.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/SdlHost.h"
#include "engine/sdl/TestScene.h"
#include "engine/sdl/TextLayout.h"
#include "visual/Pixels.h"
#include "visual/XvfbDisplay.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

constexpr int Width = 1280;
constexpr int Height = 720;

// Coverage 0 … 1 of `ink` over `background` in a pixel.
float Coverage(const Color& pixel, const Color& ink, const Color& background) {
    const Vector3 d = Vector3(ink) - Vector3(background);
    const float length = glm::dot(d, d);
    if (length <= 1e-6f) return 0;
    return Clamp01(glm::dot(Vector3(pixel) - Vector3(background), d) / length);
}

struct Mask {
    int Width = 0, Height = 0;
    std::vector<float> Values;
    float At(int x, int y) const { return Values[static_cast<std::size_t>(y * Width + x)]; }
};

// The ink's bounding box (coverage above a quarter), as x0, y0, x1, y1 (exclusive).
std::array<int, 4> InkBox(const Mask& mask) {
    std::array<int, 4> box{mask.Width, mask.Height, -1, -1};
    for (int y = 0; y < mask.Height; ++y)
        for (int x = 0; x < mask.Width; ++x)
            if (mask.At(x, y) > 0.25f) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    return box;
}

// Ink density on a coarse grid over the ink box: robust to a pixel of drift between glyphs, but a
// box in place of a glyph, or another font, changes it.
std::vector<float> Profile(const Mask& mask, int columns, int rows) {
    const auto box = InkBox(mask);
    std::vector<float> cells(static_cast<std::size_t>(columns * rows), 0.0f);
    std::vector<int> counts(cells.size(), 0);
    if (box[2] <= box[0]) return cells;
    for (int y = box[1]; y < box[3]; ++y) {
        for (int x = box[0]; x < box[2]; ++x) {
            const int cx = std::min(columns - 1, (x - box[0]) * columns / (box[2] - box[0]));
            const int cy = std::min(rows - 1, (y - box[1]) * rows / (box[3] - box[1]));
            cells[static_cast<std::size_t>(cy * columns + cx)] += mask.At(x, y);
            ++counts[static_cast<std::size_t>(cy * columns + cx)];
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] /= static_cast<float>(std::max(1, counts[i]));
    return cells;
}

float Correlation(const std::vector<float>& a, const std::vector<float>& b) {
    const auto n = static_cast<float>(a.size());
    float ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    float ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0f;
}

// SDL_ttf's own rendering of a line: the reference our atlas and layout must reproduce.
Mask ReferenceLine(const FontFile& font, int pixelSize, std::string_view text) {
    Mask mask;
    TTF_Font* ttf = TTF_OpenFontIndex(font.Path.c_str(), pixelSize, font.Index);
    if (!ttf) return mask;
    const std::string line(text);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(ttf, line.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(ttf);
    if (!rendered) return mask;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    mask.Width = argb->w;
    mask.Height = argb->h;
    mask.Values.resize(static_cast<std::size_t>(argb->w * argb->h));
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x) {
            const auto* row = static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch;
            mask.Values[static_cast<std::size_t>(y * argb->w + x)] =
                static_cast<float>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24) / 255.0f;
        }
    SDL_FreeSurface(argb);
    return mask;
}

// The coverage of `ink` inside a screen rectangle of the frame, rows from the top.
Mask FrameRegion(const Image& frame, const Rect& area, const Color& ink, const Color& background) {
    Mask mask;
    const int x0 = std::max(0, static_cast<int>(std::floor(area.X)));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.Y)));
    const int x1 = std::min(frame.Width, static_cast<int>(std::ceil(area.X + area.Width)));
    const int y1 = std::min(frame.Height, static_cast<int>(std::ceil(area.Y + area.Height)));
    mask.Width = x1 - x0;
    mask.Height = y1 - y0;
    mask.Values.resize(static_cast<std::size_t>(mask.Width * mask.Height));
    for (int y = 0; y < mask.Height; ++y)
        for (int x = 0; x < mask.Width; ++x)
            mask.Values[static_cast<std::size_t>(y * mask.Width + x)] =
                Coverage(PixelAt(frame, x0 + x, y1 - 1 - y), ink, background);
    return mask;
}

class TestCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        TOVAMI_REQUIRE_DISPLAY();
        SdlHostOptions options;
        options.Window.Size = WindowSize{Width, Height};
        options.Window.Hidden = true;
        options.Audio = false;
        host_ = std::make_unique<SdlHost>(std::move(options));
        app_ = std::make_unique<Application>(host_->Services());
        RegisterTestScene(app_->GetScenes());
        app_->GetScenes().LoadScene(TestSceneName);
        for (int i = 0; i < 8; ++i) host_->Step(*app_);
        frame_ = host_->Renderer().ReadFrame();
        const std::filesystem::path folder = std::filesystem::path(TOVAMI_BINARY_DIR) / "visual";
        std::filesystem::create_directories(folder);
        WritePng(frame_, folder / "test_card.png");
    }
    void TearDown() override {
        app_.reset();
        host_.reset();
    }

    Vector2 OnScreen(const Vector3& world) const {
        const Camera* camera = app_->GetScenes().ActiveScene().FindComponent<Camera>();
        return Vector2(camera->WorldToScreenPoint(world));
    }

    std::unique_ptr<SdlHost> host_;
    std::unique_ptr<Application> app_;
    Image frame_;
};

TEST_F(TestCardTest, FrameHasTheWindowSizeAndIsNotBlank) {
    ASSERT_EQ(frame_.Width, Width);
    ASSERT_EQ(frame_.Height, Height);
    std::set<std::uint32_t> colours;
    int background = 0;
    for (int y = 0; y < Height; y += 3) {
        for (int x = 0; x < Width; x += 3) {
            const Color c = PixelAt(frame_, x, y);
            colours.insert(static_cast<std::uint32_t>(c.r * 255) << 16 | static_cast<std::uint32_t>(c.g * 255) << 8 |
                           static_cast<std::uint32_t>(c.b * 255));
            if (ColourDistance(c, TestCard::Background) < 0.02f) ++background;
        }
    }
    EXPECT_GT(colours.size(), 100u);  // quads, floor, text edges, particles
    EXPECT_LT(background, (Width / 3) * (Height / 3) * 3 / 4);
}

TEST_F(TestCardTest, QuadsLineAndVeilAreWhereTheCameraPutsThem) {
    for (const auto& quad : TestCard::Quads) {
        // Left of the centre: the veil covers the green quad's right half.
        const Vector2 at = OnScreen(quad.Centre - Vector3(0.6f, 0, 0));
        EXPECT_LT(ColourDistance(PixelAt(frame_, at), quad.QuadColor), 0.03f) << "quad at x " << quad.Centre.x;
    }
    const Color green = TestCard::Quads[1].QuadColor;
    const Color blended = green * 0.5f + Colors::White * 0.5f;  // half-transparent white over green
    EXPECT_LT(ColourDistance(PixelAt(frame_, OnScreen(TestCard::Veil.Centre)), blended), 0.03f);
    // The line runs above the quads, white fading to cyan.
    const Color line = PixelAt(frame_, OnScreen(Vector3(0, 3.6f, 6)));
    EXPECT_GT(line.g, 0.9f);
    EXPECT_GT(line.b, 0.9f);
    EXPECT_GT(line.r, 0.5f);
}

TEST_F(TestCardTest, SpriteShowsItsCheckerboardUpright) {
    const Rect sprite = TestCard::ToScreen(TestCard::SpriteArea, Width, Height);
    const float cell = sprite.Width / 4;
    const auto cellCentre = [&](int column, int rowFromTop) {
        return Vector2(sprite.X + cell * (static_cast<float>(column) + 0.5f),
                       sprite.Y + sprite.Height - cell * (static_cast<float>(rowFromTop) + 0.5f));
    };
    // The picture's first pixel (top-left) is colour A.
    EXPECT_LT(ColourDistance(PixelAt(frame_, cellCentre(0, 0)), TestCard::SpriteA), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(frame_, cellCentre(1, 0)), TestCard::SpriteB), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(frame_, cellCentre(0, 1)), TestCard::SpriteB), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(frame_, cellCentre(3, 3)), TestCard::SpriteA), 0.02f);
}

TEST_F(TestCardTest, EveryLanguageRendersItsOwnGlyphs) {
    FontLibrary& fonts = host_->Renderer().Fonts();
    const int pixelSize = static_cast<int>(std::lround(TestCard::TextSize * TestCard::ScaleFor(Width, Height)));
    for (const TestCard::TextLine& line : TestCard::Lines) {
        SCOPED_TRACE(std::string(line.Language));
        const int face = fonts.Face("", line.Language);
        ASSERT_GE(face, 0);
        // The face has every character: no box stands in for a missing one.
        for (const TextSpan& span : ParseRichText(line.Text, false)) {
            for (const char32_t c : span.Text) {
                if (c == U' ') continue;
                EXPECT_TRUE(fonts.HasGlyph(face, c)) << "U+" << std::hex << static_cast<int>(c);
            }
        }

        // The screen shows the same glyphs SDL_ttf draws for the line on its own.
        const Rect area = TestCard::ToScreen(line.Area, Width, Height);
        const Mask drawn = FrameRegion(frame_, area, line.TextColor, TestCard::Background);
        const Mask reference = ReferenceLine(fonts.FaceFile(face), pixelSize, line.Text);
        ASSERT_GT(reference.Width, 0);
        const auto drawnBox = InkBox(drawn);
        const auto referenceBox = InkBox(reference);
        ASSERT_GT(drawnBox[2], drawnBox[0]) << "no text in the line's area";
        const float drawnWidth = static_cast<float>(drawnBox[2] - drawnBox[0]);
        const float referenceWidth = static_cast<float>(referenceBox[2] - referenceBox[0]);
        EXPECT_NEAR(drawnWidth / referenceWidth, 1.0f, 0.04f);
        const int columns = std::max(8, static_cast<int>(referenceWidth) / 6);
        const float similarity = Correlation(Profile(drawn, columns, 6), Profile(reference, columns, 6));
        EXPECT_GT(similarity, 0.85f);
    }
}

}  // namespace
}  // namespace TOVAMI::Tests
