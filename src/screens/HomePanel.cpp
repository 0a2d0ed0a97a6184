/*
 * Wires the home screen's buttons to scene changes and records Home as the place to return to.
 * SetButtons must have filled buttons_ before OnPanelInit adds the click handlers; OnPanelOpen
 * then rewrites the return entries for the level list and the store at each opening.
 */
#include "screens/HomePanel.h"

#include "common/PopupManager.h"
#include "common/SceneDatabase.h"
#include "engine/ui/Selectable.h"
#include "localisation/LanguageManager.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::GameUI::Central {

using TOVAMI::Global::SceneDatabase;
using TOVAMI::Global::SceneName;

SceneName HomePanel::GetSceneName() const {
    return SceneDatabase::Home;
}

void HomePanel::OnPanelInit() {
    Instance = this;
    const Buttons& b = *buttons_;
    b.freeModeButton.OnClick().Add([] {
        TransitionManager::DoScene(SceneDatabase::SelectChapter, TransitionType::Loading);
        JumpDict[*SceneDatabase::SelectChapter.State] = SceneDatabase::Home;
    });
    for (Engine::UI::Button* button : {&b.storeButton, &b.storyButton, &b.danButton, &b.playerButton})
        button->OnClick().Add([] {
            Global::Popup::PopupManager::PopupSingleStatic(
                Language::LanguageManager::Translate("basic.unfinished.tip"));
        });
}

void HomePanel::OnPanelOpen() {
    CentralPanelManager::SetScreensSceneToDo(&SceneDatabase::Home, &SceneDatabase::Home);
    JumpDict[*SceneDatabase::SelectLevel.State] = SceneDatabase::Home;
    JumpDict[*SceneDatabase::Store.State] = SceneDatabase::Home;
}

void HomePanel::OnDestroy() {
    // Compares first, so that a panel destroyed late does not clear the pointer of one that was
    // initialised after it.
    if (Instance == this) Instance = nullptr;
}

}  // namespace TOVAMI::GameUI::Central
