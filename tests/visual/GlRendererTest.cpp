// The OpenGL renderer under Xvfb: batching, ordering and depth, the built-in materials, UI
// clipping and blending, text caching, captures, blurs and lines, read back from its frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>

#include "engine/sdl/GlRenderer.h"
#include "engine/sdl/SdlWindow.h"
#include "visual/Pixels.h"
#include "visual/XvfbDisplay.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

// Draws small scenes and overlays with the OpenGL renderer into a hidden window and checks the
// pixels, draw calls and uploads that result. The fixture opens the window before it makes the
// renderer, and releases everything in the opposite order. Frame runs the camera pass, then the
// overlay, ends the frame and reads it back as an image. Helpers build the materials, textures and
// draws, and the fixture owns the resources because the draws hold raw pointers to them. Expected
// positions follow from the fixed camera and the frame size.
constexpr int W = 320;
constexpr int H = 180;
// The world origin projects to this point. Scene tests add to y to go up in the image and subtract
// to go down.
constexpr Vector2 Centre{W / 2.0f, H / 2.0f};
// The camera sits 10 units in front of z = 0 with a 60° view: 15.6 pixels per unit there.
constexpr float PixelsPerUnit = (H / 2.0f) / 5.7735027f;

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        TOVAMI_REQUIRE_DISPLAY();
        WindowOptions options;
        options.Size = WindowSize{W, H};
        options.Hidden = true;
        // The window comes first because the renderer's OpenGL calls need a context.
        window_ = std::make_unique<SdlWindow>(options);
        renderer_ = std::make_unique<GlRenderer>();
        quad_ = Mesh::Quad(1, 1);
    }
    void TearDown() override {
        // Materials share ownership of their textures, so both lists are emptied while the
        // renderer still exists; the renderer then goes before the window.
        materials_.clear();
        textures_.clear();
        renderer_.reset();
        window_.reset();
    }

    static CameraView Camera(Color background = Colors::Black) {
        CameraView view;
        view.Position = Vector3(0, 0, -10);
        // The view matrix is the inverse of the camera's own placement. The camera looks along +z,
        // so a larger z is farther away.
        view.View = glm::inverse(TRS(view.Position, IdentityRotation(), Vector3(1)));
        // Half the visible height at z = 0 is 10 * tan 30° = 5.77 units, the number in
        // PixelsPerUnit; changing the angle or the distance means changing both.
        view.Projection = glm::perspectiveLH_NO(60 * Deg2Rad, static_cast<float>(W) / H, 0.3f, 100.0f);
        view.Viewport = Rect{0, 0, W, H};
        view.Background = background;
        return view;
    }

    // Draws one frame: `scene` in the camera pass, `overlay` in the 2D pass.
    Image Frame(const std::function<void(GlRenderer&)>& scene, const std::function<void(GlRenderer&)>& overlay = {},
                Color background = Colors::Black) {
        // The frame number rises with every call, also across several frames of one test.
        renderer_->BeginFrame({W, H, ++frame_});
        renderer_->SetCamera(Camera(background));
        if (scene) scene(*renderer_);
        renderer_->BeginOverlay();
        if (overlay) overlay(*renderer_);
        renderer_->EndFrame();
        // Read only after EndFrame, once both passes are complete.
        return renderer_->ReadFrame();
    }

    // Returns a raw pointer that stays valid until TearDown, because materials_ keeps the owner.
    Material* MakeMaterial(Color color, BlendMode blend, std::string_view shader = Shaders::Unlit,
                           std::shared_ptr<Texture> texture = nullptr) {
        auto material = std::make_shared<Material>();
        material->BaseColor = color;
        material->Blend = blend;
        material->Shader = std::string(shader);
        material->MainTexture = std::move(texture);
        materials_.push_back(material);
        return material.get();
    }
    // Makes a texture one pixel wide with one row per colour, top row first. Channels must lie in
    // 0 to 1, since the cast to a byte would wrap larger values; 0.5 becomes 127.5 and is rounded
    // to 128.
    std::shared_ptr<Texture> Solid(std::vector<Color> rowsFromTop) {
        Image image;
        image.Width = 1;
        image.Height = static_cast<int>(rowsFromTop.size());
        for (const Color& c : rowsFromTop)
            for (int i = 0; i < 4; ++i) image.Pixels.push_back(static_cast<std::uint8_t>(std::lround(c[i] * 255)));
        auto texture = renderer_->CreateTexture(image, "solid");
        textures_.push_back(texture);
        return texture;
    }
    // Scales the unit quad, so the default size of 2 is about 31 pixels wide at z = 0. The draw
    // only points at the material and the properties, which have to outlive the call that uses it.
    MeshDraw Quad(const Material* material, Vector3 position, float size = 2,
                  const MaterialPropertyBlock* properties = nullptr) const {
        MeshDraw draw;
        draw.MeshData = quad_.get();
        draw.MaterialData = material;
        draw.Properties = properties;
        draw.Model = TRS(position, IdentityRotation(), Vector3(size));
        return draw;
    }
    static UiDraw Ui(Rect rect, const Material* material = nullptr, Color tint = Colors::White) {
        UiDraw draw;
        draw.ScreenRect = rect;
        draw.MaterialData = material;
        draw.Tint = tint;
        return draw;
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::shared_ptr<Mesh> quad_;
    // Owns what MakeMaterial hands out as raw pointers.
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<Texture>> textures_;
    long long frame_ = 0;
};

