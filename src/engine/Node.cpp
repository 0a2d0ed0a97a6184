/*
 * Keeps the scene tree: who owns a node, whether it is active, and where it stands in the world.
 * Ownership is a unique_ptr in the parent's child list or the scene's root list, and moving a node
 * hands that pointer from one list to another. World matrices are cached: a placement change marks
 * the subtree dirty going down, and the next read rebuilds going up through the parents. Activity
 * is cached too, and a change runs down the subtree, calling component hooks through the
 * Application.
 */
#include "engine/Node.h"

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Scene.h"

namespace TOVAMI::Engine {

Node::Node(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {}

Node::~Node() {
    // Components go first, while the child nodes still exist.
    components_.clear();
    children_.clear();
}

Application& Node::App() const { return scene_->App(); }

// Takes the first match at each step and does not back up: with two children named "a", "a/b"
// looks for b only under the first. An empty path gives null, and a trailing slash is ignored.
Node* Node::Find(std::string_view path) const {
    const Node* node = this;
    while (!path.empty() && node) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Node* found = nullptr;
        for (const auto& child : node->children_) {
            if (child->name_ == name) {
                found = child.get();
                break;
            }
        }
        node = found;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(node == this ? nullptr : node);
}

Node& Node::Root() {
    Node* node = this;
    while (node->parent_) node = node->parent_;
    return *node;
}

bool Node::IsChildOf(const Node& ancestor) const {
    for (const Node* node = this; node; node = node->parent_)
        if (node == &ancestor) return true;
    return false;
}

int Node::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    const int from = SiblingIndex();
    if (from < 0) return;
    const int last = static_cast<int>(list.size()) - 1;
    const int to = index < 0 ? 0 : (index > last ? last : index);
    std::unique_ptr<Node> self = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    // The index counts in the list without this node, so it is also the final position: moving A
    // to 2 in A B C D leaves B C D, then B C A D.
    list.insert(list.begin() + to, std::move(self));
}

Node& Node::CreateChild(std::string name) {
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<Node> child(new Node(*scene_, std::move(name)));
    child->parent_ = this;
    // A new node is active itself, so its hierarchy state equals the parent's. It has no
    // components yet, so no hooks are due.
    child->activeInHierarchy_ = activeInHierarchy_;
    Node& result = *child;
    children_.push_back(std::move(child));
    return result;
}

// Hands ownership to the caller, who must store the pointer or the node dies with it. parent_ and
// scene_ stay as they were; SetParent updates them.
std::unique_ptr<Node> Node::Detach() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            std::unique_ptr<Node> self = std::move(*it);
            list.erase(it);
            return self;
        }
    }
    return nullptr;
}

