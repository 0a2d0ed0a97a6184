#include "app/Demos.h"

#include <utility>

#include "app/EngineDemo.h"
#include "app/UiDemo.h"

namespace TOVAMI::App {

namespace {
struct Demo {
    const char* Name;
    void (*Build)(Engine::Scene&, const DemoSettings&);
};
// Add a demo here: its name for --demo and its scene builder.
constexpr Demo Demos[] = {
    {"engine", &BuildEngineDemo},
    {"ui", &BuildUiDemo},
};
}  // namespace

std::vector<std::string> DemoNames() {
    std::vector<std::string> names;
    for (const Demo& demo : Demos) names.emplace_back(demo.Name);
    return names;
}

std::string RegisterDemo(Engine::SceneManager& scenes, const std::string& name, const DemoSettings& settings) {
    for (const Demo& demo : Demos) {
        if (name != demo.Name) continue;
        std::string sceneName = "Demos/" + name;
        scenes.Register(sceneName, [build = demo.Build, settings](Engine::Scene& scene) { build(scene, settings); });
        return sceneName;
    }
    return {};
}

}  // namespace TOVAMI::App
