/*
 * Connects scene names to the functions that build them, and passes the settings screen's return
 * target from the central panels to the settings manager.
 */
#include "app/GameScenes.h"

#include "common/SceneDatabase.h"
#include "gameplay/GameScene.h"
#include "screens/CentralScene.h"
#include "screens/CentralPanelManager.h"
#include "screens/SettingsManager.h"
#include "screens/SettingsScene.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::App {

void RegisterGameScenes(Engine::SceneManager& scenes) {
    using Global::SceneDatabase;
    scenes.Register(SceneDatabase::Home.Name, GameUI::Central::BuildCentralScene);
    // The preload is filed under the same name as the builder above, so the two must change
    // together.
    GameUI::TransitionManager::SetPreload(SceneDatabase::Home.Name, GameUI::Central::PreloadCentralScene);
    scenes.Register(SceneDatabase::Gameplay.Name, Gameplay::BuildGameScene);
    scenes.Register(SceneDatabase::Settings.Name, GameUI::Settings::BuildSettingsScene);
    // The central panels record where these screens' back buttons lead.
    GameUI::Central::CentralPanelManager::SettingsSceneToDo = [](const Global::SceneName& scene) {
        GameUI::Settings::SettingsManager::SetSceneToDo(scene);
    };
}

}  // namespace TOVAMI::App
