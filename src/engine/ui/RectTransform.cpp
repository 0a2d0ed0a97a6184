/*
 * Turns anchors, pivots and size deltas into rectangles by recursing up the parents until a canvas
 * root or a parent without a RectTransform ends the walk. LocalRect gives the size,
 * PivotPositionInParent the position, and Placement chains those positions with the node scales
 * into canvas units, which the screen conversions map through the canvas. Results aren't stored,
 * only the parent lookup, so a change on an ancestor shows in the next query. Stretch, Place and
 * SetSize just write the raw fields these queries read.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/Canvas.h"

namespace TOVAMI::Engine::UI {

// A negative scale swaps the corners, so they are sorted again: x from 0 to 10 at scale −1 and
// offset 5 maps to 5 and −5, giving X −5 and width 10.
Rect CanvasPlacement::Apply(const Rect& rect) const {
    const Vector2 a = Apply(rect.Min());
    const Vector2 b = Apply(rect.Max());
    const Vector2 lo = glm::min(a, b);
    const Vector2 hi = glm::max(a, b);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vector2 CanvasPlacement::Inverse(const Vector2& point) const {
    const Vector2 d = point - Offset;
    return {Scale.x != 0 ? d.x / Scale.x : 0.0f, Scale.y != 0 ? d.y / Scale.y : 0.0f};
}

// Insets of 10 left and 30 right in a 100 wide parent with a centred pivot give a size delta of
// −40 and a shift of −10: 60 wide around 40, so 10 to 70. The current pivot is used, so changing
// it afterwards can move the rectangle.
void RectTransform::Stretch(float left, float bottom, float right, float top) {
    SetAnchors(Vector2(0), Vector2(1));
    SetSizeDelta({-(left + right), -(bottom + top)});
    // The pivot sits at the anchors' interpolated point; shift by the insets' imbalance there.
    SetAnchoredPosition({left * (1 - pivot_.x) - right * pivot_.x, bottom * (1 - pivot_.y) - top * pivot_.y});
}

void RectTransform::Place(const Vector2& anchor, const Vector2& position, const Vector2& size) {
    SetAnchors(anchor, anchor);
    SetPivot(anchor);
    SetAnchoredPosition(position);
    SetSizeDelta(size);
}

void RectTransform::Place(Anchor anchor, const Vector2& position, const Vector2& size) {
    // Fixed presets by row (top, middle, bottom) and column (left, centre, right).
    static constexpr Vector2 points[] = {{0, 1},    {0.5f, 1},    {1, 1},    {0, 0.5f}, {0.5f, 0.5f},
                                         {1, 0.5f}, {0, 0},       {0.5f, 0}, {1, 0}};
    // The first nine enumerators index the table directly, so both must keep the same order; the
    // stretch presets lie past its end and go to the switch.
    const auto index = static_cast<std::size_t>(anchor);
    if (index < std::size(points)) {
        Place(points[index], position, size);
        return;
    }
    Vector2 min, max, pivot;
    switch (anchor) {
        case Anchor::StretchTop: min = {0, 1}, max = {1, 1}, pivot = {0.5f, 1}; break;
        case Anchor::StretchMiddle: min = {0, 0.5f}, max = {1, 0.5f}, pivot = {0.5f, 0.5f}; break;
        case Anchor::StretchBottom: min = {0, 0}, max = {1, 0}, pivot = {0.5f, 0}; break;
        case Anchor::StretchLeft: min = {0, 0}, max = {0, 1}, pivot = {0, 0.5f}; break;
        case Anchor::StretchCenter: min = {0.5f, 0}, max = {0.5f, 1}, pivot = {0.5f, 0.5f}; break;
        case Anchor::StretchRight: min = {1, 0}, max = {1, 1}, pivot = {1, 0.5f}; break;
        default: min = {0, 0}, max = {1, 1}, pivot = {0.5f, 0.5f}; break;
    }
    SetAnchors(min, max);
    SetPivot(pivot);
    SetAnchoredPosition(position);
    SetSizeDelta(size);
}

const RectTransform* RectTransform::ParentRect() const {
    const Node* parent = GetNode().Parent();
    if (!parent) return nullptr;
    // Looked up once per parent: drawing and layout ask for it at every level, every frame.
    if (parent != parentNode_ || !parentRect_) {
        parentNode_ = parent;
        parentRect_ = WeakRef<RectTransform>(Of(*parent));
    }
    return parentRect_.Get();
}

void RectTransform::SetSize(const Vector2& size) {
    const RectTransform* parent = canvasRoot_ ? nullptr : ParentRect();
    const Vector2 parentSize = parent ? parent->Size() : Vector2(0);
    // Solves LocalRect's size formula for the delta: 150 wanted in a 200 wide parent with anchors
    // 0 and 1 stores −50. On a canvas root the delta is stored, but LocalRect ignores it.
    SetSizeDelta(size - parentSize * (anchorMax_ - anchorMin_));
}

Rect RectTransform::LocalRect() const {
    if (canvasRoot_) return {0, 0, canvasRoot_->Size().x, canvasRoot_->Size().y};
    const RectTransform* parent = ParentRect();
    const Vector2 parentSize = parent ? parent->Size() : Vector2(0);
    const Vector2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::PivotPositionInParent() const {
    if (canvasRoot_) return Vector2(0);
    const RectTransform* parent = ParentRect();
    if (!parent) return anchoredPosition_;
    const Rect p = parent->LocalRect();
    const Vector2 reference = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    // The parent's LocalRect has its origin at the parent's pivot, so Min is added to turn the
    // anchor fractions into a point in that space.
    return p.Min() + p.Size() * reference + anchoredPosition_;
}

CanvasPlacement RectTransform::Placement() const {
    const Vector3& scale = GetNode().LocalScale();
    const CanvasPlacement own{PivotPositionInParent(), Vector2(scale.x, scale.y)};
    if (canvasRoot_) return own;
    const RectTransform* parent = ParentRect();
    return parent ? parent->Placement().Then(own) : own;
}

Canvas* RectTransform::GetCanvas() const {
    for (const Node* n = &GetNode(); n; n = n->Parent())
        if (auto* canvas = n->GetComponent<Canvas>()) return canvas;
    return nullptr;
}

Rect RectTransform::ScreenRect() const {
    const Rect r = CanvasRect();
    const Canvas* canvas = GetCanvas();
    const float s = canvas ? canvas->ScaleFactor() : 1.0f;
    return {r.X * s, r.Y * s, r.Width * s, r.Height * s};
}

Vector2 RectTransform::ScreenToLocal(const Vector2& screenPoint) const {
    const Canvas* canvas = GetCanvas();
    const Vector2 canvasPoint = canvas ? canvas->ScreenToCanvas(screenPoint) : screenPoint;
    return Placement().Inverse(canvasPoint);
}

RectTransform& CreateUiNode(Node& parent, std::string name) {
    return parent.CreateChild(std::move(name)).AddComponent<RectTransform>();
}

}  // namespace TOVAMI::Engine::UI
