#pragma once
// The widget demo (`tovami --demo ui`): every widget of the kit on one screen, laid out like the
// game's front door (a settings panel, a song list), and a button that opens popups; for trying
// the kit by hand and for screenshots.

#include "app/Demos.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::App {

// The demo's widgets, for callers and tests.
struct UiDemoView {
    Engine::UI::Button& ShowPopup;
    Engine::UI::LinkButton& Link;
    Engine::UI::TwoStateButton& TwoState;
    Engine::UI::Button& Danger;
    Engine::UI::Button& Disabled;
    Engine::UI::Slider& Music;
    Engine::UI::StepSelector& FrameRate;
    Engine::UI::LeftRightSelector& HitSound;
    Engine::UI::Dropdown& Language;
    Engine::UI::InputField& GiftCode;
    Engine::UI::Toggle& Vibration;
    Engine::UI::ScrollView& Songs;
};

// Builds every widget under `parent`, stretched over it: a header and three glass panels.
UiDemoView BuildUiDemoContent(Engine::Node& parent);
// Builds the demo into `scene`: a canvas with the backdrop, the widgets in its safe area and a
// popup manager; the show-popup button opens the demo popups.
UiDemoView BuildUiDemo(Engine::Scene& scene, const DemoSettings& settings = {});
// The program's `--demo ui`: loads the keyword tables of the player's language first (labels fall
// back to English without them), puts the keyboard focus on the first button and opens the demo
// popups half a second in.
void BuildUiShowcase(Engine::Scene& scene, const DemoSettings& settings = {});

}  // namespace TOVAMI::App
