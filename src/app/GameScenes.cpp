#include "app/GameScenes.h"

#include "common/SceneDatabase.h"
#include "gameplay/GameScene.h"
#include "screens/SettingsScene.h"

namespace TOVAMI::App {

void RegisterGameScenes(Engine::SceneManager& scenes) {
    using Global::SceneDatabase;
    scenes.Register(SceneDatabase::Gameplay.Name, Gameplay::BuildGameScene);
    scenes.Register(SceneDatabase::Settings.Name, GameUI::Settings::BuildSettingsScene);
}

}  // namespace TOVAMI::App
