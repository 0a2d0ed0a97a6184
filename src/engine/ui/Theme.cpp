#include "engine/ui/Theme.h"

namespace TOVAMI::Engine::UI {

namespace {
Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

Theme& Installed() {
    static Theme theme;
    return theme;
}
}  // namespace

void Theme::DeriveLooks() {
    const ThemeColors& c = Colors;
    const Color white{1, 1, 1, 1};
    // Buttons: a tinted glass fill under a rim of the same colour, as on the pause panel.
    Primary = {WithAlpha(c.Accent, 0.2f), c.Accent, c.TextPrimary};
    Secondary = {WithAlpha(c.Neutral, 0.12f), WithAlpha(c.Neutral, 0.8f), c.TextPrimary};
    Danger = {WithAlpha(c.Danger, 0.15f), c.Danger, c.TextPrimary};
    Row = {WithAlpha(c.PanelRim, 0.05f), WithAlpha(c.PanelRim, 0.16f), c.TextPrimary};
    Panel = {c.PanelFill, c.PanelRim, c.Shadow};
    Slider = {c.ControlFill, c.Accent, white, c.TextPrimary};
    Toggle = {c.ControlFill, c.Accent, white};
    Field = {c.ControlFill, WithAlpha(c.PanelRim, 0.4f), c.TextPrimary, c.TextDisabled, c.Accent, c.TextSecondary};
    List = {{WithAlpha(c.PanelFill, 0.97f), c.PanelRim, c.Shadow},
            {WithAlpha(c.PanelRim, 0.0f), WithAlpha(c.PanelRim, 0.0f), c.TextPrimary},
            {WithAlpha(c.AccentWarm, 0.14f), WithAlpha(c.AccentWarm, 0.0f), c.AccentWarm}};
    // A popup is read, not looked through: its glass is nearly opaque.
    Popup = {c.Scrim, {WithAlpha(c.PanelFill, 1.0f), c.PanelRim, c.Shadow}, c.Accent};
    ScrollIndicator = WithAlpha(c.PanelRim, 0.45f);
}

const Theme& Theme::Current() {
    return Installed();
}

void Theme::Install(Theme theme) {
    Installed() = std::move(theme);
}

}  // namespace TOVAMI::Engine::UI