void Node::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (const auto& child : children_) child->SetSceneRecursive(scene);
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // World values depend on the parent chain, so they are read before parent_ changes.
    const Vector3 worldPosition = Position();
    const Quaternion worldRotation = Rotation();
    const Vector3 worldScale = LossyScale();
    std::unique_ptr<Node> self = Detach();
    if (!self) return;
    Scene* scene = parent ? parent->scene_ : scene_;
    parent_ = parent;
    (parent ? parent->children_ : scene->roots_).push_back(std::move(self));
    // Must come before RefreshActivity, which finds the Application through scene_.
    if (scene != scene_) SetSceneRecursive(scene);
    if (worldPositionStays) {
        if (parent) {
            localPosition_ = parent->InverseTransformPoint(worldPosition);
            localRotation_ = glm::normalize(glm::inverse(parent->Rotation()) * worldRotation);
            const Vector3 parentScale = parent->LossyScale();
            // World scale 6 under a parent scale of 2 gives local 3. An axis the parent flattens
            // to 0 can't be restored and becomes 0.
            for (int i = 0; i < 3; ++i) localScale_[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : 0.0f;
        } else {
            localPosition_ = worldPosition;
            localRotation_ = worldRotation;
            localScale_ = worldScale;
        }
    }
    MarkWorldDirty();
    // A root has no parent to switch it off, so it counts as having an active one.
    RefreshActivity(parent ? parent->activeInHierarchy_ : true);
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

void Node::RefreshActivity(bool parentActive) {
    const bool active = parentActive && activeSelf_;
    // Descendants depend on this node only through this flag, so an unchanged value ends the walk.
    if (active == activeInHierarchy_) return;
    // Set before the hooks run, so that they already see the new state.
    activeInHierarchy_ = active;
    Application& app = App();
    // Indexed because a hook may add components, which can reallocate the vector and would
    // invalidate iterators. The child loop below does the same.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.IsBeingDestroyed()) continue;
        if (active) {
            if (!c.awoken_) app.CallAwake(c);
            // Tested again after Awake, which may have disabled or destroyed the component.
            if (c.enabled_ && !c.enabledHookRan_ && !c.IsBeingDestroyed()) app.CallEnable(c);
        } else if (c.enabledHookRan_) {
            app.CallDisable(c);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActivity(active);
}

void Node::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.node_ = this;
    // The component is owned, linked to its node and registered before its hooks run, so Awake can
    // already use the node. The reference c stays valid if the vector grows, since the object
    // lives on the heap.
    components_.push_back(std::move(component));
    Application& app = App();
    app.Register(c);
    // On a node that is being destroyed the component still wakes (as its siblings did) but goes
    // with the node: no Start, no Update.
    if (IsBeingDestroyed()) c.MarkDestroying();
    if (activeInHierarchy_) {
        app.CallAwake(c);
        // enabled_ is read after Awake, so a component can switch itself off there. On an inactive
        // node both calls are left to RefreshActivity.
        if (c.enabled_) app.CallEnable(c);
    }
}

// Runs no hooks; it only takes the component out of the list and passes ownership to the caller,
// or null when it is not on this node.
std::unique_ptr<Component> Node::RemoveComponent(const Component& component) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == &component) {
            std::unique_ptr<Component> owned = std::move(*it);
            components_.erase(it);
            return owned;
        }
    }
    return nullptr;
}

// Defined here because the header's templates need it while Component is only forward declared
// there.
bool Node::IsDestroying(const Component& component) { return component.IsBeingDestroyed(); }

// ---- placement -----------------------------------------------------------------------------

void Node::MarkWorldDirty() {
    // A dirty node's descendants are dirty already: their matrices are built from this one.
    if (worldDirty_) return;
    worldDirty_ = true;
    for (const auto& child : children_) child->MarkWorldDirty();
}

void Node::SetLocalPosition(const Vector3& position) {
    localPosition_ = position;
    MarkWorldDirty();
}

void Node::SetLocalRotation(const Quaternion& rotation) {
    localRotation_ = rotation;
    MarkWorldDirty();
}

void Node::SetLocalScale(const Vector3& scale) {
    localScale_ = scale;
    MarkWorldDirty();
}

void Node::SetLocalPlacement(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    localPosition_ = position;
    localRotation_ = rotation;
    localScale_ = scale;
    MarkWorldDirty();
}

const Matrix4x4& Node::LocalToWorldMatrix() const {
    if (worldDirty_) {
        const Matrix4x4 local = TRS(localPosition_, localRotation_, localScale_);
        // The recursion cleans every ancestor before this node, so a clean node never has a dirty
        // ancestor. MarkWorldDirty relies on that when it stops early.
        localToWorld_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
        worldDirty_ = false;
    }
    return localToWorld_;
}

Matrix4x4 Node::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Node::Position() const { return Vector3(LocalToWorldMatrix()[3]); }

void Node::SetPosition(const Vector3& position) {
    // Under a parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2, 0, 0).
    localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
    MarkWorldDirty();
}

// Multiplied up the chain from the quaternions on each call, not taken from the cached matrix,
// whose axes also carry scale.
Quaternion Node::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

void Node::SetRotation(const Quaternion& rotation) {
    // Normalised so that rounding does not build up in the stored rotation.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * rotation) : rotation;
    MarkWorldDirty();
}

Vector3 Node::LossyScale() const {
    const glm::mat3 world(LocalToWorldMatrix());
    // Undoing the world rotation leaves the scale on the diagonal. Unlike column lengths, this
    // keeps the sign of a mirrored axis.
    const glm::mat3 unrotated = glm::mat3_cast(glm::inverse(Rotation())) * world;
    return Vector3(unrotated[0][0], unrotated[1][1], unrotated[2][2]);
}

Vector3 Node::InverseTransformDirection(const Vector3& direction) const {
    return glm::inverse(Rotation()) * direction;
}

}  // namespace TOVAMI::Engine