TEST_F(GlRendererTest, ThousandsOfNotesOfFiveKindsTakeOneDrawCall) {
    // Five note kinds: their own textures, alpha and additive mixed, at interleaved depths.
    std::vector<Material*> kinds;
    for (int k = 0; k < 5; ++k) {
        const Color c(0.2f * static_cast<float>(k + 1), 0.5f, 1 - 0.2f * static_cast<float>(k), 1);
        // Kinds 1 and 3 are additive and kind 3 also uses the clip shader, so one batch has to mix
        // textures, blend modes and shaders.
        kinds.push_back(MakeMaterial(Colors::White, k % 2 ? BlendMode::Additive : BlendMode::Alpha,
                                     k == 3 ? Shaders::UnlitClip : Shaders::Unlit, Solid({c})));
    }
    // Sized once before drawing, because each draw keeps a pointer to its block and growing the
    // vector would move them.
    std::vector<MaterialPropertyBlock> blocks(2000);
    std::uint32_t seed = 12345;
    // A fixed seed gives the same scene on every run. The shift drops the low bits, which repeat
    // quickly in this kind of generator.
    const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    Frame([&](GlRenderer& r) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            blocks[i].SetColor(ShaderProperty::Color, Color(1, 1, 1, 0.5f + static_cast<float>(i % 5) * 0.1f));
            blocks[i].SetFloat(ShaderProperty::Clip, 0.7f);
            // x runs from -10 to 9.99, y from -5 to 4.99 and z from 0 to 29.99. At z = 0 the view
            // reaches 10.26 units sideways and 5.77 up, so every centre is in view.
            const Vector3 at(static_cast<float>(next() % 2000) / 100 - 10, static_cast<float>(next() % 1000) / 100 - 5,
                             static_cast<float>(next() % 3000) / 100);
            r.DrawMesh(Quad(kinds[i % kinds.size()], at, 0.3f, &blocks[i]));
        }
    });
    EXPECT_EQ(renderer_->LastFrameStats().Quads, 2000);
    EXPECT_EQ(renderer_->LastFrameStats().DrawCalls, 1);

    // An opaque kind draws in its own batch before the transparent ones.
    Material* opaque = MakeMaterial(Colors::White, BlendMode::Opaque);
    Frame([&](GlRenderer& r) {
        // Opaque and transparent quads alternate; drawn in the order given they would need a batch
        // each, not two in all.
        for (int i = 0; i < 100; ++i) r.DrawMesh(Quad(i % 2 ? opaque : kinds[0], Vector3(0, 0, static_cast<float>(i)), 0.5f));
    });
    EXPECT_EQ(renderer_->LastFrameStats().DrawCalls, 2);
}

