#pragma once
// Settings of the desktop program itself, outside the player's profile: the window's size and mode
// (remembered between runs) and the font override. One small JSON file in the data folder:
//
//   { "window": { "width": 1600, "height": 900, "fullscreen": false, "maximized": false },
//     "font": "" }
//
// "font" is a family name or a font file ("path" or "path#index" for a collection); empty uses
// Noto Sans CJK (the TOVAMI_FONT environment variable overrides it). Members this program does
// not know are kept when it writes the file.

#include <filesystem>
#include <string>

namespace TOVAMI::Engine::Sdl {

struct WindowSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct DesktopSettings {
    WindowSize Window;        // the windowed size; 0 × 0: chosen from the display
    bool Fullscreen = false;  // borderless, on the desktop's resolution
    bool Maximized = false;
    std::string Font;

    // The file's name in the data folder.
    static constexpr const char* FileName = "desktop.json";

    // The settings in `file`; defaults when it is missing, and (with a warning) when it cannot be read.
    static DesktopSettings Load(const std::filesystem::path& file);
    // Writes the settings atomically (temporary file, then rename). Logs and returns false on failure.
    bool Save(const std::filesystem::path& file) const;
};

// A 16:9 window for a display whose usable area is `usable`: as large as fits in 85 % of it, at
// most 1920 × 1080, at least 640 × 360.
WindowSize DefaultWindowSize(WindowSize usable);
// `wanted` shrunk (keeping its aspect ratio) to fit `usable`, and at least 640 × 360.
WindowSize FitWindowSize(WindowSize wanted, WindowSize usable);

}  // namespace TOVAMI::Engine::Sdl
