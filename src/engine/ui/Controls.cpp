/*
 * Turns pointer and navigation input into a value for a slider, two kinds of index selector and a
 * drop-down list. SetValue and SetIndex bring a number into range, store it, refresh the visuals
 * and only then report a real change if asked to; the pointer handlers go through them. Visual
 * parts are held by weak references and skipped when gone. Replacing the range, labels or options
 * refreshes the display without reporting a change.
 */
#include "engine/ui/Controls.h"

#include <charconv>
#include <cmath>

#include "engine/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiServices.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Engine::UI {

namespace {
// to_chars writes the shortest text that reads back as the same float, such as 0.5 or 3, which
// fits well within 32 characters. It adds no terminator, so the end pointer sets the length.
std::string ShortestText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Position of `screenPoint` along the node's rectangle, 0 … 1.
float AlongWidth(const Component& widget, const Vector2& screenPoint) {
    const RectTransform* rect = RectTransform::Of(widget.GetNode());
    if (!rect) return 0;
    const Rect local = rect->LocalRect();
    if (local.Width <= 0) return 0;
    // local.X is taken off because the local rectangle need not start at 0: with X = -100, width
    // 200 and a pointer at 50 the result is 0.75. Beyond either end it is held at 0 or 1.
    return Clamp01((rect->ScreenToLocal(screenPoint).x - local.X) / local.Width);
}
}  // namespace

// ---- Slider --------------------------------------------------------------------------------

void Slider::Awake() {
    Selectable::Awake();
    ShowValue();
}

void Slider::SetRange(float min, float max) {
    min_ = min;
    max_ = max;
    // Brings the old value into the new range. The redraw is needed even if the value stays, since
    // its normalized position may have moved.
    SetValue(value_, false);
}

float Slider::NormalizedValue() const {
    // Also holds for a reversed range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25. Equal
    // bounds would divide by zero and count as 0.
    return max_ == min_ ? 0.0f : Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float t, bool notify) {
    SetValue(LerpUnclamped(min_, max_, Clamp01(t)), notify);
}

void Slider::SetValue(float value, bool notify) {
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    float v = Clamp(value, lo, hi);
    if (whole_) v = std::nearbyint(v);
    const bool changed = v != value_;
    value_ = v;
    ShowValue();
    if (changed && notify) onValueChanged_.Invoke(value_);
}

void Slider::SetValueText(Text* text, std::function<std::string(float)> format) {
    valueText_ = WeakRef<Text>(text);
    format_ = std::move(format);
    ShowValue();
}

void Slider::ShowValue() {
    const float t = NormalizedValue();
    if (RectTransform* fill = fill_.Get()) fill->SetAnchorMax({t, fill->AnchorMax().y});
    if (RectTransform* handle = handle_.Get())
        handle->SetAnchors({t, handle->AnchorMin().y}, {t, handle->AnchorMax().y});
    if (Text* text = valueText_.Get()) text->SetText(format_ ? format_(value_) : ShortestText(value_));
}

bool Slider::OnMove(MoveDirection direction) {
    if (direction != MoveDirection::Left && direction != MoveDirection::Right) return false;
    if (!IsInteractable()) return true;
    // keyStep_ wins when set, then 1 for whole numbers, else a twentieth of the range: 0.05 for 0
    // to 1.
    const float step = keyStep_ > 0 ? keyStep_ : whole_ ? 1.0f : (max_ - min_) / 20;
    Step(direction == MoveDirection::Left ? -step : step);
    return true;
}

void Slider::FollowPointer(const Vector2& screenPoint) {
    if (IsInteractable()) SetNormalizedValue(AlongWidth(*this, screenPoint));
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    FollowPointer(data.Position);
}

void Slider::OnDrag(PointerEventData& data) {
    FollowPointer(data.Position);
}

// ---- StepSelector --------------------------------------------------------------------------

void StepSelector::SetLabels(std::vector<std::string> labels) {
    labels_ = std::move(labels);
    if (index_ >= Count()) index_ = Count() - 1;
    Show();
}

void StepSelector::SetIndex(int index, bool notify) {
    if (labels_.empty()) return;
    const int clamped = std::max(0, std::min(index, Count() - 1));
    const bool changed = clamped != index_;
    index_ = clamped;
    Show();
    if (changed && notify) onValueChanged_.Invoke(index_);
}

void StepSelector::ShowUnknown(std::string label) {
    index_ = -1;
    unknownLabel_ = std::move(label);
    Show();
}

