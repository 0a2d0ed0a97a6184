// The desktop window in a private Xvfb: fullscreen by F11 or Alt+Enter and back to the previous
// size, the remembered size and mode, and the program's --screenshot run.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/sdl/DesktopSettings.h"
#include "engine/sdl/SdlImage.h"
#include "engine/sdl/SdlWindow.h"
#include "visual/Pixels.h"
#include "visual/XvfbDisplay.h"

namespace TOVAMI::Tests {
namespace {

using namespace Engine;
using namespace Engine::Sdl;
namespace fs = std::filesystem;

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TOVAMI_REQUIRE_DISPLAY();
        folder_ = fs::temp_directory_path() / ("tovami-window-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        settings_ = folder_ / DesktopSettings::FileName;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Lets the X server and SDL settle a size change.
    static void Settle(SdlWindow& window) {
        for (int i = 0; i < 20; ++i) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) window.Handle(event);
            SDL_Delay(10);
        }
    }
    static SDL_Event KeyDown(SDL_Keycode key, Uint16 modifiers = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = modifiers;
        return e;
    }

    fs::path folder_, settings_;
};

TEST_F(SdlWindowTest, FullscreenKeysToggleAndComeBackToThePreviousSize) {
    DesktopSettings remembered;
    remembered.Window = {800, 450};
    ASSERT_TRUE(remembered.Save(settings_));
    {
        WindowOptions options;
        options.SettingsFile = settings_;
        SdlWindow window(options);
        Settle(window);
        EXPECT_EQ(window.Size(), (WindowSize{800, 450}));

        EXPECT_TRUE(window.Handle(KeyDown(SDLK_F11)));
        Settle(window);
        EXPECT_TRUE(window.IsFullscreen());
        EXPECT_EQ(window.DrawableSize(), (WindowSize{1920, 1080}));  // the whole virtual screen

        EXPECT_TRUE(window.Handle(KeyDown(SDLK_RETURN, KMOD_LALT)));
        Settle(window);
        EXPECT_FALSE(window.IsFullscreen());
        EXPECT_EQ(window.Size(), (WindowSize{800, 450}));
        EXPECT_FALSE(window.Handle(KeyDown(SDLK_RETURN)));  // Enter alone is the game's

        window.Handle(KeyDown(SDLK_F11));
        Settle(window);
    }
    // Closed in fullscreen: the next run opens fullscreen, and still knows the windowed size.
    const DesktopSettings saved = DesktopSettings::Load(settings_);
    EXPECT_TRUE(saved.Fullscreen);
    EXPECT_EQ(saved.Window, (WindowSize{800, 450}));
}

#ifdef TOVAMI_EXE
TEST_F(SdlWindowTest, TheProgramWritesAScreenshotOfTheTestCard) {
    const fs::path picture = folder_ / "shot 截图.png";
    const std::string command = std::string("'") + TOVAMI_EXE + "' --screenshot '" + picture.string() +
                                "' --frames 30 --windowed --demo card --data-dir '" + folder_.string() + "' >'" +
                                (folder_ / "log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder_ / "log").rdbuf();
    const SdlImageDecoder decoder;
    const std::optional<Image> image = decoder.DecodeFile(picture);
    ASSERT_TRUE(image.has_value());
    // The window took the default size for the 1920 × 1080 screen and remembered it.
    const DesktopSettings saved = DesktopSettings::Load(settings_);
    EXPECT_EQ(saved.Window, (WindowSize{image->Width, image->Height}));
    EXPECT_EQ(saved.Window, DefaultWindowSize({1920, 1080}));
    EXPECT_FALSE(saved.Fullscreen);
    // The card's background fills the corners, its floor the lower middle.
    EXPECT_LT(ColourDistance(PixelAt(*image, 3, image->Height - 3), Color(0.05f, 0.06f, 0.10f, 1)), 0.02f);
    EXPECT_LT(ColourDistance(PixelAt(*image, image->Width / 2, image->Height / 4), Color(0.22f, 0.22f, 0.28f, 1)), 0.02f);
}
#endif

}  // namespace
}  // namespace TOVAMI::Tests
