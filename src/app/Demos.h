#pragma once
// Demo scenes the program shows until the game's own scenes exist. Each registers as
// "Demos/<name>".

#include <functional>
#include <string>
#include <vector>

#include "engine/Scene.h"

namespace TOVAMI::App {

struct DemoSettings {
    int LogEvery = 60;  // frames between state lines; 0: no state lines
};

using DemoBuilder = std::function<void(Engine::Scene& scene, const DemoSettings& settings)>;

// Loops the content's menu music for the lifetime of `scene` (when there is sound and the clip).
void PlayDemoMusic(Engine::Scene& scene);

// The names `--demo` accepts.
std::vector<std::string> DemoNames();
// Registers the demo's scene and returns its scene name; empty for an unknown demo.
std::string RegisterDemo(Engine::SceneManager& scenes, const std::string& name, const DemoSettings& settings);

}  // namespace TOVAMI::App
