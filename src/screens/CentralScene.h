#pragma once
// The central scene "Scenes/CentralScene": its panels Home, Chapter, Level and Store on one panel
// stack, the settings button over them, a living background (drifting light, the menu music) and
// the screen that ties them to the transitions.

#include <memory>
#include <string_view>
#include <vector>

#include "common/SceneName.h"
#include "engine/Scene.h"

namespace TOVAMI::Engine::UI {
class Button;
class CanvasGroup;
}  // namespace TOVAMI::Engine::UI
namespace TOVAMI::Global::Components {
class LoopAudioLowPass;
}

namespace TOVAMI::GameUI::Central {

class CentralPanelBase;
class CentralPanelManager;
class HomePanel;
class StorePanel;

struct CentralSceneView {
    CentralPanelManager& Manager;
    HomePanel& Home;
    CentralPanelBase& Chapter;
    CentralPanelBase& Level;
    StorePanel& Store;
    Engine::UI::Button& SettingsButton;
    // The menu music; null without a sound device.
    TOVAMI::Global::Components::LoopAudioLowPass* MenuMusic;
};

// Builds the scene (the panels open when the manager starts: the one DoScene asked for).
CentralSceneView BuildCentralScene(Engine::Scene& scene);
// The pictures and the music the scene shows, loading on the workers (TransitionManager::SetPreload).
std::vector<std::shared_ptr<Engine::AsyncOperation>> PreloadCentralScene();


}  // namespace TOVAMI::GameUI::Central
