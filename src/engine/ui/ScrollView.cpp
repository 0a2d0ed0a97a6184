/*
 * Moves a content rectangle behind a viewport by dragging, gliding and springing back, and reports
 * the scroll position. The drag handlers place the content relative to where the drag began;
 * LateUpdate measures the velocity meanwhile, and glides or pulls the content back once the drag
 * has ended. CalculateOffset is the shared bounds test for both. Moves go through
 * SetContentPosition, which holds locked axes still, and LateUpdate notices them by comparing
 * positions, then invokes the change callback.
 */
#include "engine/ui/ScrollView.h"

#include <cmath>
#include <limits>

#include "engine/Application.h"

namespace TOVAMI::Engine::UI {

namespace {

// Softens a pull past the edge: the result grows ever more slowly and stays below the view's size.
// In a view of 100, a pull of 100 gives 100 × (1 − 1/1.55), about 35.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

// Critically damped spring towards `target` (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True once the step has passed the target from either side; it then lands on the target with
    // no velocity left instead of swinging around it.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = deltaTime > 0 ? (output - target) / deltaTime : 0;
    }
    return output;
}

}  // namespace

RectTransform* ScrollView::Viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return RectTransform::Of(GetNode());
}

bool ScrollView::ComputeBounds(Bounds& into) const {
    const RectTransform* content = content_.Get();
    const RectTransform* viewport = Viewport();
    if (!content || !viewport) return false;
    into.View = viewport->LocalRect();
    const Rect local = content->LocalRect();
    const Vector3& s = content->GetNode().LocalScale();
    // This yields the content's rectangle in its parent's space, so comparing it with View holds
    // only while the content is a direct child of the viewport.
    const CanvasPlacement placement{content->PivotPositionInParent(), Vector2(s.x, s.y)};
    into.Content = placement.Apply(local);
    return true;
}

// Returns the correction needed after a planned move by `delta`, zero where the content still
// covers the view. With a view of 0 to 100 and content at −50 to 150, a delta of 70 puts the lower
// edge at 20 and yields −20.
Vector2 ScrollView::CalculateOffset(const Vector2& delta) const {
    Vector2 offset(0);
    Bounds b;
    if (movement_ == MovementType::Unrestricted || !ComputeBounds(b)) return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal_ : !vertical_) continue;
        float cMin = b.Content.Min()[axis], cMax = b.Content.Max()[axis];
        const float vMin = b.View.Min()[axis], vMax = b.View.Max()[axis];
        // Content smaller than the view counts as the view's size, anchored at its pivot.
        const float excess = (vMax - vMin) - (cMax - cMin);
        if (excess > 0) {
            // Content 60 tall in a view of 100 with its pivot at the top counts as reaching 40
            // further down, so its top edge rests at the view's top.
            const float pivot = content_->Pivot()[axis];
            cMin -= excess * pivot;
            cMax += excess * (1 - pivot);
        }
        cMin += delta[axis];
        cMax += delta[axis];
        const float minOffset = vMin - cMin;
        const float maxOffset = vMax - cMax;
        if (minOffset < -0.001f)
            offset[axis] = minOffset;
        else if (maxOffset > 0.001f)
            offset[axis] = maxOffset;
    }
    return offset;
}

// 0 means the lower or left edges meet, 1 the upper or right ones: 300 of content in a view of 100
// with 50 hidden below gives 50/200 = 0.25. Content that fits leaves no range to divide by and
// reports just 0 or 1.
float ScrollView::Normalized(int axis) const {
    Bounds b;
    if (!ComputeBounds(b)) return 0;
    const float hidden = b.Content.Size()[axis] - b.View.Size()[axis];
    const float fromMin = b.View.Min()[axis] - b.Content.Min()[axis];
    if (hidden <= 0) return fromMin > 0.001f ? 1.0f : 0.0f;
    return fromMin / hidden;
}

void ScrollView::SetNormalized(int axis, float position) {
    Bounds b;
    if (!ComputeBounds(b)) return;
    const float hidden = b.Content.Size()[axis] - b.View.Size()[axis];
    const float wantedMin = b.View.Min()[axis] - position * hidden;
    Vector2 anchored = content_->AnchoredPosition();
    anchored[axis] += wantedMin - b.Content.Min()[axis];
    SetContentPosition(anchored);
    velocity_[axis] = 0;
}

void ScrollView::SetContentPosition(Vector2 position) {
    RectTransform* content = content_.Get();
    if (!content) return;
    if (!horizontal_) position.x = content->AnchoredPosition().x;
    if (!vertical_) position.y = content->AnchoredPosition().y;
    content->SetAnchoredPosition(position);
}

