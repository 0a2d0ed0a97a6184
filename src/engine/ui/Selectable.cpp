#include "engine/ui/Selectable.h"

#include "engine/ui/Group.h"
#include "engine/ui/UiServices.h"

namespace TOVAMI::Engine::UI {

// ---- Selectable ----------------------------------------------------------------------------

void Selectable::Awake() {
    if (!target_) target_ = WeakRef<Graphic>(GetNode().GetComponent<Graphic>());
}

void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    if (!interactable) pressCount_ = 0;
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(GetNode());
}

SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    return pressCount_ > 0 ? SelectionState::Pressed : SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& /*data*/) {
    if (IsInteractable()) ++pressCount_;
}

void Selectable::OnPointerUp(PointerEventData& /*data*/) {
    if (pressCount_ > 0) --pressCount_;
}

void Selectable::OnDisable() {
    pressCount_ = 0;
}

void Selectable::ApplyLook() {
    Graphic* target = target_.Get();
    if (!target) return;
    const SelectionState state = CurrentState();
    target->SetStateTint(state == SelectionState::Pressed    ? colors_.Pressed
                         : state == SelectionState::Disabled ? colors_.Disabled
                                                             : colors_.Normal);
    auto* image = dynamic_cast<Image*>(target);
    if (!image || (pressedSprite_.IsEmpty() && disabledSprite_.IsEmpty())) return;
    if (!haveNormalSprite_) {
        normalSprite_ = image->GetSprite();
        haveNormalSprite_ = true;
    }
    const Sprite& wanted = state == SelectionState::Pressed && !pressedSprite_.IsEmpty()     ? pressedSprite_
                           : state == SelectionState::Disabled && !disabledSprite_.IsEmpty() ? disabledSprite_
                                                                                             : normalSprite_;
    if (!(image->GetSprite() == wanted)) image->SetSprite(wanted);
}

// ---- Button --------------------------------------------------------------------------------

void Button::Press() {
    if (!IsInteractable() || !IsActiveAndEnabled()) return;
    UiServices::PlaySound(soundKey_);
    onClick_.Invoke();
}

void Button::OnPointerClick(PointerEventData& /*data*/) {
    Press();
}

void LinkButton::Press() {
    if (!IsInteractable() || !IsActiveAndEnabled()) return;
    Button::Press();
    if (!url_.empty()) UiServices::OpenUrl(url_);
}

// ---- TwoStateButton ------------------------------------------------------------------------

void TwoStateButton::Awake() {
    Button::Awake();
    ShowState();
}

void TwoStateButton::SetLooks(Node* onLook, Node* offLook) {
    onLook_ = WeakRef<Node>(onLook);
    offLook_ = WeakRef<Node>(offLook);
    ShowState();
}

void TwoStateButton::SetState(bool on, bool notify) {
    const bool changed = on != on_;
    on_ = on;
    ShowState();
    if (changed && notify) onStateChanged_.Invoke(on_);
}

void TwoStateButton::ShowState() {
    if (Node* n = onLook_.Get()) n->SetActive(on_);
    if (Node* n = offLook_.Get()) n->SetActive(!on_);
}

void TwoStateButton::Press() {
    if (!IsInteractable() || !IsActiveAndEnabled()) return;
    Button::Press();
    if (flip_) SetState(!on_, true);
}

// ---- Toggle --------------------------------------------------------------------------------

void Toggle::SetCheckmark(Graphic* checkmark) {
    checkmark_ = WeakRef<Graphic>(checkmark);
    ShowState();
}

void Toggle::SetIsOn(bool on, bool notify) {
    const bool changed = on != on_;
    on_ = on;
    ShowState();
    if (changed && notify) onValueChanged_.Invoke(on_);
}

void Toggle::ShowState() {
    if (Graphic* g = checkmark_.Get()) g->SetEnabled(on_);
}

void Toggle::OnPointerClick(PointerEventData& /*data*/) {
    if (!IsInteractable()) return;
    UiServices::PlaySound(soundKey_);
    SetIsOn(!on_, true);
}

}  // namespace TOVAMI::Engine::UI