TEST_F(GlRendererTest, TransparentQuadsBlendBackToFrontWhateverTheOrder) {
    Material* red = MakeMaterial(Color(1, 0, 0, 0.5f), BlendMode::Alpha);
    Material* blue = MakeMaterial(Color(0, 0, 1, 0.5f), BlendMode::Alpha);
    // Red over black is (0.5, 0, 0); blue at half alpha over that is (0.25, 0, 0.5). The wrong
    // order would give (0.5, 0, 0.25).
    const Color expected(0.25f, 0, 0.5f, 1);  // blue over (red over black)
    const Image nearFirst = Frame([&](GlRenderer& r) {
        r.DrawMesh(Quad(blue, Vector3(0, 0, 0)));
        r.DrawMesh(Quad(red, Vector3(0, 0, 5)));
    });
    const Image farFirst = Frame([&](GlRenderer& r) {
        r.DrawMesh(Quad(red, Vector3(0, 0, 5)));
        r.DrawMesh(Quad(blue, Vector3(0, 0, 0)));
    });
    EXPECT_LT(ColourDistance(PixelAt(nearFirst, Centre), expected), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(farFirst, Centre), expected), 0.02f);
}

TEST_F(GlRendererTest, OpaqueQuadsHideWhatIsBehindThem) {
    Material* green = MakeMaterial(Color(0, 1, 0, 1), BlendMode::Opaque);
    Material* red = MakeMaterial(Color(1, 0, 0, 1), BlendMode::Opaque);
    Material* veil = MakeMaterial(Color(1, 1, 1, 0.5f), BlendMode::Alpha);
    const Image frame = Frame([&](GlRenderer& r) {
        r.DrawMesh(Quad(green, Vector3(0, 0, 0)));
        // At z = 3 the half width of 2 appears as 2 * 10 / 13 = 1.54 units, and the veil's 4 at z
        // = 6 as 2.5. The samples at 1.3 and 2.3 units therefore hit only red and only the veil.
        r.DrawMesh(Quad(red, Vector3(0, 0, 3), 4));
        r.DrawMesh(Quad(veil, Vector3(0, 0, 6), 8));  // behind both: hidden where they are
    });
    EXPECT_LT(ColourDistance(PixelAt(frame, Centre), Color(0, 1, 0, 1)), 0.02f);
    // Beside the green quad the red one shows, beside the red one the veil over black.
    EXPECT_LT(ColourDistance(PixelAt(frame, Centre + Vector2(1.3f * PixelsPerUnit, 0)), Color(1, 0, 0, 1)), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(frame, Centre + Vector2(2.3f * PixelsPerUnit, 0)), Color(0.5f, 0.5f, 0.5f, 1)), 0.02f);
}

