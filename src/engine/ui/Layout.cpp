/*
 * Sizes and places the children of list and grid groups, and fits nodes to their content. Wanted
 * sizes are gathered from the bottom up, with LayoutSizes and a group's Calculate calling each
 * other down the tree; SetAxis then writes results from the top down, one axis at a time. In the
 * late-update phase each enabled controller compares a signature of its node and direct children
 * with the stored one, and on a difference rebuilds from the topmost group that its size can
 * affect. The rebuild stores fresh signatures for the whole subtree.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Engine::UI {

namespace {

LayoutGroup* GroupOn(const Node& node) {
    LayoutGroup* group = node.GetComponent<LayoutGroup>();
    return group && group->Enabled() ? group : nullptr;
}

// Whether the parent's layout places `child`.
bool IsLaidOut(const Node& child) {
    // The groups dereference the child's RectTransform without a test of their own and rely on
    // this one.
    if (!child.ActiveSelf() || !RectTransform::Of(child)) return false;
    const LayoutElement* element = child.GetComponent<LayoutElement>();
    return !(element && element->Enabled() && element->IgnoreLayout());
}

// Puts `child` at `position` from the parent's top-left along `axis` (and sizes it when `size`
// is given), keeping its pivot.
void SetChildAlongAxis(RectTransform& child, int axis, float position, const float* size) {
    Vector2 anchorMin = child.AnchorMin(), anchorMax = child.AnchorMax();
    // Both anchors meet at the parent's left or top edge, so the size delta on this axis is the
    // extent itself; the other axis keeps its anchors.
    anchorMin[axis] = anchorMax[axis] = axis == 0 ? 0.0f : 1.0f;
    child.SetAnchors(anchorMin, anchorMax);
    Vector2 delta = child.SizeDelta();
    if (size) delta[axis] = *size;
    child.SetSizeDelta(delta);
    const float extent = delta[axis];
    Vector2 anchored = child.AnchoredPosition();
    // The anchored position is that of the pivot, and y points up. With position 10 and a centred
    // pivot, a width of 100 gives x = 60 and a height of 40 gives y = -30.
    anchored[axis] = axis == 0 ? position + extent * child.Pivot().x : -position - extent * (1 - child.Pivot().y);
    child.SetAnchoredPosition(anchored);
}

void SetOwnSize(RectTransform& rect, int axis, float size) {
    Vector2 s = rect.Size();
    s[axis] = size;
    rect.SetSize(s);
}

void SetAxis(Node& node, int axis) {
    if (!node.ActiveSelf()) return;
    // A fitter sizes the node before a group on it places the children in that size.
    if (auto* fitter = node.GetComponent<ContentSizeFitter>(); fitter && fitter->Enabled()) fitter->SetLayout(axis);
    if (LayoutGroup* group = GroupOn(node)) group->SetLayout(axis);
    // Children come last, because their own fitters and groups build on the size this node's group
    // has just given them.
    for (int i = 0; i < node.ChildCount(); ++i) SetAxis(node.Child(i), axis);
}

void StoreSignatures(Node& node) {
    for (int i = 0; i < node.ComponentCount(); ++i)
        if (auto* controller = dynamic_cast<LayoutController*>(&node.GetComponentAt(i))) controller->Remember();
    for (int i = 0; i < node.ChildCount(); ++i) StoreSignatures(node.Child(i));
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    // The shifted copies of the hash make the result depend on the order of the values, so two
    // children changing places is noticed.
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

// The versions of what a node tells its layout: its rectangle (unless `withRect` is false), its
// text and its layout element; one look at each component.
std::uint64_t MixNode(std::uint64_t hash, const Node& node, bool withRect = true) {
    hash = Mix(hash, node.ActiveSelf() ? 1 : 2);
    for (int i = 0; i < node.ComponentCount(); ++i) {
        const Component& c = node.GetComponentAt(i);
        if (const auto* rect = dynamic_cast<const RectTransform*>(&c)) {
            if (withRect) hash = Mix(hash, rect->Version());
        } else if (const auto* text = dynamic_cast<const Text*>(&c)) {
            hash = Mix(hash, text->Version());
        } else if (const auto* element = dynamic_cast<const LayoutElement*>(&c)) {
            hash = Mix(hash, element->Version());
        }
    }
    return hash;
}

}  // namespace

// ---- what nodes ask for ----------------------------------------------------------------------

AxisSizes LayoutSizes(const Node& node, int axis) {
    AxisSizes sizes;
    const RectTransform* rect = RectTransform::Of(node);
    if (const LayoutGroup* group = GroupOn(node)) {
        sizes = group->Calculate(axis);
    } else if (const Text* text = node.GetComponent<Text>(); text && text->Enabled()) {
        // The height of a wrapping text depends on its width, so it is measured at the width the
        // node has now; the width pass must have run before.
        const Vector2 measured =
            axis == 0 || !text->Wrap() ? text->PreferredSize() : text->PreferredSize(rect ? rect->Size().x : -1);
        sizes.Preferred = measured[axis];
    } else if (rect) {
        sizes.Preferred = rect->Size()[axis];
    }
    if (const LayoutElement* element = node.GetComponent<LayoutElement>(); element && element->Enabled()) {
        // A negative value in the element means "not set" and leaves what was measured.
        if (element->MinSize()[axis] >= 0) sizes.Min = element->MinSize()[axis];
        if (element->PreferredSize()[axis] >= 0) sizes.Preferred = element->PreferredSize()[axis];
        if (element->Flexible()[axis] >= 0) sizes.Flexible = element->Flexible()[axis];
    }
    // Callers blend and clamp between the two, so the preferred size must not fall below the
    // minimum.
    sizes.Preferred = std::max(sizes.Preferred, sizes.Min);
    return sizes;
}

void RebuildLayout(Node& root) {
    // All widths are settled before any height, since wrapped texts and flexible grids derive
    // their height from their width.
    SetAxis(root, 0);
    SetAxis(root, 1);
    // Remember what was laid out, so that the frame check finds nothing to do.
    StoreSignatures(root);
}

// ---- LayoutController --------------------------------------------------------------------------

void LayoutController::OnEnable() {
    // Signature never returns 0, so the first check after enabling is certain to rebuild.
    signature_ = 0;
    hook_ = App().AddFrameHook(FramePhase::LateUpdate, [this] { Check(); });
}

void LayoutController::OnDisable() {
    // The hook captures this, so it must not outlive the enabled state.
    App().RemoveFrameHook(hook_);
    hook_ = 0;
}

std::uint64_t LayoutController::Signature() const {
    const Node& node = GetNode();
    std::uint64_t hash = 0x51ED270B27A1C3F5ull;
    if (const RectTransform* rect = RectTransform::Of(node)) {
        // The size goes in by value because the rectangle's version is left out below: resizing
        // the node lays it out again, moving it does not.
        const Vector2 size = rect->Size();
        hash = Mix(hash, std::bit_cast<std::uint32_t>(size.x));
        hash = Mix(hash, std::bit_cast<std::uint32_t>(size.y));
    }
    // Its own position is left out: a scrolled content is not laid out again.
    hash = MixNode(hash, node, false);
    hash = Mix(hash, static_cast<std::uint64_t>(node.ChildCount()));
    // Only direct children are looked at. A change deeper down is noticed by the controller
    // sitting there, whose Rebuild climbs through the groups above it. A child moved by hand also
    // changes the hash and is put back in its place.
    for (int i = 0; i < node.ChildCount(); ++i) hash = MixNode(hash, node.Child(i));
    return hash | 1;  // never 0, the "dirty" mark
}

void LayoutController::Check() {
    if (IsActiveAndEnabled() && Signature() != signature_) Rebuild();
}

void LayoutController::Rebuild() {
    // What this node asks for may change the layout of the lists above it: start at the top one.
    Node* root = &GetNode();
    while (Node* parent = root->Parent()) {
        // The climb ends where the parent has no enabled group or does not place this node, as
        // nothing further up is then affected through it.
        if (!GroupOn(*parent) || !IsLaidOut(*root)) break;
        root = parent;
    }
    RebuildLayout(*root);
}

// ---- LayoutGroup -------------------------------------------------------------------------------

float LayoutGroup::AlignmentFraction(int axis) const {
    // Columns come from the remainder and rows from the quotient: index 5 gives 1 across and 0.5
    // down.
    const int index = static_cast<int>(alignment_);
    return axis == 0 ? static_cast<float>(index % 3) * 0.5f : static_cast<float>(index / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float required) const {
    const RectTransform* rect = RectTransform::Of(GetNode());
    const float available = rect ? rect->Size()[axis] : 0;
    // `required` must not include the padding, which is taken off here. A size of 200 with padding
    // 10 on both sides and 100 required leaves 80, so centring starts at 10 + 40 = 50.
    const float surplus = available - required - padding_.Along(axis);
    return padding_.Start(axis) + surplus * AlignmentFraction(axis);
}

// ---- ListLayout --------------------------------------------------------------------------------

AxisSizes ListLayout::ChildSizes(const Node& child, int axis) const {
    AxisSizes sizes;
    if (control_[axis]) {
        sizes = LayoutSizes(child, axis);
    } else {
        // A child the list does not size asks for exactly what it has, so it is never squeezed.
        sizes.Min = sizes.Preferred = RectTransform::Of(child)->Size()[axis];
    }
    // Expanding gives every child at least one share of the spare room, while a larger flexible
    // value of its own is kept.
    if (expand_[axis]) sizes.Flexible = std::max(sizes.Flexible, 1.0f);
    return sizes;
}

AxisSizes ListLayout::Calculate(int axis) const {
    const bool along = axis == static_cast<int>(axis_);
    const float padding = GetPadding().Along(axis);
    // Starts with the padding, so a list without children asks for just that. Along the list the
    // children add up: padding 20, children of 30, 40 and 50 and spacing 5 make 150. Across it the
    // largest child decides.
    AxisSizes total{padding, padding, 0};
    int count = 0;
    const Node& node = GetNode();
    for (int i = 0; i < node.ChildCount(); ++i) {
        const Node& child = node.Child(i);
        if (!IsLaidOut(child)) continue;
        const AxisSizes s = ChildSizes(child, axis);
        if (along) {
            total.Min += s.Min;
            total.Preferred += s.Preferred;
            total.Flexible += s.Flexible;
        } else {
            total.Min = std::max(total.Min, s.Min + padding);
            total.Preferred = std::max(total.Preferred, s.Preferred + padding);
            total.Flexible = std::max(total.Flexible, s.Flexible);
        }
        ++count;
    }
    if (along && count > 1) {
        total.Min += spacing_ * static_cast<float>(count - 1);
        total.Preferred += spacing_ * static_cast<float>(count - 1);
    }
    total.Preferred = std::max(total.Preferred, total.Min);
    return total;
}

void ListLayout::SetLayout(int axis) {
    Node& node = GetNode();
    const RectTransform* own = RectTransform::Of(node);
    if (!own) return;
    const float size = own->Size()[axis];
    const Padding& padding = GetPadding();
    if (axis != static_cast<int>(axis_)) {
        const float inner = size - padding.Along(axis);
        for (int i = 0; i < node.ChildCount(); ++i) {
            Node& child = node.Child(i);
            if (!IsLaidOut(child)) continue;
            RectTransform& rect = *RectTransform::Of(child);
            const AxisSizes s = ChildSizes(child, axis);
            // A flexible child takes the inner size, another one at most its preferred size. The
            // inner max keeps the upper bound from dropping below the minimum, which std::clamp
            // requires.
            const float wanted = std::clamp(inner, s.Min, std::max(s.Min, s.Flexible > 0 ? size : s.Preferred));
            const float start = StartOffset(axis, wanted);
            if (control_[axis]) {
                SetChildAlongAxis(rect, axis, start, &wanted);
            } else {
                // The child keeps its size and is aligned inside the room set aside for it: 40
                // wide in 100, centred, moves by 30.
                const float offset = (wanted - rect.Size()[axis]) * AlignmentFraction(axis);
                SetChildAlongAxis(rect, axis, start + offset, nullptr);
            }
        }
        return;
    }
    const AxisSizes total = Calculate(axis);
    float position = padding.Start(axis);
    // Room to spare goes to the flexible children (or to the alignment); too little room takes the
    // children from their wishes towards their minima.
    float flexShare = 0, minToPreferred = 1;
    const float surplus = size - total.Preferred;
    if (surplus > 0) {
        // StartOffset adds the padding itself, so it is taken out of the total first.
        if (total.Flexible == 0) position = StartOffset(axis, total.Preferred - padding.Along(axis));
        else flexShare = surplus / total.Flexible;
    } else if (total.Min != total.Preferred) {
        // With a minimum of 100, a preferred total of 160 and a size of 130 this is 0.5, so each
        // child ends halfway between its two sizes. Below the minimum it stays 0 and the children
        // overflow. Equal totals are kept out by the condition, which avoids dividing by zero.
        minToPreferred = Clamp01((size - total.Min) / (total.Preferred - total.Min));
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
        Node& child = node.Child(i);
        if (!IsLaidOut(child)) continue;
        RectTransform& rect = *RectTransform::Of(child);
        const AxisSizes s = ChildSizes(child, axis);
        // A surplus of 60 over flexible values 1 and 2 makes a share of 20, so these children gain
        // 20 and 40.
        const float extent = LerpUnclamped(s.Min, s.Preferred, minToPreferred) + s.Flexible * flexShare;
        if (control_[axis]) {
            SetChildAlongAxis(rect, axis, position, &extent);
        } else {
            const float offset = (extent - rect.Size()[axis]) * AlignmentFraction(axis);
            SetChildAlongAxis(rect, axis, position + offset, nullptr);
        }
        // Advances by the room set aside, not by the child's own size, so children the list does
        // not size still keep their slots.
        position += extent + spacing_;
    }
}

// ---- GridLayout --------------------------------------------------------------------------------

int GridLayout::ChildCount() const {
    int count = 0;
    const Node& node = GetNode();
    for (int i = 0; i < node.ChildCount(); ++i) count += IsLaidOut(node.Child(i)) ? 1 : 0;
    return count;
}

int GridLayout::Columns() const {
    const int children = ChildCount();
    switch (constraint_) {
        case Constraint::FixedColumnCount: return count_;
        // Rounds up: 7 children in 3 rows need 3 columns. The floor of 1 keeps an empty grid from
        // giving Calculate a zero divisor.
        case Constraint::FixedRowCount: return std::max(1, (children + count_ - 1) / count_);
        case Constraint::Flexible: break;
    }
    const RectTransform* rect = RectTransform::Of(GetNode());
    const float width = (rect ? rect->Size().x : 0) - GetPadding().Along(0);
    // The last cell has no spacing after it, so one spacing is added to the width: 320 with cells
    // of 100 and spacing 10 gives 330 / 110 = 3. The small extra keeps rounding from losing a
    // column that fits exactly.
    return std::max(1, static_cast<int>(std::floor((width + spacing_.x + 0.001f) / (cell_.x + spacing_.x))));
}

AxisSizes GridLayout::Calculate(int axis) const {
    const int children = ChildCount();
    int cells = 0;
    if (axis == 0) {
        // The width is not known yet when it is being asked for, so a flexible grid wishes for a
        // roughly square shape: 10 children ask for 4 columns.
        cells = constraint_ == Constraint::Flexible
                    ? static_cast<int>(std::ceil(std::sqrt(static_cast<float>(children))))
                    : Columns();
    } else {
        const int columns = Columns();
        cells = (children + columns - 1) / columns;
    }
    const float extent = cells > 0 ? cell_[axis] * static_cast<float>(cells) + spacing_[axis] * static_cast<float>(cells - 1) : 0;
    const float padding = GetPadding().Along(axis);
    // A flexible grid can shrink to a single column, so one cell is its minimum width; otherwise
    // minimum and preferred are the same.
    const float min = axis == 0 && constraint_ == Constraint::Flexible ? cell_.x + padding : extent + padding;
    return {min, extent + padding, 0};
}

void GridLayout::SetLayout(int axis) {
    const int children = ChildCount();
    if (children == 0) return;
    // Limited to the children present, so a single short row is aligned by its real width: 2
    // children in a grid of 5 columns are centred as 2 cells.
    const int columns = std::min(Columns(), children);
    const int rows = (children + columns - 1) / columns;
    const int cells = axis == 0 ? columns : rows;
    const float required = cell_[axis] * static_cast<float>(cells) + spacing_[axis] * static_cast<float>(cells - 1);
    const float start = StartOffset(axis, required);
    Node& node = GetNode();
    int index = 0;
    for (int i = 0; i < node.ChildCount(); ++i) {
        Node& child = node.Child(i);
        if (!IsLaidOut(child)) continue;
        // Cells fill row by row, and index counts only the children that are laid out, so skipped
        // ones leave no gap. With 3 columns, index 4 lands in column 1 of row 1.
        const int cell = axis == 0 ? index % columns : index / columns;
        const float size = cell_[axis];
        SetChildAlongAxis(*RectTransform::Of(child), axis, start + (size + spacing_[axis]) * static_cast<float>(cell), &size);
        ++index;
    }
}

// ---- ContentSizeFitter -------------------------------------------------------------------------

void ContentSizeFitter::SetLayout(int axis) {
    RectTransform* rect = RectTransform::Of(GetNode());
    if (!rect || fit_[axis] == Fit::Unconstrained) return;
    // On a node with a group this asks for the size of its children; with no group, text or layout
    // element it returns the current size, and the node stays as it is.
    const AxisSizes sizes = LayoutSizes(GetNode(), axis);
    SetOwnSize(*rect, axis, fit_[axis] == Fit::MinSize ? sizes.Min : sizes.Preferred);
}

}  // namespace TOVAMI::Engine::UI
