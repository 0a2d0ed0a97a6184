/*
 * Turns presses, hover, focus and interactability into one SelectionState and shows it through
 * tints, sprites, scale and a focus graphic, with click behaviour for buttons and toggles on top.
 * The pointer handlers only change a press count; ApplyLook, run in LateUpdate, derives the state,
 * calls ShowState to start a transition when it differs from the one shown, then advances the
 * fade. Button clicks go through the virtual Press and toggle clicks through Flip, both of which
 * test interactability first. On and off values are stored and shown before their change event is
 * raised, so handlers read the new value.
 */
#include "engine/ui/Selectable.h"

#include "engine/Application.h"
#include "engine/Tween.h"
#include "engine/ui/Group.h"
#include "engine/ui/UiServices.h"

namespace TOVAMI::Engine::UI {

// ---- Selectable ----------------------------------------------------------------------------

const Color& ColorBlock::For(SelectionState state) const {
    switch (state) {
        case SelectionState::Normal: return Normal;
        case SelectionState::Highlighted: return Highlighted;
        case SelectionState::Pressed: return Pressed;
        case SelectionState::Selected: return Selected;
        case SelectionState::Disabled: return Disabled;
    }
    return Normal;
}

void Selectable::Awake() {
    // A target assigned before Awake is kept; the node is searched only when slot 0 is empty.
    if (!graphics_[0].Target) graphics_[0].Target = WeakRef<Graphic>(GetNode().GetComponent<Graphic>());
}

void Selectable::AddStateGraphic(Graphic* graphic, const ColorBlock& colors) {
    // The count starts at 1 because slot 0 belongs to the target graphic, so three companions fit
    // and a further one is ignored.
    if (!graphic || graphicCount_ >= MaxStateGraphics) return;
    StateGraphic& slot = graphics_[static_cast<std::size_t>(graphicCount_++)];
    slot.Target = WeakRef<Graphic>(graphic);
    slot.Colors = colors;
    // Makes the next ApplyLook start over with a finished fade, so the new graphic takes its
    // colour at once.
    lookApplied_ = false;
}

void Selectable::SetFocusGraphic(Graphic* graphic) {
    focus_ = WeakRef<Graphic>(graphic);
    if (!graphic) return;
    // The colour found here counts as the fully shown look: an alpha of 0.8 with focusShown_ at
    // 0.5 is written as 0.4.
    focusColor_ = graphic->GetColor();
    graphic->SetAlpha(focusColor_.a * focusShown_);
}

void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    // Held presses are forgotten, so the widget does not return as Pressed when it is made
    // interactable again.
    if (!interactable) pressCount_ = 0;
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(GetNode());
}

bool Selectable::HasVisibleFocus() const {
    const EventSystem* events = EventSystem::Current();
    return events && events->FocusVisible() && events->Selected() == this;
}

// The order of the tests is the precedence: a hovered widget that is held down shows Pressed and
// falls back to Highlighted on release.
SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressCount_ > 0) return SelectionState::Pressed;
    if (HasVisibleFocus()) return SelectionState::Selected;
    return hovered_ ? SelectionState::Highlighted : SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& /*data*/) {
    // A count rather than a flag: with two pointers down, lifting one leaves 1 and the widget
    // stays Pressed.
    if (IsInteractable()) ++pressCount_;
}

void Selectable::OnPointerUp(PointerEventData& /*data*/) {
    // A release can come without a counted press, when the press began while not interactable or
    // the count was reset meanwhile.
    if (pressCount_ > 0) --pressCount_;
}

void Selectable::OnDisable() {
    pressCount_ = 0;
    hovered_ = false;
}

void Selectable::ShowState(SelectionState state) {
    shown_ = state;
    // The first look and a zero fade time start at 1, which means already settled.
    progress_ = lookApplied_ && fade_ > 0 ? 0.0f : 1.0f;
    for (int i = 0; i < graphicCount_; ++i) {
        StateGraphic& slot = graphics_[static_cast<std::size_t>(i)];
        // Starting from the tint on screen lets a state change in mid-fade continue without a
        // jump.
        if (Graphic* g = slot.Target.Get()) slot.From = g->StateTint();
    }
    fromScale_ = GetNode().LocalScale().x;
    lookApplied_ = true;

    auto* image = dynamic_cast<Image*>(graphics_[0].Target.Get());
    if (!image || (pressedSprite_.IsEmpty() && disabledSprite_.IsEmpty())) return;
    // Read only once, since later the image may be holding the pressed or disabled sprite.
    if (!haveNormalSprite_) {
        normalSprite_ = image->GetSprite();
        haveNormalSprite_ = true;
    }
    // A state without a sprite of its own gets the normal one, so setting only a pressed sprite
    // leaves Disabled with the normal look.
    const Sprite& wanted = state == SelectionState::Pressed && !pressedSprite_.IsEmpty()     ? pressedSprite_
                           : state == SelectionState::Disabled && !disabledSprite_.IsEmpty() ? disabledSprite_
                                                                                             : normalSprite_;
    if (!(image->GetSprite() == wanted)) image->SetSprite(wanted);
}

