#pragma once
// Behaviour attached to a node. The application calls the hooks below in fixed phases:
//
//   Awake        once, when the component exists on a node active in the hierarchy
//   OnEnable     after Awake, and whenever it becomes active and enabled again
//   Start        once, in the update phase of the frame after Awake, before its first Update
//   Update       every frame while active and enabled (update phase)
//   LateUpdate   every frame, after every Update, tasks and tweens
//   OnDisable    when deactivated, disabled or destroyed while active
//   OnDestroy    when destroyed (only if it was awoken)
//
// An exception escaping a hook is logged and the frame goes on. Destruction is deferred to the end
// of the frame; a component being destroyed gets no further Start/Update/LateUpdate.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Task.h"

namespace TOVAMI::Engine {

class Component : public Object {
public:
    ~Component() override = default;

    Node& GetNode() const { return *node_; }
    Application& App() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return enabled_ && node_ && node_->ActiveInHierarchy(); }

    // Ties `task` to this component: it never resumes once the component is destroyed.
    template <class T>
    Task<T> Run(Task<T> task) const {
        task.SetOwner(*this);
        return task;
    }

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Platform notifications, broadcast to every awoken component.
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Node;
    friend class Application;

    Node* node_ = nullptr;
    std::size_t registryIndex_ = std::numeric_limits<std::size_t>::max();
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledHookRan_ = false;  // OnEnable ran and OnDisable has not yet
    std::uint8_t kind_ = 0;        // camera / renderer / other, cached for the render phase
};

// Destroys the node (with its children and components) or the component at the end of the frame.
void Destroy(Node& node);
void Destroy(Component& component);
// Destroys now, hooks included. Not from inside the object's own hooks.
void DestroyImmediate(Node& node);
void DestroyImmediate(Component& component);
// Moves the node's root into the scene kept across scene loads.
void KeepAcrossLoads(Node& node);

}  // namespace TOVAMI::Engine
