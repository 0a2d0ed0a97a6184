/*
 * Passes component and node requests on to the owning application, which runs the hooks and the
 * destruction.
 */
#include "engine/Component.h"

#include "engine/Application.h"
#include "engine/Scene.h"

namespace TOVAMI::Engine {

Application& Component::App() const { return node_->App(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before Awake, on an inactive node or during destruction only the flag changes.
    if (!node_ || !node_->ActiveInHierarchy() || !awoken_ || IsBeingDestroyed()) return;
    // enabledHookRan_ keeps the hooks paired: OnDisable runs only after an OnEnable.
    if (enabled && !enabledHookRan_) App().CallEnable(*this);
    if (!enabled && enabledHookRan_) App().CallDisable(*this);
}

void Destroy(Node& node) { node.App().Destroy(node); }
void Destroy(Component& component) { component.App().Destroy(component); }
void DestroyImmediate(Node& node) { node.App().DestroyImmediate(node); }
void DestroyImmediate(Component& component) { component.App().DestroyImmediate(component); }

void KeepAcrossLoads(Node& node) { node.App().GetScenes().Keep(node); }

}  // namespace TOVAMI::Engine
