#include "screens/TransitionManager.h"

#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "screens/CentralPanelManager.h"

namespace TOVAMI::GameUI {

using Global::SceneDatabase;
using Global::SceneName;

SceneName& TransitionManager::SceneNameSlot() {
    static SceneName sceneName = SceneDatabase::Splash;
    return sceneName;
}

void TransitionManager::ResetSceneName() { SceneNameSlot() = SceneDatabase::Splash; }

void TransitionManager::DoScene(const SceneName& sceneName, TransitionType type) {
    const bool same = sceneName == SceneNameSlot();
    SceneNameSlot() = sceneName;
    if (sceneName == SceneDatabase::Home) Central::CentralPanelManager::SetActivePanel(sceneName, !same);
    // Panel changes in the central scene end here; Settings to Settings reloads the scene.
    if (same && !(sceneName == SceneDatabase::Settings)) return;

    TransitionManager* manager = Instance();
    if (!manager) {
        Engine::Application::Current().GetScenes().LoadSceneAsync(sceneName.Name);
        return;
    }
    switch (type) {
        case TransitionType::Gameplay: manager->Run(manager->Gameplay()); break;
        case TransitionType::ColorBlack: manager->Run(manager->Color({0, 0, 0, 1})); break;
        case TransitionType::ColorWhite: manager->Run(manager->Color({1, 1, 1, 1})); break;
        case TransitionType::Loading:
        default: manager->Run(manager->Loading()); break;
    }
}

void TransitionManager::OnAwake() {}

Engine::Task<> TransitionManager::GotoScene(float duration) {
    const auto load = Engine::Application::Current().GetScenes().LoadSceneAsync(SceneNameSlot().Name);
    if (!load) co_return;
    load->SetAllowSceneActivation(false);
    co_await Engine::WaitSeconds(duration);
    load->SetAllowSceneActivation(true);
    co_await Engine::WaitUntil([load] { return load->IsDone(); });
}

// The overlays come with the transition screen's content; until it is built each sequence is its
// load alone.
Engine::Task<> TransitionManager::Loading() { co_await GotoScene(0); }
Engine::Task<> TransitionManager::Gameplay() { co_await GotoScene(0); }
Engine::Task<> TransitionManager::Color(Engine::Color) { co_await GotoScene(0); }

}  // namespace TOVAMI::GameUI
