#pragma once
// The widget demo canvas (`tovami --demo ui`): every toolkit widget on one screen and a button
// that opens popups, for trying the toolkit by hand and for screenshots.

#include "app/Demos.h"

namespace TOVAMI::App {

// Builds the demo into `scene`: a canvas with the widgets and a popup manager.
void BuildUiDemo(Engine::Scene& scene, const DemoSettings& settings = {});

}  // namespace TOVAMI::App
