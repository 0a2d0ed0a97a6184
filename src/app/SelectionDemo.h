#pragma once
// The chapter and level selection on a central scene of their own, until the game's central scene
// takes the two panels: a stand-in Home panel (one button into the chapter row), the chapter
// panel and the level panel under a CentralPanelManager, registered as "Scenes/CentralScene"; and
// a stand-in result screen that stores the play's record as the result screen does and goes back.
// The demos "selection" (the chapter row) and "selection-levels" (the level column of Prelude)
// start there.

#include <optional>
#include <string>
#include <vector>

#include "app/Demos.h"
#include "engine/Scene.h"

namespace TOVAMI::Engine::UI {
class Button;
}
namespace TOVAMI::GameUI::Central {
class CentralPanelManager;
class CentralPanelBase;
class SelectChapterPanel;
class SelectLevelPanel;
}  // namespace TOVAMI::GameUI::Central

namespace TOVAMI::App {

struct SelectionSceneView {
    GameUI::Central::CentralPanelManager& Manager;
    GameUI::Central::CentralPanelBase& Home;
    Engine::UI::Button& FreeModeButton;  // on the stand-in Home panel: into the chapter row
    GameUI::Central::SelectChapterPanel& Chapter;
    GameUI::Central::SelectLevelPanel& Level;
};

// Builds the stand-in central scene into `scene`; `chapterIds` as BuildChapterPanel takes them.
SelectionSceneView BuildSelectionScene(Engine::Scene& scene,
                                       std::optional<std::vector<std::string>> chapterIds = {});
// Builds the stand-in result screen: the last play's record is committed, pushed and saved, and
// after `seconds` the screen goes back to the game scene's return target.
void BuildStandInResult(Engine::Scene& scene, float seconds = 1.5f);
// Registers the stand-in central scene, the game scene and the stand-in result screen under their
// scene names.
void RegisterSelectionScenes(Engine::SceneManager& scenes);

// The demos' scene builders: the services, the theme in the player's language, the scenes above,
// then into the chapter row (or the level column of Prelude).
void BuildSelectionDemo(Engine::Scene& scene, const DemoSettings& settings);
void BuildSelectionLevelsDemo(Engine::Scene& scene, const DemoSettings& settings);

}  // namespace TOVAMI::App
