/*
 * Builds the theme that gives the UI kit the game's colours, fonts, pictures and sounds.
 * MakeGameTheme fills a Theme value from the Palette and UiPictures constants, and
 * InstallGameTheme hands that value to the kit. TextLanguageOf supplies the language tag that both
 * accept as text.
 */
#include "common/GameTheme.h"

#include <utility>

#include "localisation/LanguageManager.h"

namespace TOVAMI::GameUI {

using Engine::Color;
using Engine::UI::SliceArt;
using Engine::UI::Theme;

// Panel becomes "Textures/UI/Panel" with a border of 64 picture pixels on each side, which at
// Scale 0.5 covers 32 canvas units.
SliceArt UiPicture::Art() const {
    std::string path(Folder);
    path += Name;
    return {std::move(path), Engine::Vector4(Border), Scale};
}

std::string_view TextLanguageOf(Language::LanguageType language) {
    switch (language) {
        case Language::LanguageType::SimChinese: return "zh-Hans";
        case Language::LanguageType::TradChinese: return "zh-Hant";
        case Language::LanguageType::English: return "en";
        case Language::LanguageType::Japanese: return "ja";
    }
    // Reached only by a number that matches no enumerator, for instance one cast from a stored
    // integer. Leaving out a default case lets the compiler warn when a new language is not
    // handled above.
    return "en";
}

Theme MakeGameTheme(std::string textLanguage) {
    Theme theme;
    Engine::UI::ThemeColors& c = theme.Colors;
    // The game scene's night: deep navy, glass lit from above in the pause panel's blue.
    c.Background = {0.015f, 0.02f, 0.05f, 1};
    c.Scrim = {0.008f, 0.012f, 0.035f, 0.76f};
    c.PanelFill = {0.055f, 0.08f, 0.165f, 0.78f};
    c.PanelRim = {0.55f, 0.75f, 1.0f, 0.8f};
    c.Shadow = {0.0f, 0.0f, 0.015f, 0.75f};
    // Same colour as PanelRim at a quarter of its alpha, so change the two together to keep them
    // matched.
    c.Divider = {0.55f, 0.75f, 1.0f, 0.2f};
    c.TextPrimary = {1, 1, 1, 1};
    c.TextSecondary = {0.74f, 0.82f, 0.96f, 1};
    c.TextDisabled = {0.42f, 0.47f, 0.58f, 1};
    c.TextOutline = {0.01f, 0.02f, 0.06f, 0.8f};
    // The note colours, sparingly: Click for actions and focus, Drag for what is chosen.
    c.Accent = Palette::Click;
    c.AccentWarm = Palette::Drag;
    c.AccentSoft = Palette::Flick;
    c.Positive = Palette::Hold;
    c.Caution = Palette::DFlick;
    c.Danger = Palette::Difficulty[3];
    c.Neutral = {0.72f, 0.77f, 0.88f, 1};  // the pause panel's Back
    c.ControlFill = {0.02f, 0.035f, 0.085f, 0.82f};
    // Runs after the colours and before the fonts and pictures, so of the game's values only the
    // colours are in place here. A colour assigned below this call would come too late for it.
    theme.DeriveLooks();

    theme.Fonts.Display = {":bold", 76, 18};
    theme.Fonts.Title = {":bold", 46, 10};
    theme.Fonts.Heading = {":bold", 24, 6};
    theme.Fonts.Body = {"", 32, 0};
    theme.Fonts.Label = {"", 32, 2};
    theme.Fonts.Caption = {"", 24, 1};
    theme.Fonts.Number = {"", 32, 2};

    theme.Art.Backdrop = UiPictures::Backdrop.Art();
    theme.Art.Panel = UiPictures::Panel.Art();
    theme.Art.PanelRim = UiPictures::PanelRim.Art();
    // The shadow's border is 144 * 0.5 = 72 canvas units against the panel's 32; the difference is
    // the 40 by which the shadow stands out of the panel.
    theme.Art.Shadow = UiPictures::Shadow.Art();
    theme.Art.Control = UiPictures::Control.Art();
    theme.Art.ControlRim = UiPictures::ControlRim.Art();
    theme.Art.FocusRing = UiPictures::FocusRing.Art();
    theme.Art.Pill = UiPictures::Pill.Art();
    theme.Art.Knob = UiPictures::Knob.Art();
    theme.Art.ChevronLeft = UiPictures::ChevronLeft.Art();
    theme.Art.ChevronRight = UiPictures::ChevronRight.Art();
    theme.Art.ChevronDown = UiPictures::ChevronDown.Art();

    theme.PressSound = "Button_Click";
    theme.ChangeSound = "Selector_Change_0";
    theme.TextLanguage = std::move(textLanguage);
    return theme;
}

void InstallGameTheme(std::string textLanguage) {
    Theme::Install(MakeGameTheme(std::move(textLanguage)));
}

}  // namespace TOVAMI::GameUI