TEST_F(GlRendererTest, ClipKeepsTheLowerPartOfTheQuad) {
    Material* clipped = MakeMaterial(Color(1, 1, 0, 1), BlendMode::Alpha, Shaders::UnlitClip);
    clipped->Properties.SetFloat(ShaderProperty::Clip, 1);
    Material* plain = MakeMaterial(Color(0, 1, 1, 1), BlendMode::Alpha, Shaders::Unlit);
    MaterialPropertyBlock half;
    half.SetFloat(ShaderProperty::Clip, 0.5f);  // the draw's value wins over the material's
    const Image frame = Frame([&](GlRenderer& r) {
        r.DrawMesh(Quad(clipped, Vector3(-3, 0, 0), 4, &half));
        r.DrawMesh(Quad(plain, Vector3(3, 0, 0), 4, &half));  // no clip in this shader
    });
    // One unit is a quarter of the quad's height, so the samples lie at 25 % and 75 %, on either
    // side of the clip at 50 %.
    const float quarter = 1.0f * PixelsPerUnit;
    const Vector2 left = Centre - Vector2(3 * PixelsPerUnit, 0), right = Centre + Vector2(3 * PixelsPerUnit, 0);
    EXPECT_LT(ColourDistance(PixelAt(frame, left - Vector2(0, quarter)), Color(1, 1, 0, 1)), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(frame, left + Vector2(0, quarter)), Colors::Black), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(frame, right + Vector2(0, quarter)), Color(0, 1, 1, 1)), 0.02f);
}

TEST_F(GlRendererTest, ScrollMovesTheTextureAlongV) {
    // Red in the upper half, blue in the lower: sampled at v = 0.8 and 0.2, away from the blends.
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // Each colour fills two rows, so filtering at v = 0.8 and 0.2 mixes only rows of the same
    // colour.
    const auto stripes = Solid({red, red, blue, blue});
    Material* applique = MakeMaterial(Colors::White, BlendMode::Alpha, Shaders::UnlitScroll, stripes);
    // 1.2 units above the middle of a quad 4 units high is v = (2 + 1.2) / 4 = 0.8.
    const float quarter = 0.3f * 4 * PixelsPerUnit;
    const auto upperAndLower = [&](const Image& frame) {
        return std::pair{PixelAt(frame, Centre + Vector2(0, quarter)), PixelAt(frame, Centre - Vector2(0, quarter))};
    };
    const auto [upper, lower] = upperAndLower(Frame([&](GlRenderer& r) { r.DrawMesh(Quad(applique, Vector3(0), 4)); }));
    EXPECT_LT(ColourDistance(upper, red), 0.02f);
    EXPECT_LT(ColourDistance(lower, blue), 0.02f);
    MaterialPropertyBlock moved;
    // The upper sample moves from 0.8 to 11.3, which repeats as 0.3, in the blue half; the lower
    // one moves from 0.2 to 10.7, which is 0.7, in the red half.
    moved.SetFloat(ShaderProperty::ToId("_YAdded"), 10.5f);  // repeats: 10.5 is half a turn
    const auto [movedUpper, movedLower] =
        upperAndLower(Frame([&](GlRenderer& r) { r.DrawMesh(Quad(applique, Vector3(0), 4, &moved)); }));
    EXPECT_LT(ColourDistance(movedUpper, blue), 0.02f);
    EXPECT_LT(ColourDistance(movedLower, red), 0.02f);
}

TEST_F(GlRendererTest, EdgeFadeAndAdditiveAndTintInTheOverlay) {
    Material* fade = MakeMaterial(Colors::White, BlendMode::Alpha, Shaders::EdgeFade);
    // Half of the 100 pixel image fades in from the left, so x = 5 is at 10 % and x = 25 at 50 %.
    fade->Properties.SetFloat(ShaderProperty::ToId("_AlphaLX"), 0.5f);
    Material* add = MakeMaterial(Color(0, 1, 0, 1), BlendMode::Additive);
    const Image frame = Frame({}, [&](GlRenderer& r) {
        r.DrawUi(Ui({0, 0, 100, 50}, fade));
        r.DrawUi(Ui({0, 100, 100, 50}, nullptr, Color(1, 0, 0, 1)));
        // Overlaps the red image from x = 50 to 100 and continues over black, so the two samples
        // show the same colour added to red and to nothing.
        r.DrawUi(Ui({50, 100, 100, 50}, add));
        r.DrawUi(Ui({200, 0, 100, 50}, nullptr, Color(1, 1, 1, 0.5f)));
    });
    EXPECT_NEAR(PixelAt(frame, 5, 25).r, 0.1f * 1.0f + 0.0f, 0.03f);  // 10 % into a 50 % fade band
    EXPECT_NEAR(PixelAt(frame, 25, 25).r, 0.5f, 0.03f);
    EXPECT_NEAR(PixelAt(frame, 75, 25).r, 1.0f, 0.01f);
    EXPECT_NEAR(PixelAt(frame, 99, 25).r, 1.0f, 0.01f);  // no fade on the right
    EXPECT_LT(ColourDistance(PixelAt(frame, 75, 125), Color(1, 1, 0, 1)), 0.02f);  // green added to red
    EXPECT_LT(ColourDistance(PixelAt(frame, 125, 125), Color(0, 1, 0, 1)), 0.02f);
    EXPECT_NEAR(PixelAt(frame, 250, 25).g, 0.5f, 0.02f);
}

