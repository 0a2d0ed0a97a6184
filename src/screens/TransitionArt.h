#pragma once
// The loading screen's pictures, shared by the content builder that draws them and the overlay
// that shows them: the backgrounds, the shade that keeps the tips readable, and the animated
// pixel characters (one sprite sheet per character, its frames side by side).

#include <array>
#include <string>
#include <string_view>

namespace TOVAMI::GameUI {

struct PixelCharacterArt {
    std::string_view Name;
    int Frames = 8;
    float FramesPerSecond = 10;
};

namespace TransitionArt {
inline constexpr std::string_view Folder = "Textures/Loading/";
// "BG_0" … "BG_3": full-screen pixel-art scenes.
inline constexpr int BackgroundCount = 4;
inline constexpr int BackgroundWidth = 480, BackgroundHeight = 270;  // art pixels
inline constexpr int BackgroundScale = 4;                            // texture pixels per art pixel
// A dark fade from the middle of the screen to its foot.
inline constexpr std::string_view Shade = "Shade";
// "Char_" + name: a row of square frames.
inline constexpr int CharacterCell = 32;  // art pixels per frame side
inline constexpr int CharacterScale = 6;  // texture pixels per art pixel
inline constexpr std::array<PixelCharacterArt, 4> Characters{
    {{"Jelly", 8, 10}, {"Bot", 8, 10}, {"Note", 8, 10}, {"Bird", 8, 12}}};

// Resource paths.
inline std::string Picture(std::string_view name) { return std::string(Folder) + std::string(name); }
inline std::string Background(int index) { return Picture("BG_" + std::to_string(index)); }
inline std::string Character(std::string_view name) { return Picture("Char_" + std::string(name)); }
}  // namespace TransitionArt

}  // namespace TOVAMI::GameUI
