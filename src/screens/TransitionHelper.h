#pragma once
// Showing and hiding an overlay group: its interactivity and input blocking go together (a shown
// overlay takes every touch meant for what lies beneath), and its node is shown or hidden.

namespace TOVAMI::Engine::UI {
class CanvasGroup;
}

namespace TOVAMI::GameUI {

class TransitionHelper {
public:
    // Interactable and blocking input, or neither.
    static void SetInteractable(Engine::UI::CanvasGroup& group, bool flag);
    // Shows or hides the group's node.
    static void SetActive(Engine::UI::CanvasGroup& group, bool flag);
    // Both, interactable first.
    static void SetActiveAndInteractable(Engine::UI::CanvasGroup& group, bool flag);
};

}  // namespace TOVAMI::GameUI
