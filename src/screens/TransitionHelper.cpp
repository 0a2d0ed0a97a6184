/*
 * Switches an overlay's canvas group on or off: interactivity and input blocking always receive
 * the same flag, and the combined call changes them before the node's active state.
 */
#include "screens/TransitionHelper.h"

#include "engine/Node.h"
#include "engine/ui/Group.h"

namespace TOVAMI::GameUI {

void TransitionHelper::SetInteractable(Engine::UI::CanvasGroup& group, bool flag) {
    group.SetInteractable(flag);
    group.SetBlocksInput(flag);
}

void TransitionHelper::SetActive(Engine::UI::CanvasGroup& group, bool flag) {
    group.GetNode().SetActive(flag);
}

void TransitionHelper::SetActiveAndInteractable(Engine::UI::CanvasGroup& group, bool flag) {
    SetInteractable(group, flag);
    SetActive(group, flag);
}

}  // namespace TOVAMI::GameUI
