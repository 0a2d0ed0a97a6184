#pragma once
// The engine demo: a camera, three quads driven by tweens (a slide, a pulse, a fade), a spinner
// turned by a task, a link line, and a marker that jumps to where a touch's ray meets the plane
// z = 0. Every `LogEvery` frames it logs its state in fixed precision, so two runs with the same
// input can be compared byte for byte. Escape quits.

#include "app/Demos.h"

namespace TOVAMI::App {

void BuildEngineDemo(Engine::Scene& scene, const DemoSettings& settings);

}  // namespace TOVAMI::App
