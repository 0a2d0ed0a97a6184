#pragma once
// The widget demo canvas (`tovami --demo ui`): every toolkit widget on one screen and a button
// that opens popups, for trying the toolkit by hand and for screenshots.

#include "app/Demos.h"

namespace TOVAMI::App {

// Builds the demo into `scene`: a canvas with the widgets and a popup manager.
void BuildUiDemo(Engine::Scene& scene, const DemoSettings& settings = {});
// The program's `--demo ui`: loads the keyword tables of the player's language first (labels fall
// back to English without them) and opens the demo popups half a second in.
void BuildUiShowcase(Engine::Scene& scene, const DemoSettings& settings = {});

}  // namespace TOVAMI::App