void StepSelector::Show() {
    if (Text* text = label_.Get())
        text->SetText(index_ >= 0 && index_ < Count() ? labels_[static_cast<std::size_t>(index_)]
                                                      : unknownLabel_);
    // In the unknown state the handle stays where it was. Otherwise positions are evenly spread:
    // index 1 of 5 labels gives 0.25, and a single label sits in the middle, which also avoids
    // dividing by zero.
    if (RectTransform* handle = handle_.Get(); handle && index_ >= 0) {
        const float t = Count() > 1 ? static_cast<float>(index_) / static_cast<float>(Count() - 1) : 0.5f;
        handle->SetAnchors({t, handle->AnchorMin().y}, {t, handle->AnchorMax().y});
    }
}

void StepSelector::FollowPointer(const Vector2& screenPoint) {
    if (!IsInteractable() || labels_.empty()) return;
    const float t = AlongWidth(*this, screenPoint);
    const int before = index_;
    // Snaps to the nearest label: with 5 labels, t = 0.6 gives 2.4 and so index 2. Dragging on
    // within that position changes nothing and stays silent.
    SetIndex(static_cast<int>(std::nearbyint(t * static_cast<float>(Count() - 1))));
    if (index_ != before) UiServices::PlaySound(soundKey_);
}

bool StepSelector::OnMove(MoveDirection direction) {
    if (direction != MoveDirection::Left && direction != MoveDirection::Right) return false;
    if (!IsInteractable() || labels_.empty()) return true;
    const int before = index_;
    // An unknown index counts as 0 here: right goes to 1, while left gives -1, which SetIndex
    // clamps to 0.
    SetIndex(std::max(0, index_) + (direction == MoveDirection::Left ? -1 : 1));
    if (index_ != before) UiServices::PlaySound(soundKey_);
    return true;
}

void StepSelector::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    FollowPointer(data.Position);
}

void StepSelector::OnDrag(PointerEventData& data) {
    FollowPointer(data.Position);
}

// ---- LeftRightSelector ---------------------------------------------------------------------

void LeftRightSelector::Bind(Button* previous, Button* next, Text* label) {
    previous_ = WeakRef<Button>(previous);
    next_ = WeakRef<Button>(next);
    label_ = WeakRef<Text>(label);
    // The listeners hold a bare this and are not removed here, so the selector must outlive the
    // buttons' clicks, and a second Bind would add further listeners.
    if (previous) previous->OnClick().Add([this] { Move(-1); });
    if (next) next->OnClick().Add([this] { Move(+1); });
    Show();
}

void LeftRightSelector::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    if (index_ >= static_cast<int>(options_.size())) index_ = 0;
    Show();
}

void LeftRightSelector::SetIndex(int index, bool notify) {
    if (options_.empty()) return;
    const int count = static_cast<int>(options_.size());
    // The remainder of a negative number is negative, hence the added count: -1 with 4 options
    // gives (-1 + 4) % 4 = 3.
    const int wrapped = ((index % count) + count) % count;
    const bool changed = wrapped != index_;
    index_ = wrapped;
    Show();
    if (changed && notify) onValueChanged_.Invoke(index_);
}

void LeftRightSelector::Move(int direction) {
    const int count = static_cast<int>(options_.size());
    if (count == 0 || direction == 0) return;
    const int step = direction < 0 ? -1 : 1;
    // Tries the other options in turn and takes the first that canChoose_ accepts: with 4 options,
    // moving right from 3 tests 0, 1, 2. If none passes, or there is just one option, nothing
    // happens. SetIndex itself does not ask canChoose_.
    for (int i = 1; i < count; ++i) {
        const int candidate = ((index_ + step * i) % count + count) % count;
        if (!canChoose_ || canChoose_(candidate)) {
            SetIndex(candidate, true);
            return;
        }
    }
}

bool LeftRightSelector::OnMove(MoveDirection direction) {
    if (direction != MoveDirection::Left && direction != MoveDirection::Right) return false;
    // As a press of the button on that side: its sound, then the move.
    Button* button = direction == MoveDirection::Left ? previous_.Get() : next_.Get();
    // The press reaches Move through the listener added in Bind, so moving here as well would step
    // twice.
    if (button) button->Press();
    else if (IsInteractable()) Move(direction == MoveDirection::Left ? -1 : 1);
    return true;
}

void LeftRightSelector::Show() {
    if (Text* text = label_.Get())
        text->SetText(index_ < static_cast<int>(options_.size()) ? options_[static_cast<std::size_t>(index_)]
                                                                 : "");
}

// ---- Dropdown ------------------------------------------------------------------------------

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    if (value_ >= static_cast<int>(options_.size())) value_ = 0;
    ShowCaption();
}

