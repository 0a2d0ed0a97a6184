#pragma once
// The settings scene "Scenes/SettingsScene": the page rail, the four pages, the calibration,
// avatar, gift and language popups, the gameplay page's live preview (a 3D lane over the scene's
// backdrop, where the play's hit effects show), the pages' music and the scene's manager.

#include <array>
#include <vector>

#include "engine/Scene.h"

namespace TOVAMI::Engine::UI {
class Button;
class TwoStateButton;
}  // namespace TOVAMI::Engine::UI

namespace TOVAMI::GameUI::Settings {

class SettingsManager;
class SettingsPanelAccount;
class SettingsPanelBasic;
class SettingsPanelGameplay;
class SettingsPanelOther;
class SettingsAvatarPopup;
class SettingsGiftsPopup;
class SettingsLanguagePopup;
class SettingsOffsetPopup;

// What the builder made (tests reach the controls through it).
struct SettingsSceneView {
    SettingsManager& Manager;
    SettingsPanelBasic& Basic;
    SettingsPanelGameplay& Gameplay;
    SettingsPanelOther& Other;
    SettingsPanelAccount& Account;
    SettingsOffsetPopup& OffsetPopup;
    SettingsAvatarPopup& AvatarPopup;
    SettingsGiftsPopup& GiftsPopup;
    SettingsLanguagePopup& LanguagePopup;
    std::vector<Engine::UI::TwoStateButton*> PageButtons;
    Engine::UI::Button& Back;
    Engine::UI::Button& TestPlay;
};

// Builds the scene; the manager and the pages do the rest when they start.
SettingsSceneView BuildSettingsContent(Engine::Scene& scene);
// The scene builder registered under SceneDatabase::Settings.
void BuildSettingsScene(Engine::Scene& scene);

}  // namespace TOVAMI::GameUI::Settings
