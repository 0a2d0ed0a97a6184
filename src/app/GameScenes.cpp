#include "app/GameScenes.h"

#include "common/SceneDatabase.h"
#include "gameplay/GameScene.h"
#include "screens/CentralScene.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::App {

void RegisterGameScenes(Engine::SceneManager& scenes) {
    using Global::SceneDatabase;
    scenes.Register(SceneDatabase::Home.Name, GameUI::Central::BuildCentralScene);
    GameUI::TransitionManager::SetPreload(SceneDatabase::Home.Name, GameUI::Central::PreloadCentralScene);
    scenes.Register(SceneDatabase::Gameplay.Name, Gameplay::BuildGameScene);
}

}  // namespace TOVAMI::App
