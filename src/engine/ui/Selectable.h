#pragma once
// Pressable widgets: the shared pressed/disabled looks, buttons (with an interface sound, a
// web-link variant and a two-state variant) and toggles.

#include <string>

#include "engine/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace TOVAMI::Engine::UI {

enum class SelectionState : std::uint8_t { Normal, Pressed, Disabled };

// Colours multiplied into the target graphic per state.
struct ColorBlock {
    Color Normal{1, 1, 1, 1};
    Color Pressed{0.78f, 0.78f, 0.78f, 1};
    Color Disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component, public PointerHandler {
public:
    // Its own flag; IsInteractable also asks the enclosing groups.
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    bool IsInteractable() const;
    SelectionState CurrentState() const;

    // The graphic that shows the state (by default the first graphic on the node).
    Graphic* TargetGraphic() const { return target_.Get(); }
    void SetTargetGraphic(Graphic* graphic) { target_ = WeakRef<Graphic>(graphic); }
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& colors) { colors_ = colors; }
    // Sprites swapped into a target Image for the pressed and disabled states (empty: keep).
    void SetStateSprites(Sprite pressed, Sprite disabled) {
        pressedSprite_ = std::move(pressed);
        disabledSprite_ = std::move(disabled);
    }

    std::uint32_t HandledEvents() const override { return PointerDown | PointerUp; }
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // Shows the current state on the target graphic now (also done every frame).
    void ApplyLook();

protected:
    void Awake() override;
    void LateUpdate() override { ApplyLook(); }
    void OnDisable() override;

private:
    WeakRef<Graphic> target_;
    ColorBlock colors_;
    Sprite normalSprite_, pressedSprite_, disabledSprite_;
    bool haveNormalSprite_ = false;
    int pressCount_ = 0;
    bool interactable_ = true;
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
    bool IsOn() const { return on_; }
    // `notify` raises OnValueChanged when the value changed.
    void SetIsOn(bool on, bool notify = true);
    Event<bool>& OnValueChanged() { return onValueChanged_; }
    void SetCheckmark(Graphic* checkmark);
    void SetSoundKey(std::string key) { soundKey_ = std::move(key); }

    std::uint32_t HandledEvents() const override { return PointerDown | PointerUp | PointerClick; }
    void OnPointerClick(PointerEventData& data) override;

private:
    void ShowState();
    WeakRef<Graphic> checkmark_;
    Event<bool> onValueChanged_;
    std::string soundKey_;
    bool on_ = false;
};

}  // namespace TOVAMI::Engine::UI
