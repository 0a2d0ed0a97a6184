#pragma once
// Scene components that draw: meshes with a per-instance property block, and lines. Both draw in
// world space for every camera; SortingOrder and the material's RenderQueue order them.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Render.h"

namespace TOVAMI::Engine {

class Renderer : public Component {
public:
    // Submits this frame's draws (render phase; only called while active and enabled).
    virtual void Render(IRenderer& renderer) const = 0;
    // Drawn in the 2D overlay after every camera (UI) instead of once per camera.
    virtual bool IsOverlay() const { return false; }
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

private:
    int sortingOrder_ = 0;
};

class MeshRenderer final : public Renderer {
public:
    const std::shared_ptr<const Mesh>& GetMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
    // The shared material (changes show on every renderer that shares it).
    const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
    // Per-instance values; the shared material is untouched.
    const MaterialPropertyBlock& PropertyBlock() const { return properties_; }
    MaterialPropertyBlock& PropertyBlock() { return properties_; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) { properties_ = block; }

    void Render(IRenderer& renderer) const override;

private:
    std::shared_ptr<const Mesh> mesh_;
    std::shared_ptr<Material> material_;
    MaterialPropertyBlock properties_;
};

class LineRenderer final : public Renderer {
public:
    int PositionCount() const { return static_cast<int>(positions_.size()); }
    void SetPositionCount(int count) { positions_.resize(count > 0 ? static_cast<std::size_t>(count) : 0, Vector3(0)); }
    const Vector3& GetPosition(int index) const { return positions_[static_cast<std::size_t>(index)]; }
    void SetPosition(int index, const Vector3& position) { positions_[static_cast<std::size_t>(index)] = position; }
    // Points in world space (default) or in the node's local space.
    bool UseWorldSpace() const { return worldSpace_; }
    void SetUseWorldSpace(bool world) { worldSpace_ = world; }
    void SetWidth(float start, float end) {
        startWidth_ = start;
        endWidth_ = end;
    }
    void SetColors(const Color& start, const Color& end) {
        startColor_ = start;
        endColor_ = end;
    }
    const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    void Render(IRenderer& renderer) const override;

private:
    std::vector<Vector3> positions_;
    bool worldSpace_ = true;
    float startWidth_ = 0.1f;
    float endWidth_ = 0.1f;
    Color startColor_{1, 1, 1, 1};
    Color endColor_{1, 1, 1, 1};
    std::shared_ptr<Material> material_;
};

}  // namespace TOVAMI::Engine
