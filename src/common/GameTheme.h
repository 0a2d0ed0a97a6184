#pragma once
// The game's look for the UI kit: the deep navy and glass of the game scene, the note colours as
// accents, the difficulty colours of the badges, Noto Sans CJK Bold titles, the interface pictures
// the content builder draws (Textures/UI/) and the interface sounds. Installed once at start;
// widgets built afterwards take it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/ui/Theme.h"

namespace TOVAMI::Language {
enum class LanguageType : std::int32_t;
}

namespace TOVAMI::GameUI {

// Colours with a meaning in the game, for screens that show notes or difficulties.
struct Palette {
    // The note kinds: Click, Drag, Flick, Hold, DFlick.
    static constexpr Engine::Color Click{0.2f, 0.85f, 1.0f, 1};
    static constexpr Engine::Color Drag{1.0f, 0.86f, 0.2f, 1};
    static constexpr Engine::Color Flick{1.0f, 0.3f, 0.85f, 1};
    static constexpr Engine::Color Hold{0.3f, 1.0f, 0.55f, 1};
    static constexpr Engine::Color DFlick{1.0f, 0.55f, 0.1f, 1};
    // By difficulty index: Easy, Parallel, Rhythm (and test play), Havoc, Error (its rim: the
    // badge itself is near black).
    static constexpr std::array<Engine::Color, 5> Difficulty{{{0.26f, 0.78f, 0.42f, 1},
                                                              {0.24f, 0.52f, 1.0f, 1},
                                                              {0.6f, 0.38f, 1.0f, 1},
                                                              {0.94f, 0.25f, 0.28f, 1},
                                                              {0.95f, 0.16f, 0.22f, 1}}};
};

// One interface picture: its file below UiPicture::Folder, its size in pixels and its nine-part
// border (the same on every side; 0: drawn whole). The pictures are drawn at twice the canvas
// resolution (Scale 0.5), white, and tinted by the theme.
struct UiPicture {
    std::string_view Name;
    int Width = 0, Height = 0;
    float Border = 0;

    static constexpr std::string_view Folder = "Textures/UI/";
    static constexpr float Scale = 0.5f;
    // The theme's reference to the picture.
    Engine::UI::SliceArt Art() const;
};

// Every interface picture. Radii at the canvas scale: panels 28, controls 16; the shadow stands
// 40 out of its panel and the focus ring 10 out of its control (Theme sizes).
namespace UiPictures {
inline constexpr UiPicture Panel{"Panel", 160, 160, 64};
inline constexpr UiPicture PanelRim{"PanelRim", 160, 160, 64};
inline constexpr UiPicture Shadow{"Shadow", 320, 320, 144};
inline constexpr UiPicture Control{"Control", 96, 96, 40};
inline constexpr UiPicture ControlRim{"ControlRim", 96, 96, 40};
inline constexpr UiPicture FocusRing{"FocusRing", 136, 136, 60};
inline constexpr UiPicture Pill{"Pill", 192, 128, 64};
inline constexpr UiPicture Knob{"Knob", 96, 96, 0};
inline constexpr UiPicture ChevronLeft{"ChevronLeft", 64, 64, 0};
inline constexpr UiPicture ChevronRight{"ChevronRight", 64, 64, 0};
inline constexpr UiPicture ChevronDown{"ChevronDown", 64, 64, 0};
inline constexpr UiPicture Backdrop{"Backdrop", 960, 540, 0};
}  // namespace UiPictures

// The text language that picks the glyph forms of `language` ("zh-Hans", "zh-Hant", "en", "ja").
std::string_view TextLanguageOf(Language::LanguageType language);

// The game's theme, its texts in `textLanguage` ("zh-Hans", "zh-Hant", "en", "ja").
Engine::UI::Theme MakeGameTheme(std::string textLanguage = {});
// Installs MakeGameTheme(textLanguage).
void InstallGameTheme(std::string textLanguage = {});

}  // namespace TOVAMI::GameUI
