#pragma once
// The look of every widget the kit builds (Widgets.h): named colours, font roles, sizes, the
// pictures of panels and controls, and the colours of each kind of widget. One object for the
// whole program: the engine's default is a plain dark look; a game installs its own at start, and
// widgets built afterwards take it. Widgets already built keep the look they were built with.
//
// Pictures are resource paths of white shapes tinted by the colours here; a sprite with a border
// is drawn in nine parts (corners kept, edges and middle stretched). A missing picture, or a host
// without a renderer, leaves a plain rectangle in the same colour.

#include <string>

#include "engine/Math.h"
#include "engine/ui/Selectable.h"

namespace TOVAMI::Engine::UI {

// A picture of the look: a resource path and its nine-part border in texture pixels (left,
// bottom, right, top); Scale is canvas units per texture pixel (0.5: drawn at double resolution).
struct SliceArt {
    std::string Texture;  // empty: a plain rectangle
    Vector4 Border{0};
    float Scale = 1;
};

// A kind of text: font (a family or a file; ":bold" after it, or alone for the default family,
// picks the bold weight), size and the extra advance after each character.
struct FontRole {
    std::string Font;
    float Size = 32;
    float LetterSpacing = 0;
};

struct ThemeColors {
    Color Background{0.02f, 0.03f, 0.07f, 1};   // behind every screen
    Color Scrim{0.01f, 0.015f, 0.04f, 0.72f};   // over what lies beneath a modal panel
    Color PanelFill{0.07f, 0.1f, 0.19f, 0.8f};  // glass
    Color PanelRim{0.55f, 0.72f, 1.0f, 0.6f};   // the rim light around glass
    Color Shadow{0.0f, 0.0f, 0.02f, 0.65f};
    Color Divider{0.55f, 0.72f, 1.0f, 0.24f};
    Color TextPrimary{1, 1, 1, 1};
    Color TextSecondary{0.68f, 0.76f, 0.9f, 1};
    Color TextDisabled{0.45f, 0.5f, 0.6f, 1};
    Color TextOutline{0.01f, 0.02f, 0.06f, 0.8f};
    Color Accent{0.35f, 0.65f, 1.0f, 1};        // primary actions, keyboard focus, values that are on
    Color AccentWarm{1.0f, 0.8f, 0.35f, 1};     // the chosen one of several, highlights
    Color AccentSoft{0.85f, 0.45f, 1.0f, 1};    // a third accent, used rarely
    Color Positive{0.35f, 0.9f, 0.55f, 1};
    Color Caution{1.0f, 0.6f, 0.2f, 1};
    Color Danger{1.0f, 0.35f, 0.38f, 1};
    Color Neutral{0.72f, 0.77f, 0.88f, 1};      // secondary actions
    Color ControlFill{0.03f, 0.05f, 0.11f, 0.85f};  // inside fields and tracks
};

struct ThemeFonts {
    FontRole Display{":bold", 76, 16};  // the title of a screen
    FontRole Title{":bold", 46, 8};     // panel and popup titles
    FontRole Heading{":bold", 26, 5};   // section captions
    FontRole Body{"", 32, 0};
    FontRole Label{"", 32, 2};          // on buttons and controls
    FontRole Caption{"", 24, 1};        // hints and second lines
    FontRole Number{"", 32, 1};         // values and scores
};

// Canvas units (the 1920 × 1080 reference).
struct ThemeSizes {
    float SpacingSmall = 8;
    float Spacing = 16;
    float SpacingLarge = 32;
    float PanelPadding = 36;
    float PanelRadius = 28;    // corner radii the pictures are drawn with
    float ControlRadius = 16;
    float ButtonWidth = 320;
    float ButtonHeight = 88;
    float RowHeight = 84;      // a settings row, a list entry
    float ControlWidth = 480;  // sliders, selectors, fields
    float FieldHeight = 76;
    float TrackHeight = 14;    // slider and selector tracks
    float KnobSize = 40;
    float FocusReach = 10;     // how far the focus ring stands out of its widget
    float ShadowReach = 40;    // how far a panel's shadow spreads
    float ShadowDrop = 12;     // and how far below it falls
};

struct ThemeArt {
    SliceArt Backdrop;    // a full-screen background picture (not tinted)
    SliceArt Panel;       // glass fill
    SliceArt PanelRim;    // rim light: bright along the top, fainter below
    SliceArt Shadow;      // soft shadow, larger than what casts it by ShadowReach
    SliceArt Control;     // fill of buttons, fields and list entries
    SliceArt ControlRim;
    SliceArt FocusRing;   // glow around a focused control, larger by FocusReach
    SliceArt Pill;        // tracks, fills and the toggle
    SliceArt Knob;        // a disc with a soft edge
    SliceArt ChevronLeft, ChevronRight, ChevronDown;
};

// A button variant: the fill (its alpha included), the rim and the label.
struct ButtonLook {
    Color Fill, Rim, Label;
};

struct PanelLook {
    Color Fill, Rim, Shadow;
};

// Sliders and stepped selectors.
struct TrackLook {
    Color Track, Fill, Handle, Value;
};

struct ToggleLook {
    Color Track, On, Knob;
};

// Input fields, drop-down boxes and left/right selectors.
struct FieldLook {
    Color Fill, Rim, Text, Placeholder, Caret, Icon;
};

// The open list of a drop-down.
struct ListLook {
    PanelLook Panel;
    ButtonLook Item, Chosen;
};

struct PopupLook {
    Color Scrim;
    PanelLook Panel;
    Color TitleRule;
};

struct Theme {
    ThemeColors Colors;
    ThemeFonts Fonts;
    ThemeSizes Sizes;
    ThemeArt Art;

    // The looks of the widgets; DeriveLooks sets them from Colors.
    ButtonLook Primary, Secondary, Danger;
    ButtonLook Row;  // an entry of a list: quiet until pointed at or focused
    PanelLook Panel;
    TrackLook Slider;
    ToggleLook Toggle;
    FieldLook Field;
    ListLook List;
    PopupLook Popup;
    Color ScrollIndicator;

    // State tints multiplied into a control's fill, its rim and its contents (label, icon).
    ColorBlock FillStates{{1, 1, 1, 1}, {1, 1, 1, 1.6f}, {1, 1, 1, 2.4f}, {1, 1, 1, 1.6f}, {0.6f, 0.62f, 0.7f, 0.5f}};
    ColorBlock RimStates{{1, 1, 1, 0.85f}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0.55f, 0.58f, 0.66f, 0.35f}};
    ColorBlock ContentStates{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0.55f, 0.6f, 0.7f, 0.55f}};
    float StateFadeSeconds = 0.12f;  // state changes fade with the out-sine ease
    float PressedScale = 0.97f;      // buttons shrink a little while held

    std::string PressSound;   // interface sound of every press (empty: none)
    std::string ChangeSound;  // of a value stepping (selectors, toggles)
    std::string TextLanguage; // "zh-Hans", "zh-Hant", "ja", "en": CJK glyph forms of every text

    Theme() { DeriveLooks(); }
    // Sets every look from Colors: call after changing the colours, before changing looks.
    void DeriveLooks();

    // The installed theme (the default until one is installed).
    static const Theme& Current();
    static void Install(Theme theme);
};

}  // namespace TOVAMI::Engine::UI
