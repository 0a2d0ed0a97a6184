/*
 * Works out how a graphic is tinted and hit, and resolves the canvas groups above a node. Both
 * group walks climb from the node to the root, pass over nodes without an enabled group, and end
 * at the first group that ignores its parents.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Group.h"

namespace TOVAMI::Engine::UI {

Color Graphic::DrawColor(float groupAlpha) const {
    Color c = color_ * stateTint_;
    c.a *= groupAlpha;
    return c;
}

void Graphic::Awake() {
    GetRect();
}

RectTransform& Graphic::GetRect() const {
    if (!rect_) rect_ = GetNode().GetComponent<RectTransform>();
    if (!rect_) rect_ = &GetNode().AddComponent<RectTransform>();
    return *rect_;
}

bool Graphic::HitTest(const Vector2& canvasPoint) const {
    return GetRect().CanvasRect().Contains(canvasPoint);
}

float CanvasGroup::EffectiveAlpha(const Node& node) {
    float alpha = 1;
    for (const Node* n = &node; n; n = n->Parent()) {
        const CanvasGroup* group = n->GetComponent<CanvasGroup>();
        if (!group || !group->Enabled()) continue;
        alpha *= group->Alpha();
        // Tested after this group's own alpha is multiplied in: 0.5 under an ignored parent of 0.5
        // gives 0.5, not 0.25.
        if (group->IgnoreParentGroups()) break;
    }
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        const CanvasGroup* group = n->GetComponent<CanvasGroup>();
        if (!group || !group->Enabled()) continue;
        if (!group->Interactable()) return false;
        if (group->IgnoreParentGroups()) break;
    }
    return true;
}

}  // namespace TOVAMI::Engine::UI
