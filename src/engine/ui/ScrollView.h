#pragma once
// A scroll view: a content rectangle moved inside a viewport by dragging, with inertia after
// release and an elastic (or clamped) edge. The viewport usually carries a RectMask so that the
// content is clipped to it. The content must be a direct child of the viewport.
//
// Positions are normalised per axis: 0 shows the content's left/bottom edge, 1 its right/top
// edge. Real time (a paused game still scrolls).

#include "engine/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace TOVAMI::Engine::UI {

enum class MovementType : std::uint8_t { Unrestricted, Elastic, Clamped };

class ScrollView final : public Component, public PointerHandler {
public:
    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = WeakRef<RectTransform>(content); }
    // The visible area; the node's own rectangle when unset.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport) { viewport_ = WeakRef<RectTransform>(viewport); }

    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool Vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    MovementType Movement() const { return movement_; }
    void SetMovement(MovementType movement) { movement_ = movement; }
    // Seconds the elastic edge takes to settle.
    void SetElasticity(float seconds) { elasticity_ = seconds; }
    bool Inertia() const { return inertia_; }
    void SetInertia(bool inertia) { inertia_ = inertia; }
    // Fraction of the speed kept after one second of coasting.
    void SetDecelerationRate(float rate) { deceleration_ = rate; }

    // Canvas units per second.
    const Vector2& Velocity() const { return velocity_; }
    void SetVelocity(const Vector2& velocity) { velocity_ = velocity; }
    void StopMovement() { velocity_ = Vector2(0); }
    bool IsDragging() const { return dragging_; }

    Vector2 NormalizedPosition() const {
        return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
    }
    float HorizontalNormalizedPosition() const { return Normalized(0); }
    float VerticalNormalizedPosition() const { return Normalized(1); }
    // Moves the content at once (no animation); 1 on the vertical axis is the top.
    void SetHorizontalNormalizedPosition(float position) { SetNormalized(0, position); }
    void SetVerticalNormalizedPosition(float position) { SetNormalized(1, position); }

    // A bar at the side that shows the visible part of the content (hidden when all of it fits).
    void SetIndicator(Graphic* indicator) { indicator_ = WeakRef<Graphic>(indicator); }

    // Moves the content at once so that `child` (a node inside it) is in sight, by the least
    // distance.
    void ScrollIntoView(const RectTransform& child);

    // Raised with the normalised position whenever the content moved during a frame.
    Event<Vector2>& OnValueChanged() { return onValueChanged_; }

    std::uint32_t HandledEvents() const override { return InitializeDrag | BeginDrag | Drag | EndDrag; }
    void OnInitializeDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

protected:
    void LateUpdate() override;

private:
    struct Bounds {
        Rect View;
        Rect Content;
    };
    bool ComputeBounds(Bounds& into) const;  // viewport space; false without content
    // How far the content must move, after moving it by `delta`, to be back within bounds.
    Vector2 CalculateOffset(const Vector2& delta) const;
    float Normalized(int axis) const;
    void SetNormalized(int axis, float position);
    void SetContentPosition(Vector2 position);
    void ShowIndicator();

    WeakRef<RectTransform> content_;
    WeakRef<RectTransform> viewport_;
    WeakRef<Graphic> indicator_;
    Event<Vector2> onValueChanged_;
    Vector2 velocity_{0};
    Vector2 pointerStart_{0};
    Vector2 contentStart_{0};
    Vector2 previousPosition_{0};
    float elasticity_ = 0.1f;
    float deceleration_ = 0.135f;
    MovementType movement_ = MovementType::Elastic;
    bool horizontal_ = false;
    bool vertical_ = true;
    bool inertia_ = true;
    bool dragging_ = false;
    bool havePrevious_ = false;
};

}  // namespace TOVAMI::Engine::UI
