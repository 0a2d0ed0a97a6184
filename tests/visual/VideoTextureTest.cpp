// Video pictures in the OpenGL renderer under Xvfb: dynamic textures keep the rows the right way
// up, and a clip played in a window reaches the screen with the frame the player says it shows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/Resources.h"
#include "engine/Video.h"
#include "engine/sdl/GlRenderer.h"
#include "engine/sdl/SdlHost.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/Widgets.h"
#include "support/VideoClips.h"
#include "visual/Pixels.h"
#include "visual/XvfbDisplay.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;

// `top` over `bottom`, opaque.
Image Halves(int width, int height, Color top, Color bottom) {
    // Four bytes per pixel in the order red, green, blue, alpha, with row 0 as the top row.
    // Widening to size_t first keeps the product out of int arithmetic.
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        // Integer division puts the split at height / 2: for 16 rows, 0 to 7 get the top colour
        // and 8 to 15 the bottom one.
        const Color c = y < height / 2 ? top : bottom;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.Pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // The cast truncates, so only channels of exactly 0 or 1, as the tests here use, are
            // sure to come out as exact bytes (0 or 255).
            p[0] = static_cast<std::uint8_t>(c.r * 255);
            p[1] = static_cast<std::uint8_t>(c.g * 255);
            p[2] = static_cast<std::uint8_t>(c.b * 255);
            p[3] = 255;
        }
    }
    return image;
}

TEST(VideoTexture, UpdatesKeepTheRowsTheRightWayUp) {
    TOVAMI_REQUIRE_DISPLAY();
    WindowOptions options;
    options.Size = WindowSize{64, 64};
    options.Hidden = true;
    // Declared before the renderer, so it is destroyed after it: OpenGL calls need the window's
    // context.
    SdlWindow window(options);
    GlRenderer renderer;
    const std::shared_ptr<Texture> texture = renderer.CreateDynamicTexture(32, 16, "video");
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    renderer.BeginFrame({64, 64, 0});  // takes the renderer's own uploads into its statistics
    renderer.EndFrame();
    // Both passes reuse one texture and change both halves, so a picture left over from the first
    // pass fails the second.
    for (const auto& [top, bottom] : {std::pair{red, blue}, std::pair{green, red}}) {
        const Image picture = Halves(32, 16, top, bottom);
        renderer.UpdateTexture(*texture, picture);
        // An exact byte comparison: the texture must read back with the same row order as the
        // picture, top row first.
        EXPECT_EQ(renderer.ReadTexture(*texture).Pixels, picture.Pixels);
        renderer.BeginFrame({64, 64, 1});
        renderer.BeginOverlay();
        UiDraw draw;
        // The 32 × 16 picture is stretched over the whole window, so each half covers 32 screen
        // rows. PixelAt counts rows from the bottom: y 56 lies in the top half, y 8 in the bottom
        // one.
        draw.ScreenRect = Rect{0, 0, 64, 64};
        draw.TextureData = texture.get();
        renderer.DrawUi(draw);
        renderer.EndFrame();
        const Image frame = renderer.ReadFrame();
        EXPECT_LT(ColourDistance(PixelAt(frame, 32, 56), top), 0.02f);
        EXPECT_LT(ColourDistance(PixelAt(frame, 32, 8), bottom), 0.02f);
        EXPECT_EQ(renderer.LastFrameStats().TextureUploads, 1);  // made before the frame, counted in it
    }
    // The texture is 32 wide, so a 16 × 16 picture must be refused.
    EXPECT_THROW(renderer.UpdateTexture(*texture, Halves(16, 16, red, blue)), std::invalid_argument);
}

TEST(VideoTexture, AClipPlaysIntoAWindowWithTheFrameThePlayerShows) {
    TOVAMI_REQUIRE_DISPLAY();
    const auto folder = std::filesystem::temp_directory_path() / ("tovami-video-visual-" + std::to_string(std::random_device{}()));
    Testing::WriteNumberedClip(folder / "Video/Numbers", {.Frames = 90, .Sound = false});
    {
        // This block ends the application first, then the host, before the clip's folder is
        // removed.
        SdlHostOptions options;
        options.Window.Size = WindowSize{320, 192};
        options.Window.Hidden = true;
        options.Audio = false;
        options.ContentDirectory = folder;
        SdlHost host(options);
        Application app(host.Services());
        UI::Canvas& canvas = UI::Build::CreateCanvas(app.GetScenes().ActiveScene(), "Video");
        UI::Image& screen = UI::Build::AddImage(canvas.GetNode(), "Screen");
        screen.GetRect().Stretch();
        VideoPlayer& player = screen.GetNode().AddComponent<VideoPlayer>();
        player.SetTargetImage(&screen);
        player.SetClip(Resources::Load<VideoClip>("Video/Numbers"));
        player.Play();
        // The step limit makes a stalled player fail the check below instead of hanging the test.
        // The sleeps alone allow at least 400 × 5 ms = 2 s.
        for (int i = 0; i < 400 && player.ShownFrame() < 20; ++i) {
            host.Step(app);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(player.ShownFrame(), 20);
        ASSERT_NE(player.OutputTexture(), nullptr);
        // No step runs between reading this number and reading the texture, so both describe the
        // same moment.
        const std::int64_t shown = player.ShownFrame();
        EXPECT_EQ(Testing::ReadNumber(host.Renderer().ReadTexture(*player.OutputTexture())), shown);
        // The picture fills the window: its grey border is at the edge, a square of the number
        // at the top left.
        host.Step(app);
        const Image frame = host.Renderer().ReadFrame();
        EXPECT_LT(ColourDistance(PixelAt(frame, 160, 4), Color(0.5f, 0.5f, 0.5f, 1)), 0.06f);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace TOVAMI::Tests
