#pragma once
// Scene graph node: a named object with a local placement (position, rotation, scale) under an
// optional parent, children, an active flag and components. A node belongs to one scene; roots are
// owned by their scene, children by their parent.
//
// Index: identity · hierarchy · activity · local placement · world placement · components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace TOVAMI::Engine {

class Application;
class Component;
class Scene;

class Node final : public Object {
public:
    ~Node() override;

    // ---- identity ------------------------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Scene& GetScene() const { return *scene_; }
    Application& App() const;

    // ---- hierarchy -----------------------------------------------------------------------
    Node* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Node& Child(int index) const { return *children_[static_cast<std::size_t>(index)]; }
    // The first direct child named `name`, or a path of names "a/b/c" below this node.
    Node* Find(std::string_view path) const;
    Node& Root();
    bool IsChildOf(const Node& ancestor) const;  // true for the node itself too
    int SiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the sibling range
    Node& CreateChild(std::string name);
    // Makes room for `count` children, so that moving pooled objects under this node during play
    // allocates nothing.
    void ReserveChildren(int count) { children_.reserve(count > 0 ? static_cast<std::size_t>(count) : 0); }
    // Moves this node under `parent` (null: a root of its own scene). With
    // `worldPositionStays` the world position, rotation and (as far as possible) scale are kept;
    // otherwise the local values are. Moving a node under one of its own descendants is ignored.
    void SetParent(Node* parent, bool worldPositionStays = true);

    // ---- activity ------------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and every ancestor active: only then do its components run.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // ---- local placement -----------------------------------------------------------------
    const Vector3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& position);
    const Quaternion& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& rotation);
    Vector3 LocalEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& scale);
    // Position, rotation and scale at once.
    void SetLocalPlacement(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

    // ---- world placement -----------------------------------------------------------------
    Vector3 Position() const;
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAnglesWorld() const { return EulerAngles(Rotation()); }
    // The world scale, read off the world matrix (exact without skew).
    Vector3 LossyScale() const;
    const Matrix4x4& LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 Forward() const { return Rotation() * Vector3(0, 0, 1); }
    Vector3 Up() const { return Rotation() * Vector3(0, 1, 0); }
    Vector3 Right() const { return Rotation() * Vector3(1, 0, 0); }
    // Local point → world point (position, rotation and scale).
    Vector3 TransformPoint(const Vector3& point) const { return MultiplyPoint(LocalToWorldMatrix(), point); }
    Vector3 InverseTransformPoint(const Vector3& point) const { return MultiplyPoint(WorldToLocalMatrix(), point); }
    // Direction: rotation only, length kept.
    Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    // Vector: rotation and scale, no translation.
    Vector3 TransformVector(const Vector3& vector) const { return MultiplyVector(LocalToWorldMatrix(), vector); }
    Vector3 InverseTransformVector(const Vector3& vector) const { return MultiplyVector(WorldToLocalMatrix(), vector); }

    // ---- components ----------------------------------------------------------------------
    // Constructs a T on this node. Its Awake runs now when the node is active in the hierarchy,
    // otherwise when it first becomes so.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *component;
        Attach(std::move(component));
        return result;
    }
    // The first component of type T (or derived from it) that is not being destroyed.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroying(*c)) return t;
        return nullptr;
    }
    // Depth first, this node first; inactive nodes only with `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& into, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroying(*c)) into.push_back(t);
        for (const auto& child : children_) child->GetComponentsInChildren(into, includeInactive);
    }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    Component& GetComponentAt(int index) const { return *components_[static_cast<std::size_t>(index)]; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Application;
    friend class Component;
    Node(Scene& scene, std::string name);

    static bool IsDestroying(const Component& component);
    void Attach(std::unique_ptr<Component> component);
    void MarkWorldDirty();
    void SetSceneRecursive(Scene* scene);
    // Re-evaluates the cached hierarchy activity below a change and runs enable/disable hooks.
    void RefreshActivity(bool parentActive);
    std::unique_ptr<Node> Detach();  // from its parent or its scene's roots
    std::unique_ptr<Component> RemoveComponent(const Component& component);

    std::string name_;
    Scene* scene_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    mutable Matrix4x4 localToWorld_{1};
    mutable bool worldDirty_ = true;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
};

}  // namespace TOVAMI::Engine
