#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, HiDPI-aware (the renderer
// draws at the drawable size), borderless fullscreen toggled by F11 or Alt+Enter and back to the
// previous size. Size and mode are read from and written back to the desktop settings.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/Input.h"
#include "engine/sdl/DesktopSettings.h"

struct SDL_Window;
union SDL_Event;

namespace TOVAMI::Engine::Sdl {

struct WindowOptions {
    std::string Title = "TOVAMI";
    // The desktop settings file (size, mode and font); empty: nothing is read or written.
    std::filesystem::path SettingsFile;
    // --fullscreen (true) or --windowed (false); unset: the remembered mode.
    std::optional<bool> Fullscreen;
    // A size for this run instead of the remembered one (tests, screenshots).
    std::optional<WindowSize> Size;
    bool VSync = true;
    bool Hidden = false;
};

class SdlWindow {
public:
    // Starts SDL's video and opens the window with its GL context current. Throws
    // std::runtime_error when either cannot be had.
    explicit SdlWindow(const WindowOptions& options);
    // Writes the size and mode back to the settings file.
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles window events (size, mode) and the fullscreen keys; true when the event was one
    // of those (it should not reach the game as input).
    bool Handle(const SDL_Event& event);
    void ToggleFullscreen();
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return fullscreen_; }

    WindowSize DrawableSize() const;  // pixels
    WindowSize Size() const;          // window coordinates
    // The display's density in dots per inch (96 when the system does not say).
    float Dpi() const;
    // The screen the engine sees: drawable size, density, all of it safe.
    Screen ScreenInfo() const;
    // The settings as loaded at start (the font override among them).
    const DesktopSettings& Settings() const { return settings_; }

    void Swap();
    SDL_Window* Handle() const { return window_; }
    // Writes size and mode now (also done at destruction).
    void SaveSettings();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::filesystem::path settingsFile_;
    DesktopSettings settings_;
    WindowSize windowed_;      // the size to return to from fullscreen
    bool windowedMaximized_ = false;
    bool fullscreen_ = false;
    bool persistSize_ = true;  // false while a size was forced for this run
};

}  // namespace TOVAMI::Engine::Sdl