void ScrollView::ScrollIntoView(const RectTransform& child) {
    RectTransform* content = content_.Get();
    const RectTransform* viewport = Viewport();
    if (!content || !viewport) return;
    const Rect view = viewport->CanvasRect();
    const Rect item = child.CanvasRect();
    const float scale = viewport->Placement().Scale.y;
    Vector2 shift(0);
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal_ : !vertical_) continue;
        if (item.Max()[axis] > view.Max()[axis]) shift[axis] = view.Max()[axis] - item.Max()[axis];
        // Tested last so that the lower or left edge wins when the item is larger than the view:
        // an item from −20 to 130 in a view of 0 to 100 first gets −30, then 20.
        if (item.Min()[axis] + shift[axis] < view.Min()[axis]) shift[axis] = view.Min()[axis] - item.Min()[axis];
    }
    if (shift == Vector2(0)) return;
    velocity_ = Vector2(0);
    SetContentPosition(content->AnchoredPosition() + shift / (scale != 0 ? scale : 1.0f));
}

void ScrollView::OnInitializeDrag(PointerEventData& /*data*/) {
    velocity_ = Vector2(0);
}

void ScrollView::OnBeginDrag(PointerEventData& data) {
    RectTransform* viewport = Viewport();
    if (!content_ || !viewport) return;
    pointerStart_ = viewport->ScreenToLocal(data.Position);
    contentStart_ = content_->AnchoredPosition();
    dragging_ = true;
}

void ScrollView::OnDrag(PointerEventData& data) {
    RectTransform* viewport = Viewport();
    if (!dragging_ || !content_ || !viewport) return;
    const Vector2 pointer = viewport->ScreenToLocal(data.Position);
    // Measured from the drag's start, not the last event, so edge corrections made in earlier
    // events don't add up.
    Vector2 position = contentStart_ + (pointer - pointerStart_);
    const Vector2 offset = CalculateOffset(position - content_->AnchoredPosition());
    position += offset;
    if (movement_ == MovementType::Elastic) {
        Bounds b;
        ComputeBounds(b);
        for (int axis = 0; axis < 2; ++axis)
            if (offset[axis] != 0) position[axis] -= RubberDelta(offset[axis], b.View.Size()[axis]);
    }
    SetContentPosition(position);
}

void ScrollView::OnEndDrag(PointerEventData& /*data*/) {
    dragging_ = false;
}

void ScrollView::LateUpdate() {
    RectTransform* content = content_.Get();
    if (!content) return;
    const float dt = App().GetTime().UnscaledDeltaTime();
    if (!havePrevious_) {
        previousPosition_ = content->AnchoredPosition();
        havePrevious_ = true;
    }
    const Vector2 offset = CalculateOffset(Vector2(0));
    if (!dragging_ && dt > 0 && (offset != Vector2(0) || velocity_ != Vector2(0))) {
        Vector2 position = content->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (axis == 0 ? !horizontal_ : !vertical_) {
                velocity_[axis] = 0;
                continue;
            }
            if (movement_ == MovementType::Elastic && offset[axis] != 0) {
                float speed = velocity_[axis];
                position[axis] =
                    SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity_, dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity_[axis] = speed;
            } else if (inertia_) {
                // Raising to the elapsed time makes the slowdown independent of the frame rate: at
                // 0.25, two half-second frames each halve the speed, just as one full second
                // quarters it.
                velocity_[axis] *= std::pow(deceleration_, dt);
                if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        if (movement_ == MovementType::Clamped)
            position += CalculateOffset(position - content->AnchoredPosition());
        SetContentPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0) {
        const Vector2 fresh = (content->AnchoredPosition() - previousPosition_) / dt;
        // At a dt of 0.02 a fifth of the fresh speed is blended in, so one jerky frame doesn't
        // decide the glide after release; from 0.1 on it replaces the old speed.
        velocity_ = velocity_ + (fresh - velocity_) * std::min(1.0f, dt * 10);
    }
    if (content->AnchoredPosition() != previousPosition_) {
        previousPosition_ = content->AnchoredPosition();
        onValueChanged_.Invoke(NormalizedPosition());
    }
    ShowIndicator();
}

void ScrollView::ShowIndicator() {
    Graphic* indicator = indicator_.Get();
    Bounds b;
    if (!indicator || !ComputeBounds(b)) return;
    const float contentHeight = b.Content.Height;
    const float shown = contentHeight > 0 ? b.View.Height / contentHeight : 1;
    const bool needed = vertical_ && shown < 0.999f;
    if (indicator->Enabled() != needed) indicator->SetEnabled(needed);
    if (!needed) return;
    const float position = Clamp01(VerticalNormalizedPosition());
    // The bar's length is the share of content in view, and it travels within the rest: with a
    // quarter shown, position 1 spans 0.75 to 1 and position 0 spans 0 to 0.25. Clamping keeps it
    // there while the content overhangs.
    const float top = 1 - (1 - position) * (1 - shown);
    RectTransform& rect = indicator->GetRect();
    rect.SetAnchors({rect.AnchorMin().x, top - shown}, {rect.AnchorMax().x, top});
}

}  // namespace TOVAMI::Engine::UI
