#include "screens/ReturnTargets.h"

#include "common/SceneDatabase.h"
#include "screens/CentralPanelManager.h"

namespace TOVAMI::GameUI::Central {

void RecordReturnTargets(const TOVAMI::Global::SceneName& panel, ReturnTargets which) {
    using TOVAMI::Global::SceneDatabase;
    // The settings screen always returns to the panel; the game and result screens when asked.
    CentralPanelManager::SetScreensSceneToDo(&panel, which.Game ? &panel : nullptr);
    if (which.LevelPanel) CentralPanelBase::JumpDict[*SceneDatabase::SelectLevel.State] = panel;
    if (which.StorePanel) CentralPanelBase::JumpDict[*SceneDatabase::Store.State] = panel;
}

}  // namespace TOVAMI::GameUI::Central
