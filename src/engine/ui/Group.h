#pragma once
// Groups and masks: properties a node passes on to its whole subtree.

#include "engine/Component.h"

namespace TOVAMI::Engine::UI {

// Fades, disables and makes transparent to input a whole subtree at once.
class CanvasGroup final : public Component {
public:
    // Multiplies the alpha of every graphic below (0 … 1).
    float Alpha() const { return alpha_; }
    void SetAlpha(float alpha) { alpha_ = alpha; }
    // false: every selectable below is not interactable (they still block what lies beneath).
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    // false: pointer events pass through the subtree as if it were not there.
    bool BlocksInput() const { return blocksInput_; }
    void SetBlocksInput(bool blocks) { blocksInput_ = blocks; }
    // Starts afresh: groups further up do not apply below this one.
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool ignore) { ignoreParentGroups_ = ignore; }

    // Product of the alpha of the active groups on `node` and its ancestors.
    static float EffectiveAlpha(const Node& node);
    // Whether the groups on `node` and its ancestors let its selectables be pressed.
    static bool AllowsInteraction(const Node& node);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksInput_ = true;
    bool ignoreParentGroups_ = false;
};

// Clips the node's graphics and its subtree to the node's rectangle (drawing and hits).
class RectMask final : public Component {};

}  // namespace TOVAMI::Engine::UI