TEST_F(GlRendererTest, UiClipCutsTheImage) {
    const auto checker = Solid({Color(1, 1, 1, 1)});
    const Image frame = Frame({}, [&](GlRenderer& r) {
        UiDraw draw = Ui({0, 0, 200, 100});
        draw.TextureData = checker.get();
        // Ends at x = 100, in the middle of the image, so x = 150 must stay black.
        draw.Clip = Rect{0, 0, 100, 180};
        r.DrawUi(draw);
        UiDraw empty = Ui({0, 120, 50, 50});
        // An empty rectangle has to count as a clip of its own, not as no clip at all.
        empty.Clip = Rect{0, 0, 0, 0};  // a closed mask shows nothing
        r.DrawUi(empty);
    });
    EXPECT_LT(ColourDistance(PixelAt(frame, 50, 50), Colors::White), 0.01f);
    EXPECT_LT(ColourDistance(PixelAt(frame, 150, 50), Colors::Black), 0.01f);
    EXPECT_LT(ColourDistance(PixelAt(frame, 25, 140), Colors::Black), 0.01f);
}

TEST_F(GlRendererTest, UnchangedTextsUploadNothing) {
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i) texts.push_back("分数 Score " + std::to_string(i * 1234));
    const auto draw = [&](GlRenderer& r) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            TextDraw text;
            text.Text = texts[i];
            // Five columns of 64 and ten rows of 18 pixels fill the 320 x 180 frame exactly.
            text.ScreenRect = Rect{static_cast<float>(i % 5) * 64, static_cast<float>(i / 5) * 18, 64, 18};
            text.FontSize = 12;
            text.Language = "zh-Hans";
            r.DrawText(text);
        }
    };
    // The first frame draws every glyph for the first time and must upload; only the later ones
    // can be free of uploads.
    Frame({}, draw);
    EXPECT_GT(renderer_->LastFrameStats().TextureUploads, 0);
    for (int i = 0; i < 2; ++i) {
        Frame({}, draw);
        EXPECT_EQ(renderer_->LastFrameStats().TextureUploads, 0);
        EXPECT_EQ(renderer_->LastFrameStats().DrawCalls, 1);  // one atlas page, one batch
    }
    texts[7] = "新的文字";  // new glyphs: the page is uploaded once more
    Frame({}, draw);
    EXPECT_EQ(renderer_->LastFrameStats().TextureUploads, 1);
}