void Selectable::ApplyLook() {
    const SelectionState state = CurrentState();
    if (state != shown_ || !lookApplied_) ShowState(state);
    const float dt = App().GetTime().UnscaledDeltaTime();
    // The share of the fade covered this frame: 0.02 s of a 0.1 s fade gives 0.2, five frames in
    // all.
    const float step = fade_ > 0 ? dt / fade_ : 1.0f;

    if (Graphic* focus = focus_.Get()) {
        const float wanted = ShowsFocus() ? 1.0f : 0.0f;
        // Handled before the settled return below, because ShowsFocus can change without a change
        // of state. The clamping lands exactly on 0 or 1, which makes this comparison end the
        // fade.
        if (focusShown_ != wanted) {
            focusShown_ = wanted > focusShown_ ? std::min(wanted, focusShown_ + step) : std::max(wanted, focusShown_ - step);
            focus->SetAlpha(focusColor_.a * Ease::OutSine(focusShown_));
        }
    }
    if (progress_ >= 1 && lookApplied_) {
        // Settled: only a tint changed from outside (a sprite swap) needs writing again.
        for (int i = 0; i < graphicCount_; ++i) {
            const StateGraphic& slot = graphics_[static_cast<std::size_t>(i)];
            if (Graphic* g = slot.Target.Get(); g && !(g->StateTint() == slot.Colors.For(state)))
                g->SetStateTint(slot.Colors.For(state));
        }
        return;
    }
    progress_ = std::min(1.0f, progress_ + step);
    const float t = Ease::OutSine(progress_);
    for (int i = 0; i < graphicCount_; ++i) {
        const StateGraphic& slot = graphics_[static_cast<std::size_t>(i)];
        if (Graphic* g = slot.Target.Get()) g->SetStateTint(glm::mix(slot.From, slot.Colors.For(state), t));
    }
    if (pressedScale_ != 1) {
        // States other than Pressed ease to a scale of 1, not to one the node had before; x and y
        // share the value and z is kept.
        const float to = state == SelectionState::Pressed ? pressedScale_ : 1.0f;
        const float scale = LerpUnclamped(fromScale_, to, t);
        GetNode().SetLocalScale({scale, scale, GetNode().LocalScale().z});
    }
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
    // The check above is repeated because the base Press does not report whether it acted. Being
    // done first, it also lets the link open when a click handler makes the button
    // non-interactable.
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
    // Click handlers run before the flip and so still read the old state.
    Button::Press();
    if (flip_) SetState(!on_, true);
}

// ---- Toggle --------------------------------------------------------------------------------

void Toggle::SetCheckmark(Graphic* checkmark) {
    checkmark_ = WeakRef<Graphic>(checkmark);
    // Must be read before ShowState, which overwrites the alpha when there is a knob.
    if (checkmark) checkAlpha_ = checkmark->Alpha();
    ShowState();
}

void Toggle::SetKnob(RectTransform* knob) {
    knob_ = WeakRef<RectTransform>(knob);
    // Starts the knob at the end that matches the value, so attaching it causes no slide.
    knobAt_ = on_ ? 1.0f : 0.0f;
    ShowState();
}

void Toggle::Update() {
    const float wanted = on_ ? 1.0f : 0.0f;
    if (knobAt_ == wanted || !knob_) return;
    const float step = App().GetTime().UnscaledDeltaTime() / KnobSeconds;
    knobAt_ = wanted > knobAt_ ? std::min(wanted, knobAt_ + step) : std::max(wanted, knobAt_ - step);
    ShowState();
}

void Toggle::SetIsOn(bool on, bool notify) {
    const bool changed = on != on_;
    on_ = on;
    // With a knob this still draws the old position; Update then slides it over the next frames.
    ShowState();
    if (changed && notify) onValueChanged_.Invoke(on_);
}

void Toggle::ShowState() {
    RectTransform* knob = knob_.Get();
    if (!knob) {
        if (Graphic* g = checkmark_.Get()) g->SetEnabled(on_);
        return;
    }
    // The knob slides while the "on" fill fades in or out under it.
    const float t = Ease::OutSine(knobAt_);
    // Anchor and pivot move together: at 0 the knob's left edge meets the parent's left edge, at
    // 0.5 the centres meet, at 1 the right edges do.
    knob->SetAnchors({t, knob->AnchorMin().y}, {t, knob->AnchorMax().y});
    knob->SetPivot({t, knob->Pivot().y});
    // Kept off the track's ends by the gap it has above and below.
    const RectTransform* track = knob->GetNode().Parent() ? RectTransform::Of(*knob->GetNode().Parent()) : nullptr;
    // A track 30 high with a knob 24 high gives an inset of 3: the knob is shifted by +3 when off,
    // 0 halfway and -3 when on.
    const float inset = track ? std::max(0.0f, (track->Size().y - knob->Size().y) / 2) : 0.0f;
    knob->SetAnchoredPosition({LerpUnclamped(inset, -inset, t), knob->AnchoredPosition().y});
    if (Graphic* g = checkmark_.Get()) {
        // Stays enabled after switching off until the knob is back, or the fade-out would not be
        // seen.
        g->SetEnabled(on_ || knobAt_ > 0);
        g->SetAlpha(checkAlpha_ * t);
    }
}

void Toggle::Flip() {
    if (!IsInteractable() || !IsActiveAndEnabled()) return;
    UiServices::PlaySound(soundKey_);
    SetIsOn(!on_, true);
}

void Toggle::OnPointerClick(PointerEventData& /*data*/) {
    Flip();
}

}  // namespace TOVAMI::Engine::UI
