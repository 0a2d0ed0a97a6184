#include "screens/ReturnTargets.h"

#include "common/SceneDatabase.h"
#include "gameplay/LevelManager.h"
#include "screens/CentralPanelManager.h"

namespace TOVAMI::GameUI::Central {

void RecordReturnTargets(const TOVAMI::Global::SceneName& panel, ReturnTargets which) {
    using TOVAMI::Global::SceneDatabase;
    // The settings and result screens' managers record theirs here once those screens exist.
    if (which.Game) Gameplay::Managers::LevelManager::SetSceneToDo(panel);
    if (which.LevelPanel) CentralPanelBase::JumpDict[*SceneDatabase::SelectLevel.State] = panel;
    if (which.StorePanel) CentralPanelBase::JumpDict[*SceneDatabase::Store.State] = panel;
}

}  // namespace TOVAMI::GameUI::Central
