/*
 * Starts the services that outlive single scenes and puts their components on nodes of the kept
 * scene. Static services are initialised directly, while the manager, settings, sounds and popups
 * are components whose references go back to the caller. The catalogue index fills the game
 * manager, so that component has to exist first.
 */
#include "app/GameServices.h"

#include <exception>
#include <string>

#include "common/PopupManager.h"
#include "common/ScoreRecord.h"
#include "common/UISoundManager.h"
#include "common/UserAvatarManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "gameplay/HitFeedback.h"
#include "localisation/LanguageManager.h"
#include "online/TapNetwork.h"
#include "profile/CatalogueIndex.h"
#include "profile/GameManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalSettings.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/SettingsApplier.h"

namespace TOVAMI::Global {

namespace {

// Popups show over every scene and its transitions.
constexpr int PopupSortingOrder = 1000;

// Turns a failing step into a warning so that the start-up goes on. Only exceptions derived from
// std::exception are caught; others pass through, as does whatever is thrown by steps not wrapped
// in it.
template <class F>
void Try(const char* what, F&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        Engine::Log::Warning(std::string(what) + ": " + error.what());
    }
}

}  // namespace

GameServicesView GameServices::Install(Engine::Application& app) {
    // The account platform first: the sign-in and its compliance callbacks may come at any time.
    Try("The account platform cannot start", [] { Network::TapNetwork::InitSDK(); });
    Engine::Scene& kept = app.GetScenes().KeptScene();
    // Read once now, so that damaged settings are reported at start-up.
    GlobalSettings::CurrentSettings();
    GlobalNumericalSystem::Init();
    Gameplay::ObscuredInt::SetTamperHandler(Gameplay::ObscuredInt::PopupAndQuit());
    Gameplay::Managers::HitSoundManager::IsHitSoundUnlocked = &GlobalUnlockSystem::IsHitSoundUnlocked;

    Engine::Node& managerNode = kept.CreateNode("GameManager");
    GameManager& manager = managerNode.AddComponent<GameManager>();
    Data::CatalogueIndex::LoadInto(manager);
    SettingsApplier& settings = managerNode.AddComponent<SettingsApplier>();
    managerNode.AddComponent<Network::TapComplianceFocus>();

    Try("The keyword tables cannot be loaded", [] { Language::LanguageManager::LoadKeyword(); });
    GameUI::Global::Managers::UserAvatarManager::Init();

    auto& sounds = kept.CreateNode("UISoundManager").AddComponent<GameUI::Global::Managers::UISoundManager>();
    auto& popups = GameUI::Global::Popup::PopupManager::Create(kept, PopupSortingOrder);
    // The view owns nothing: its references are good only as long as the kept components exist.
    return {manager, settings, sounds, popups};
}

}  // namespace TOVAMI::Global
