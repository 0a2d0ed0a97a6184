/*
 * Names the store's scene and, on opening, hands that scene to CentralPanelManager with a null
 * second argument.
 */
#include "screens/StorePanel.h"

#include "common/SceneDatabase.h"

namespace TOVAMI::GameUI::Central {

using TOVAMI::Global::SceneDatabase;

TOVAMI::Global::SceneName StorePanel::GetSceneName() const {
    return SceneDatabase::Store;
}

void StorePanel::OnPanelOpen() {
    CentralPanelManager::SetScreensSceneToDo(&SceneDatabase::Store, nullptr);
}

}  // namespace TOVAMI::GameUI::Central
