#include "app/GameScenes.h"

#include "common/SceneDatabase.h"
#include "gameplay/GameScene.h"

namespace TOVAMI::App {

void RegisterGameScenes(Engine::SceneManager& scenes) {
    using Global::SceneDatabase;
    scenes.Register(SceneDatabase::Gameplay.Name, Gameplay::BuildGameScene);
}

}  // namespace TOVAMI::App
