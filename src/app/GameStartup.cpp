#include "app/GameStartup.h"

#include "app/GameScenes.h"
#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "profile/GameServices.h"
#include "screens/TransitionManager.h"
#include "screens/TransitionOverlay.h"

namespace TOVAMI::App {

void InstallGame(Engine::Application& app) {
    Global::GameServices::Install(app);
    GameUI::BuildTransitionManager(app);
    RegisterGameScenes(app.GetScenes());
}

void StartAtHome(Engine::Application& app) {
    InstallGame(app);
    GameUI::TransitionManager::DoScene(Global::SceneDatabase::Home, GameUI::TransitionType::Loading);
}

}  // namespace TOVAMI::App
