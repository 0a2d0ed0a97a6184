#pragma once
// Value controls: a slider with a value text, a stepped selector (one label per position), a
// left/right selector over a list, and a drop-down.

#include <functional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Engine::UI {

// A horizontal slider: the value follows the pointer along the node's rectangle (press or drag).
// The fill rectangle's right anchor and the handle's anchors follow the normalised value.
class Slider final : public Selectable {
public:
    float MinValue() const { return min_; }
    float MaxValue() const { return max_; }
    void SetRange(float min, float max);
    bool WholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool whole) { whole_ = whole; }
    float Value() const { return value_; }
    // Clamped to the range (rounded with WholeNumbers); `notify` raises OnValueChanged on change.
    void SetValue(float value, bool notify = true);
    float NormalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);
    // Moves the value by `delta` (the step buttons).
    void Step(float delta) { SetValue(value_ + delta); }
    // What one left or right arrow key moves the value by (0: a twentieth of the range, or 1
    // with WholeNumbers).
    void SetKeyStep(float step) { keyStep_ = step; }
    bool OnMove(MoveDirection direction) override;
    Event<float>& OnValueChanged() { return onValueChanged_; }

    void SetFillRect(RectTransform* fill) { fill_ = WeakRef<RectTransform>(fill); }
    void SetHandleRect(RectTransform* handle) { handle_ = WeakRef<RectTransform>(handle); }
    // A text that shows the value through `format` (by default the value's shortest text).
    void SetValueText(Text* text, std::function<std::string(float)> format = {});

    std::uint32_t HandledEvents() const override {
        return PointerDown | PointerUp | InitializeDrag | BeginDrag | Drag;
    }
    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

protected:
    void Awake() override;

private:
    void FollowPointer(const Vector2& screenPoint);
    void ShowValue();

    WeakRef<RectTransform> fill_, handle_;
    WeakRef<Text> valueText_;
    std::function<std::string(float)> format_;
    Event<float> onValueChanged_;
    float min_ = 0, max_ = 1, value_ = 0;
    float keyStep_ = 0;
    bool whole_ = false;
};

// Positions 0 … n−1 laid out along the node's width; touching or dragging over a position
// selects it. The label shows the selected position's text; the handle sits on it.
class StepSelector final : public Selectable {
public:
    void SetLabels(std::vector<std::string> labels);
    const std::vector<std::string>& Labels() const { return labels_; }
    int Count() const { return static_cast<int>(labels_.size()); }
    int Index() const { return index_; }
    // Selects `index` (clamped); `notify` raises OnValueChanged on change.
    void SetIndex(int index, bool notify = true);
    // Shows `label` without a position (an unknown stored value); Index becomes −1.
    void ShowUnknown(std::string label);
    Event<int>& OnValueChanged() { return onValueChanged_; }
    void SetLabelText(Text* text) { label_ = WeakRef<Text>(text); }
    void SetHandleRect(RectTransform* handle) { handle_ = WeakRef<RectTransform>(handle); }
    // The interface sound of every change of position (empty: none).
    void SetSoundKey(std::string key) { soundKey_ = std::move(key); }
    bool OnMove(MoveDirection direction) override;

    std::uint32_t HandledEvents() const override {
        return PointerDown | PointerUp | InitializeDrag | BeginDrag | Drag;
    }
    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

private:
    void FollowPointer(const Vector2& screenPoint);
    void Show();
    std::string soundKey_;

    std::vector<std::string> labels_;
    WeakRef<Text> label_;
    WeakRef<RectTransform> handle_;
    Event<int> onValueChanged_;
    std::string unknownLabel_;
    int index_ = 0;
};

// Previous/next buttons over a list of options, wrapping at both ends, skipping options that
// may not be chosen. Focused, the left and right arrow keys move it.
class LeftRightSelector final : public Selectable {
public:
    void Bind(Button* previous, Button* next, Text* label);
    void SetOptions(std::vector<std::string> options);
    const std::vector<std::string>& Options() const { return options_; }
    int Index() const { return index_; }
    void SetIndex(int index, bool notify = false);
    // Options for which `canChoose(index)` is false are skipped (unset: all may be chosen).
    void SetCanChoose(std::function<bool(int)> canChoose) { canChoose_ = std::move(canChoose); }
    // Moves by `direction` (−1 or +1) to the next option that may be chosen; stays when none.
    void Move(int direction);
    Event<int>& OnValueChanged() { return onValueChanged_; }
    bool OnMove(MoveDirection direction) override;

private:
    void Show();

    WeakRef<Button> previous_, next_;
    WeakRef<Text> label_;
    std::vector<std::string> options_;
    std::function<bool(int)> canChoose_;
    Event<int> onValueChanged_;
    int index_ = 0;
};

// A button showing the chosen option; pressing it opens a list of all options above everything
// else on the canvas. Choosing one closes the list; a touch beside the list closes it too.
class Dropdown final : public Selectable {
public:
    void SetOptions(std::vector<std::string> options);
    const std::vector<std::string>& Options() const { return options_; }
    int Value() const { return value_; }
    void SetValue(int value, bool notify = true);
    Event<int>& OnValueChanged() { return onValueChanged_; }
    void SetCaptionText(Text* text) { caption_ = WeakRef<Text>(text); }
    // Height of one option row, canvas units.
    void SetItemHeight(float height) { itemHeight_ = height; }
    // The interface sound of opening and closing the list (empty: none).
    void SetSoundKey(std::string key) { soundKey_ = std::move(key); }

    bool IsExpanded() const { return static_cast<bool>(list_); }
    void Show();  // opens the list
    void Hide();  // closes it
    // Return opens the list with the focus on the chosen option; Escape closes it.
    void OnSubmit() override;
    bool OnCancel() override;

    std::uint32_t HandledEvents() const override { return PointerDown | PointerUp | PointerClick; }
    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnDisable() override;

private:
    void ShowCaption();

    std::vector<std::string> options_;
    WeakRef<Text> caption_;
    WeakRef<Node> list_;
    Event<int> onValueChanged_;
    std::string soundKey_;
    float itemHeight_ = 72;
    int value_ = 0;
};

}  // namespace TOVAMI::Engine::UI