void Dropdown::SetValue(int value, bool notify) {
    if (options_.empty()) return;
    const int clamped = std::max(0, std::min(value, static_cast<int>(options_.size()) - 1));
    const bool changed = clamped != value_;
    value_ = clamped;
    ShowCaption();
    if (changed && notify) onValueChanged_.Invoke(value_);
}

void Dropdown::ShowCaption() {
    if (Text* text = caption_.Get())
        text->SetText(value_ < static_cast<int>(options_.size()) ? options_[static_cast<std::size_t>(value_)]
                                                                 : "");
}

void Dropdown::OnPointerClick(PointerEventData& /*data*/) {
    OnSubmit();
}

void Dropdown::Show() {
    Canvas* canvas = RectTransform::Of(GetNode()) ? RectTransform::Of(GetNode())->GetCanvas() : nullptr;
    if (!canvas || IsExpanded() || options_.empty()) return;
    const Rect own = RectTransform::Of(GetNode())->CanvasRect();
    const Theme& theme = Theme::Current();

    // A full-screen, invisible blocker on top of the canvas: a touch beside the list closes it.
    Image& blocker = Build::AddImage(canvas->GetNode(), "DropdownList", Colors::Clear);
    blocker.GetRect().Stretch();
    Button& outside = blocker.GetNode().AddComponent<Button>();
    outside.SetNavigable(false);
    outside.OnClick().Add([this] { Hide(); });
    blocker.GetNode().AddComponent<NavigationScope>().OnCancel().Add([this] { OnCancel(); });
    // The items hang below the blocker, so this one reference is enough for Hide to remove the
    // whole list.
    list_ = WeakRef<Node>(&blocker.GetNode());

    const float height = itemHeight_ * static_cast<float>(options_.size());
    // y grows upwards: with 6 rows of 40 and a lower edge at 200, 200 - 240 is negative, so the
    // list opens above the control instead.
    const bool below = own.Y - height >= 0;
    RectTransform& items = CreateUiNode(blocker.GetNode(), "Items");
    items.Place({0, 0}, {own.X, below ? own.Y : own.Y + own.Height}, {own.Width, height});
    // The pinned edge is the one that touches the control: the list's top when below, its bottom
    // when above.
    items.SetPivot({0, below ? 1.0f : 0.0f});
    Build::AddGlass(items.GetNode(), theme.List.Panel);
    ListLayout& column = items.GetNode().AddComponent<ListLayout>(LayoutAxis::Vertical);
    column.SetPadding({4, 4, 2, 2});
    column.SetSpacing(4);
    column.SetChildForceExpand(true, false);
    Button* chosenItem = nullptr;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        const bool chosen = static_cast<int>(i) == value_;
        Button& item = Build::AddButton(items.GetNode(), "Item" + std::to_string(i), options_[i], Build::ButtonStyle::Row);
        Build::Recolor(item, chosen ? theme.List.Chosen : theme.List.Item);
        // The 4 taken off is given back by the column's spacing, so rows repeat every itemHeight_,
        // in step with the height computed above.
        item.GetNode().AddComponent<LayoutElement>().SetPreferredHeight(itemHeight_ - 4);
        if (Text* label = Build::LabelOf(item)) {
            label->SetAlignment(TextAnchor::MiddleLeft);
            label->GetRect().Stretch(28, 0, 20, 0);
        }
        const int index = static_cast<int>(i);
        item.OnClick().Add([this, index] {
            SetValue(index);
            Hide();
            // The clicked item goes away with the list, so visible focus returns to the dropdown.
            if (EventSystem* events = EventSystem::Current(); events && events->FocusVisible()) events->Focus(this);
        });
        if (chosen) chosenItem = &item;
    }
    column.Rebuild();
    if (EventSystem* events = EventSystem::Current(); events && events->FocusVisible() && chosenItem)
        events->Focus(chosenItem);
}

void Dropdown::OnSubmit() {
    if (!IsInteractable()) return;
    UiServices::PlaySound(soundKey_);
    if (IsExpanded()) {
        Hide();
        return;
    }
    Show();
}

bool Dropdown::OnCancel() {
    if (!IsExpanded()) return false;
    Hide();
    if (EventSystem* events = EventSystem::Current(); events && events->FocusVisible()) events->Focus(this);
    return true;
}

void Dropdown::Hide() {
    if (Node* list = list_.Get()) Destroy(*list);
    list_.Reset();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs from the canvas, not from this node, so without this it would stay on screen
    // with listeners that point back here.
    Hide();
}

}  // namespace TOVAMI::Engine::UI