TEST_F(GlRendererTest, CapturedScreensCopyTheFrameAndBlurSoftensThem) {
    const Image frame = Frame({}, [&](GlRenderer& r) { r.DrawUi(Ui({0, 0, W / 2, H})); });
    auto capture = renderer_->CreateRenderTexture(W, H, "capture");
    // Runs after Frame has ended the frame, so the capture can be compared with the image already
    // read, byte for byte.
    renderer_->CaptureScreen(*capture);
    const Image copied = renderer_->ReadTexture(*capture);
    ASSERT_EQ(copied.Width, W);
    EXPECT_EQ(copied.Pixels, frame.Pixels);

    const auto blurred = renderer_->BlurTexture(*capture, 2, 2);
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(blurred->Width(), W / 4);
    EXPECT_EQ(blurred->Height(), H / 4);
    const Image soft = renderer_->ReadTexture(*blurred);
    const int row = soft.Height / 2;
    // Starts above the highest possible value, so the first pixel passes the falling check.
    float previous = 2;
    int between = 0;
    for (int x = 0; x < soft.Width; ++x) {
        const float v = PixelAt(soft, x, row).r;
        EXPECT_LE(v, previous + 0.01f) << x;  // falls from white to black, never back
        previous = v;
        if (v > 0.1f && v < 0.9f) ++between;
    }
    // The edge at x = 160 falls exactly between two pixels of the quarter-size image, so shrinking
    // alone would leave no grey; the values between come from the blur.
    EXPECT_GE(between, 2);  // the edge is spread over pixels
    EXPECT_GT(PixelAt(soft, 2, row).r, 0.95f);
    EXPECT_LT(PixelAt(soft, soft.Width - 3, row).r, 0.05f);
}

TEST_F(GlRendererTest, ThickLinesFaceTheCamera) {
    Material* line = MakeMaterial(Colors::White, BlendMode::Alpha);
    const Image frame = Frame([&](GlRenderer& r) {
        LineDraw draw;
        draw.From = Vector3(-3, 0, 0);
        draw.To = Vector3(3, 0, 0);
        // A width of 1 reaches half a unit to each side, so the sample at 0.35 is inside and the
        // one at 0.7 outside.
        draw.StartWidth = draw.EndWidth = 1;
        draw.StartColor = Color(1, 0, 0, 1);
        draw.EndColor = Color(0, 0, 1, 1);
        draw.MaterialData = line;
        r.DrawLine(draw);
    });
    EXPECT_NEAR(PixelAt(frame, Centre).r, 0.5f, 0.03f);  // half way from red to blue
    EXPECT_NEAR(PixelAt(frame, Centre).b, 0.5f, 0.03f);
    EXPECT_GT(PixelAt(frame, Centre + Vector2(0, 0.35f * PixelsPerUnit)).r, 0.4f);  // inside the width
    EXPECT_LT(ColourDistance(PixelAt(frame, Centre + Vector2(0, 0.7f * PixelsPerUnit)), Colors::Black), 0.01f);
    EXPECT_GT(PixelAt(frame, Centre - Vector2(2.5f * PixelsPerUnit, 0)).r, 0.8f);
}

TEST_F(GlRendererTest, MultisamplingSmoothsEdges) {
    const auto edgeShades = [&](int samples) {
        // Replaces the fixture's renderer, because the sample count is given at construction.
        // Textures made by Solid would belong to the old one, so this test uses none.
        renderer_ = std::make_unique<GlRenderer>(GlRendererOptions{"", samples});
        Material* white = MakeMaterial(Colors::White, BlendMode::Opaque);
        MeshDraw tilted = Quad(white, Vector3(0), 6);
        // The tilt makes all four edges cut through pixels; upright edges could fall between
        // pixels and show no smoothing.
        tilted.Model = TRS(Vector3(0), AngleAxis(20, Vector3(0, 0, 1)), Vector3(6));
        const Image frame = Frame([&](GlRenderer& r) { r.DrawMesh(tilted); });
        EXPECT_LT(ColourDistance(PixelAt(frame, Centre), Colors::White), 0.01f);
        int shades = 0;
        // Counts colour bytes, not pixels: one grey pixel adds three.
        for (const std::uint8_t v : frame.Pixels) shades += v > 20 && v < 235;
        return shades;
    };
    const int aliased = edgeShades(0);
    const int smoothed = edgeShades(4);
    EXPECT_EQ(aliased, 0);
    EXPECT_GT(smoothed, 100);  // partly covered pixels all along the four edges
}

