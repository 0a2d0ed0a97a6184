/*
 * Fills draw records from a component's own state and its node, then hands them to the renderer;
 * the records borrow mesh, material and name by pointer or view and own nothing.
 */
#include "engine/Renderers.h"

namespace TOVAMI::Engine {

void MeshRenderer::Render(IRenderer& renderer) const {
    if (!mesh_) return;
    MeshDraw draw;
    draw.MeshData = mesh_.get();
    draw.MaterialData = material_.get();
    // Null tells the backend that there are no per-instance values to apply.
    draw.Properties = properties_.IsEmpty() ? nullptr : &properties_;
    draw.Model = GetNode().LocalToWorldMatrix();
    draw.SortingOrder = SortingOrder();
    draw.Tag = GetNode().Name();
    renderer.DrawMesh(draw);
}

void LineRenderer::Render(IRenderer& renderer) const {
    const std::size_t n = positions_.size();
    if (n < 2) return;
    const float segments = static_cast<float>(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        LineDraw draw;
        draw.From = worldSpace_ ? positions_[i] : GetNode().TransformPoint(positions_[i]);
        draw.To = worldSpace_ ? positions_[i + 1] : GetNode().TransformPoint(positions_[i + 1]);
        // Three points make two segments, with t running 0 to 0.5 and 0.5 to 1, so widths and
        // colours meet at the joint. Points count, not length: uneven spacing tapers unevenly.
        const float t0 = static_cast<float>(i) / segments;
        const float t1 = static_cast<float>(i + 1) / segments;
        draw.StartWidth = LerpUnclamped(startWidth_, endWidth_, t0);
        draw.EndWidth = LerpUnclamped(startWidth_, endWidth_, t1);
        draw.StartColor = startColor_ + (endColor_ - startColor_) * t0;
        draw.EndColor = startColor_ + (endColor_ - startColor_) * t1;
        draw.MaterialData = material_.get();
        draw.Tag = GetNode().Name();
        renderer.DrawLine(draw);
    }
}

}  // namespace TOVAMI::Engine
