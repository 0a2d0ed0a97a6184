#pragma once
// Rectangle layout of UI nodes. Every UI node carries a RectTransform that places its rectangle
// inside the parent's rectangle by anchors, pivot, size and anchored position, in canvas units
// (the 1920×1080 reference canvas, origin bottom-left, y up). The node's local scale (x, y)
// scales the rectangle about its pivot; UI nodes do not use the node's position or rotation.
//
//   anchors     AnchorMin/AnchorMax: fractions of the parent rectangle; equal anchors give a
//               fixed-size rectangle, different ones stretch with the parent
//   size        parent span between the anchors + SizeDelta
//   position    the pivot sits at the anchor reference point (the anchors' span interpolated by
//               the pivot) + AnchoredPosition

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace TOVAMI::Engine::UI {

class Canvas;

// Where a rectangle sits in its parent, by name. The fixed presets put the anchors and the pivot
// at that point (Place's `position` moves the pivot from it); the stretch presets span the parent
// along one axis (StretchTop: across the top edge) or both (StretchAll), and along a stretched
// axis Place's `size` is added to the parent's span (−80: 40 units short at each end).
enum class Anchor : std::uint8_t {
    TopLeft, Top, TopRight,
    Left, Center, Right,
    BottomLeft, Bottom, BottomRight,
    StretchTop, StretchMiddle, StretchBottom,  // across
    StretchLeft, StretchCenter, StretchRight,  // up and down
    StretchAll,
};

// Local → canvas units: scale, then offset (no rotation in UI space).
struct CanvasPlacement {
    Vector2 Offset{0};
    Vector2 Scale{1};

    Vector2 Apply(const Vector2& point) const { return Offset + Scale * point; }
    // A rectangle, kept with a positive size under negative scales.
    Rect Apply(const Rect& rect) const;
    // Canvas point → local point; a zero scale maps everything to the origin.
    Vector2 Inverse(const Vector2& point) const;
    CanvasPlacement Then(const CanvasPlacement& inner) const {
        return {Apply(inner.Offset), Scale * inner.Scale};
    }
};

class RectTransform final : public Component {
public:
    const Vector2& AnchorMin() const { return anchorMin_; }
    const Vector2& AnchorMax() const { return anchorMax_; }
    const Vector2& Pivot() const { return pivot_; }
    const Vector2& SizeDelta() const { return sizeDelta_; }
    const Vector2& AnchoredPosition() const { return anchoredPosition_; }
    void SetAnchorMin(const Vector2& anchor) { Assign(anchorMin_, anchor); }
    void SetAnchorMax(const Vector2& anchor) { Assign(anchorMax_, anchor); }
    void SetAnchors(const Vector2& min, const Vector2& max) {
        Assign(anchorMin_, min);
        Assign(anchorMax_, max);
    }
    void SetPivot(const Vector2& pivot) { Assign(pivot_, pivot); }
    void SetSizeDelta(const Vector2& size) { Assign(sizeDelta_, size); }
    void SetAnchoredPosition(const Vector2& position) { Assign(anchoredPosition_, position); }
    // Changes whenever one of the values above changes (layout compares it between frames).
    std::uint32_t Version() const { return version_; }

    // Fills the parent, inset by the given margins (canvas units; negative insets overhang).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // A fixed-size rectangle: anchors and pivot at `anchor`, the pivot `position` away from it.
    void Place(const Vector2& anchor, const Vector2& position, const Vector2& size);
    // The same by preset (see Anchor).
    void Place(Anchor anchor, const Vector2& position, const Vector2& size);
    // Sets SizeDelta so that the rectangle has `size` with the current anchors.
    void SetSize(const Vector2& size);
    void SetWidth(float width) { SetSize({width, Size().y}); }
    void SetHeight(float height) { SetSize({Size().x, height}); }

    // The rectangle in the node's own space (origin at the pivot), canvas units before scale.
    Rect LocalRect() const;
    Vector2 Size() const { return LocalRect().Size(); }
    // Where the pivot sits in the parent's own space.
    Vector2 PivotPositionInParent() const;
    // This node's space → canvas units.
    CanvasPlacement Placement() const;
    // LocalRect in canvas units.
    Rect CanvasRect() const { return Placement().Apply(LocalRect()); }
    // LocalRect in screen pixels (origin bottom-left) through the owning canvas.
    Rect ScreenRect() const;
    // Screen pixel → this node's own space.
    Vector2 ScreenToLocal(const Vector2& screenPoint) const;
    // The canvas this node is drawn by (the nearest one up the hierarchy), or null.
    Canvas* GetCanvas() const;

    // The RectTransform of `node`, or null.
    static RectTransform* Of(const Node& node) { return node.GetComponent<RectTransform>(); }

private:
    friend class Canvas;
    const RectTransform* ParentRect() const;
    void Assign(Vector2& field, const Vector2& value) {
        if (field == value) return;
        field = value;
        ++version_;
    }

    Vector2 anchorMin_{0.5f};
    Vector2 anchorMax_{0.5f};
    Vector2 pivot_{0.5f};
    Vector2 sizeDelta_{100};
    Vector2 anchoredPosition_{0};
    Canvas* canvasRoot_ = nullptr;  // set on the canvas's own node: its size is the canvas's
    mutable const Node* parentNode_ = nullptr;
    mutable WeakRef<RectTransform> parentRect_;
    std::uint32_t version_ = 0;
};

// A new child of `parent` with a RectTransform, the usual way to make a UI node.
RectTransform& CreateUiNode(Node& parent, std::string name);

}  // namespace TOVAMI::Engine::UI