TEST_F(GlRendererTest, MeasuredTextWrapsAtTheRectangle) {
    TextDraw draw;
    draw.Text = "Welcome to the rhythm game";
    draw.FontSize = 20;
    draw.Wrap = false;
    draw.ScreenRect = Rect{0, 0, 1000, 100};
    const Vector2 line = renderer_->MeasureText(draw);
    EXPECT_GT(line.x, 150);
    // Less than twice the font size, so the text took one line.
    EXPECT_LT(line.y, 40);
    draw.Wrap = true;
    // The limit comes from the measured width, so the text has to wrap whatever font is installed.
    draw.ScreenRect.Width = line.x * 0.6f;
    const Vector2 wrapped = renderer_->MeasureText(draw);
    EXPECT_LE(wrapped.x, draw.ScreenRect.Width);
    // Two lines are expected; 1.8 leaves room for spacing that does not double exactly.
    EXPECT_GT(wrapped.y, line.y * 1.8f);
}

TEST_F(GlRendererTest, ShrunkTextReportsTheSizeItWasFittedTo) {
    TextDraw draw;
    draw.Text = "Welcome to the rhythm game";
    draw.FontSize = 40;
    draw.Wrap = false;
    draw.ScreenRect = Rect{0, 0, 2000, 100};
    EXPECT_EQ(renderer_->FittedFontSize(draw), 40.0f) << "not shrinking";
    draw.ShrinkToFit = true;
    EXPECT_EQ(renderer_->FittedFontSize(draw), 40.0f) << "it fits";
    const float wide = renderer_->MeasureText(draw).x;
    // Half the width needs about half the size, near 20. The minimum of 8 is far enough below not
    // to decide the result.
    draw.ScreenRect.Width = wide / 2;
    draw.MinFontSize = 8;
    const float fitted = renderer_->FittedFontSize(draw);
    EXPECT_LT(fitted, 22.0f);
    EXPECT_GT(fitted, 16.0f);
    // Switched off so that the text is measured at exactly the fitted size and not shrunk again.
    draw.ShrinkToFit = false;
    draw.FontSize = fitted;
    EXPECT_LE(renderer_->MeasureText(draw).x, draw.ScreenRect.Width + 1);  // whole pixels
}

TEST_F(GlRendererTest, WarmingUpTheShadersDrawsNothingAndLeavesTheNextFrameAsItWas) {
    Material* opaque = MakeMaterial(Color(0, 0, 1, 1), BlendMode::Opaque);
    Material* glass = MakeMaterial(Color(1, 0, 0, 0.5f), BlendMode::Alpha, Shaders::UnlitClip);
    // Covers an opaque quad, a transparent one with another shader and an overlay image, so
    // changed state in either pass would show.
    const auto scene = [&](GlRenderer& r) {
        r.DrawMesh(Quad(opaque, {0, 0, 0}, 4));
        r.DrawMesh(Quad(glass, {1, 0, -1}, 4));
    };
    const auto overlay = [&](GlRenderer& r) { r.DrawUi(Ui({10, 10, 60, 40}, nullptr, Color(0, 1, 0, 1))); };
    const Image before = Frame(scene, overlay);
    renderer_->WarmUpShaders();
    // No frame is drawn in between, so this reads the earlier frame again and reveals anything the
    // warm-up left in it.
    const Image untouched = renderer_->ReadFrame();
    EXPECT_EQ(untouched.Pixels, before.Pixels) << "the warm-up drew into the frame";
    const Image after = Frame(scene, overlay);
    EXPECT_EQ(after.Pixels, before.Pixels) << "the warm-up changed how the next frame draws";
    // Guards the comparisons above, which two blank frames would also pass.
    EXPECT_LT(ColourDistance(PixelAt(after, 40, 30), Color(0, 1, 0, 1)), 0.01f);
}

}  // namespace
}  // namespace TOVAMI::Tests
