#pragma once
// Pressable widgets: the shared pressed/disabled looks, buttons (with an interface sound, a
// web-link variant and a two-state variant) and toggles.

#include <array>
#include <string>

#include "engine/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace TOVAMI::Engine::UI {

enum class SelectionState : std::uint8_t { Normal, Highlighted, Pressed, Selected, Disabled };

// Colours multiplied into a graphic per state: Highlighted while the mouse is over the widget,
// Selected while it holds the keyboard focus.
struct ColorBlock {
    Color Normal{1, 1, 1, 1};
    Color Highlighted{1, 1, 1, 1};
    Color Pressed{0.78f, 0.78f, 0.78f, 1};
    Color Selected{1, 1, 1, 1};
    Color Disabled{0.78f, 0.78f, 0.78f, 0.5f};
    const Color& For(SelectionState state) const;
};

// A direction of keyboard navigation.
enum class MoveDirection : std::uint8_t { Left, Right, Up, Down };

// Widgets that can be pressed, pointed at and focused. The state shows on up to four graphics
// (the target and its companions: a rim, a label), each tinted by its own colours, fading over
// FadeSeconds with the out-sine ease; a focus graphic fades in while the widget holds a visible
// keyboard focus (after a navigation key, not after a touch).
class Selectable : public Component, public PointerHandler {
public:
    static constexpr int MaxStateGraphics = 4;

    // Its own flag; IsInteractable also asks the enclosing groups.
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    bool IsInteractable() const;
    SelectionState CurrentState() const;

    // The graphic that shows the state (by default the first graphic on the node).
    Graphic* TargetGraphic() const { return graphics_[0].Target.Get(); }
    void SetTargetGraphic(Graphic* graphic) { graphics_[0].Target = WeakRef<Graphic>(graphic); }
    const ColorBlock& Colors() const { return graphics_[0].Colors; }
    void SetColors(const ColorBlock& colors) { graphics_[0].Colors = colors; }
    // Another graphic that shows the state with its own colours (up to MaxStateGraphics in all).
    void AddStateGraphic(Graphic* graphic, const ColorBlock& colors);
    // Sprites swapped into a target Image for the pressed and disabled states (empty: keep).
    void SetStateSprites(Sprite pressed, Sprite disabled) {
        pressedSprite_ = std::move(pressed);
        disabledSprite_ = std::move(disabled);
    }
    // Shown (faded to its own colour) while the widget has a visible keyboard focus.
    void SetFocusGraphic(Graphic* graphic);
    // Seconds a change of state takes to show (0: at once).
    void SetFadeSeconds(float seconds) { fade_ = seconds; }
    // The node's scale while pressed (1: none); it eases back on release.
    void SetPressedScale(float scale) { pressedScale_ = scale; }

    // ---- keyboard navigation -------------------------------------------------------------------
    // Whether arrows and Tab may move the focus here (parts of a compound widget are not).
    bool Navigable() const { return navigable_; }
    void SetNavigable(bool navigable) { navigable_ = navigable; }
    bool IsHovered() const { return hovered_; }
    void SetHovered(bool hovered) { hovered_ = hovered; }
    // Whether it holds the focus and shows it.
    bool HasVisibleFocus() const;
    // Whether the focus graphic shows (an input field also while it is edited).
    virtual bool ShowsFocus() const { return HasVisibleFocus(); }
    // An arrow key while focused; true when the widget used it (a slider steps), else the focus
    // moves on.
    virtual bool OnMove(MoveDirection /*direction*/) { return false; }
    // Return or Space while focused.
    virtual void OnSubmit() {}
    // Escape while focused; true when the widget used it (a list closes).
    virtual bool OnCancel() { return false; }

    std::uint32_t HandledEvents() const override { return PointerDown | PointerUp; }
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // Shows the current state on the graphics now (also done every frame).
    void ApplyLook();

protected:
    void Awake() override;
    void LateUpdate() override { ApplyLook(); }
    void OnDisable() override;

private:
    struct StateGraphic {
        WeakRef<Graphic> Target;
        ColorBlock Colors;
        Color From{1, 1, 1, 1};
    };
    void ShowState(SelectionState state);

