#include "app/Demos.h"

#include <utility>

#include "app/EngineDemo.h"
#include "app/OnlineDemo.h"
#include "app/SelectionDemo.h"
#include "app/UiDemo.h"
#include "app/VideoDemo.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/sdl/TestScene.h"

namespace TOVAMI::App {

// Loops the menu music of the content, when there is sound and the clip exists.
void PlayDemoMusic(Engine::Scene& scene) {
    Engine::Audio::AudioEngine* audio = scene.App().GetAudio();
    if (!audio) return;
    auto clip = Engine::Resources::Load<Engine::Audio::AudioClip>("Sounds/Music/Menu");
    if (!clip) {
        Engine::Log::Warning("Demo: no menu music in the content");
        return;
    }
    // The source lives as long as the demo scene's root node.
    struct MusicHolder : Engine::Component {
        std::unique_ptr<Engine::Audio::AudioSource> Source;
    };
    auto& holder = scene.CreateNode("Music").AddComponent<MusicHolder>();
    holder.Source = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
    holder.Source->SetClip(std::move(clip));
    holder.Source->SetLoop(true);
    holder.Source->SetVolume(0.6f);
    holder.Source->Play();
}

namespace {
struct Demo {
    const char* Name;
    void (*Build)(Engine::Scene&, const DemoSettings&);
};
// The desktop renderer's test card: quads, a line, particles, a sprite, text in four languages.
void BuildTestCard(Engine::Scene& scene, const DemoSettings&) {
    Engine::Sdl::BuildTestScene(scene);
    PlayDemoMusic(scene);
}
// Add a demo here: its name for --demo and its scene builder.
constexpr Demo Demos[] = {
    {"engine", &BuildEngineDemo},
    {"ui", &BuildUiShowcase},
    {"card", &BuildTestCard},
    {"gift", &BuildGiftDemo},
    {"login", &BuildLoginDemo},
    {"video", &BuildVideoDemo},
    {"selection", &BuildSelectionDemo},
    {"selection-levels", &BuildSelectionLevelsDemo},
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
