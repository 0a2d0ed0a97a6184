#pragma once
// Automatic layout: a list or a grid places the children of its node, a fitter sizes its node to
// what it holds, and a LayoutElement changes what one child asks for. Screens say "a column of
// rows 16 apart" instead of computing positions.
//
// Layout runs at the end of the frame's late update, before drawing, and only where an input
// changed: a child added, shown, hidden or resized, a text or font changed, the node resized. A
// still screen costs one comparison per layout node and allocates nothing. Rebuild() lays out at
// once (when a size is read in the same frame).
//
// What a child asks for along an axis (min, preferred, flexible): a LayoutElement's values where
// set; else a list's or grid's on the child; else a Text's own size (its height wrapped at its
// width); else the child's current size (not flexible). Widths are laid out before heights over
// the whole subtree, so wrapped texts know their width when they give their height.
//
// Positions are set on the children's anchors (top-left of the parent on a laid-out axis) and
// anchored positions; pivots and node scales are left alone, so a press can scale a button
// without moving its neighbours.

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace TOVAMI::Engine::UI {

class RectTransform;

// Space inside a layout node's edges, canvas units.
struct Padding {
    float Left = 0, Right = 0, Top = 0, Bottom = 0;
    static Padding All(float inset) { return {inset, inset, inset, inset}; }
    static Padding Symmetric(float horizontal, float vertical) { return {horizontal, horizontal, vertical, vertical}; }
    float Along(int axis) const { return axis == 0 ? Left + Right : Top + Bottom; }
    float Start(int axis) const { return axis == 0 ? Left : Top; }
    bool operator==(const Padding&) const = default;
};

// What a node asks of the layout along one axis.
struct AxisSizes {
    float Min = 0;
    float Preferred = 0;
    float Flexible = 0;  // share of the space left over (0: none)
};

// Overrides what its node asks for; a negative value leaves that one to the node.
class LayoutElement final : public Component {
public:
    void SetMinSize(Vector2 size) { Assign(min_, size); }
    void SetPreferredSize(Vector2 size) { Assign(preferred_, size); }
    void SetPreferredWidth(float width) { SetPreferredSize({width, preferred_.y}); }
    void SetPreferredHeight(float height) { SetPreferredSize({preferred_.x, height}); }
    void SetFlexible(Vector2 flexible) { Assign(flexible_, flexible); }
    // Left out of the parent's layout (placed by hand).
    void SetIgnoreLayout(bool ignore) {
        if (ignore != ignore_) ++version_;
        ignore_ = ignore;
    }
    bool IgnoreLayout() const { return ignore_; }
    const Vector2& MinSize() const { return min_; }
    const Vector2& PreferredSize() const { return preferred_; }
    const Vector2& Flexible() const { return flexible_; }
    std::uint32_t Version() const { return version_; }

private:
    void Assign(Vector2& field, Vector2 value) {
        if (field == value) return;
        field = value;
        ++version_;
    }
    Vector2 min_{-1}, preferred_{-1}, flexible_{-1};
    std::uint32_t version_ = 0;
    bool ignore_ = false;
};

// Lists, grids and fitters: components that set sizes and positions at layout time.
class LayoutController : public Component {
public:
    // Lays out the subtree this controller belongs to now.
    void Rebuild();
    // Sets what this controller sets along `axis` (0 horizontal, 1 vertical).
    virtual void SetLayout(int axis) = 0;
    // Remembers the inputs just laid out, so that the frame check finds nothing to do.
    void Remember() { signature_ = Signature(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Settings changed: lay out again before the next frame is drawn.
    void MarkDirty() { signature_ = 0; }

private:
    std::uint64_t Signature() const;
    void Check();

    std::uint64_t signature_ = 0;
    int hook_ = 0;
};

// A controller that places its node's children.
class LayoutGroup : public LayoutController {
public:
    const Padding& GetPadding() const { return padding_; }
    void SetPadding(const Padding& padding) {
        padding_ = padding;
        MarkDirty();
    }
    // Where the children sit when they take less room than the node has.
    TextAnchor ChildAlignment() const { return alignment_; }
    void SetChildAlignment(TextAnchor alignment) {
        alignment_ = alignment;
        MarkDirty();
    }
    // The group's own wishes, from its children.
    virtual AxisSizes Calculate(int axis) const = 0;

protected:
    // 0 … 1 of the free space before the children along `axis` (left→right, top→bottom).
    float AlignmentFraction(int axis) const;
    // The first position along `axis` for children taking `required` (padding excluded).
    float StartOffset(int axis, float required) const;

private:
    Padding padding_;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
};

enum class LayoutAxis : std::uint8_t { Horizontal, Vertical };

// Children one after another along an axis (a row or a column), `Spacing` apart.
//   control child size   the list sets the children's sizes on that axis (else only positions)
//   force expand         children share the space left over on that axis
// Across the axis a controlled child is as large as the inner space allows, up to its preferred
// size (or all of it when flexible).
class ListLayout final : public LayoutGroup {
public:
    explicit ListLayout(LayoutAxis axis = LayoutAxis::Vertical) : axis_(axis) {}
    LayoutAxis Axis() const { return axis_; }
    float Spacing() const { return spacing_; }
    void SetSpacing(float spacing) {
        spacing_ = spacing;
        MarkDirty();
    }
    void SetControlChildSize(bool width, bool height) {
        control_[0] = width, control_[1] = height;
        MarkDirty();
    }
    void SetChildForceExpand(bool width, bool height) {
        expand_[0] = width, expand_[1] = height;
        MarkDirty();
    }

    AxisSizes Calculate(int axis) const override;
    void SetLayout(int axis) override;

private:
    AxisSizes ChildSizes(const class Node& child, int axis) const;
    LayoutAxis axis_;
    float spacing_ = 0;
    bool control_[2] = {true, true};
    bool expand_[2] = {false, false};
};

// Children in cells of one size, row by row from the top left. Columns: as many as fit the width
// (Flexible), or a fixed number of columns or of rows.
class GridLayout final : public LayoutGroup {
public:
    enum class Constraint : std::uint8_t { Flexible, FixedColumnCount, FixedRowCount };
    void SetCellSize(Vector2 size) {
        cell_ = size;
        MarkDirty();
    }
    void SetSpacing(Vector2 spacing) {
        spacing_ = spacing;
        MarkDirty();
    }
    void SetConstraint(Constraint constraint, int count = 1) {
        constraint_ = constraint;
        count_ = count > 0 ? count : 1;
        MarkDirty();
    }
    // Columns the children fill at the node's current width.
    int Columns() const;

    AxisSizes Calculate(int axis) const override;
    void SetLayout(int axis) override;

private:
    int ChildCount() const;
    Vector2 cell_{100};
    Vector2 spacing_{0};
    Constraint constraint_ = Constraint::Flexible;
    int count_ = 1;
};

// Sizes its own node to what it holds (the content of a scroll view), per axis.
class ContentSizeFitter final : public LayoutController {
public:
    enum class Fit : std::uint8_t { Unconstrained, MinSize, PreferredSize };
    void SetFit(Fit horizontal, Fit vertical) {
        fit_[0] = horizontal, fit_[1] = vertical;
        MarkDirty();
    }
    void SetLayout(int axis) override;

private:
    Fit fit_[2] = {Fit::Unconstrained, Fit::PreferredSize};
};

// What `node` asks for along `axis` (see the top of this file).
AxisSizes LayoutSizes(const class Node& node, int axis);
// Lays out every controller in the subtree of `root` now.
void RebuildLayout(class Node& root);

}  // namespace TOVAMI::Engine::UI