    std::array<StateGraphic, MaxStateGraphics> graphics_;
    int graphicCount_ = 1;
    WeakRef<Graphic> focus_;
    Color focusColor_{1, 1, 1, 1};
    Sprite normalSprite_, pressedSprite_, disabledSprite_;
    float fade_ = 0;
    float pressedScale_ = 1;
    float progress_ = 1;       // of the fade to the shown state, 0 … 1
    float fromScale_ = 1;
    float focusShown_ = 0;     // 0 … 1
    SelectionState shown_ = SelectionState::Normal;
    bool lookApplied_ = false;
    bool haveNormalSprite_ = false;
    int pressCount_ = 0;
    bool interactable_ = true;
    bool navigable_ = true;
    bool hovered_ = false;
};

class Button : public Selectable {
public:
    // Raised on a click (or Press) while interactable.
    Event<>& OnClick() { return onClick_; }
    // The interface sound played on every click (empty: none).
    const std::string& SoundKey() const { return soundKey_; }
    void SetSoundKey(std::string key) { soundKey_ = std::move(key); }

    // Acts as if clicked: sound, then OnClick. Ignored while not interactable.
    virtual void Press();
    void OnSubmit() override { Press(); }

    std::uint32_t HandledEvents() const override { return PointerDown | PointerUp | PointerClick; }
    void OnPointerClick(PointerEventData& data) override;

private:
    Event<> onClick_;
    std::string soundKey_;
};

// A button that opens a web link after its click handlers ran.
class LinkButton final : public Button {
public:
    const std::string& Url() const { return url_; }
    void SetUrl(std::string url) { url_ = std::move(url); }
    void Press() override;

private:
    std::string url_;
};

// A button with an on and an off look (two child objects shown one at a time, and/or a colour
// per state on the target graphic). With FlipOnClick a click switches the state.
class TwoStateButton final : public Button {
public:
    bool IsOn() const { return on_; }
    // Shows the state; `notify` raises OnStateChanged when it changed.
    void SetState(bool on, bool notify = false);
    Event<bool>& OnStateChanged() { return onStateChanged_; }
    void SetLooks(Node* onLook, Node* offLook);
    bool FlipOnClick() const { return flip_; }
    void SetFlipOnClick(bool flip) { flip_ = flip; }
    void Press() override;

protected:
    void Awake() override;

private:
    void ShowState();
    WeakRef<Node> onLook_, offLook_;
    Event<bool> onStateChanged_;
    bool on_ = false;
    bool flip_ = true;
};

// A check box: a click flips IsOn; the checkmark graphic is shown while on.
class Toggle final : public Selectable {
public:
    static constexpr float KnobSeconds = 0.1f;

    bool IsOn() const { return on_; }
    // `notify` raises OnValueChanged when the value changed.
    void SetIsOn(bool on, bool notify = true);
    Event<bool>& OnValueChanged() { return onValueChanged_; }
    void SetCheckmark(Graphic* checkmark);
    // A knob that slides from the left end (off) to the right end (on) of its parent.
    void SetKnob(RectTransform* knob);
    void SetSoundKey(std::string key) { soundKey_ = std::move(key); }
    // Flips the value as a click does (sound included).
    void Flip();
    void OnSubmit() override { Flip(); }

    std::uint32_t HandledEvents() const override { return PointerDown | PointerUp | PointerClick; }
    void OnPointerClick(PointerEventData& data) override;

protected:
    void Update() override;

private:
    void ShowState();
    WeakRef<Graphic> checkmark_;
    WeakRef<RectTransform> knob_;
    float checkAlpha_ = 1;  // the checkmark's own alpha, faded with the knob
    float knobAt_ = 0;  // 0 off … 1 on, eased towards the value
    Event<bool> onValueChanged_;
    std::string soundKey_;
    bool on_ = false;
};

}  // namespace TOVAMI::Engine::UI
