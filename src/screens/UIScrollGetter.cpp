/*
 * Turns finger movement, wheel notches and arrow keys into one float scroll index and the integer
 * index it settles on. Each Update first collects touches and wheel, then asks the scroll input,
 * which can therefore use this frame's movement. After that it either follows the input or eases
 * towards the current index. Setting the scroll index moves both values at once, while a step
 * changes only the integer and leaves the movement to the ease.
 */
#include "screens/UIScrollGetter.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/ui/Graphic.h"

namespace TOVAMI::GameUI::Central {

using Engine::TouchPhase;
using Engine::UI::EventSystem;
using Engine::UI::LayoutAxis;
using Engine::UI::MoveDirection;

void UIScrollGetter::Init(int length, ScrollInput scrollGetter, IntegerChanged onIntegerChanged) {
    length_ = std::max(length, 1);
    scrollGetter_ = std::move(scrollGetter);
    onIntegerChanged_ = std::move(onIntegerChanged);
    // Both are tested because the float may lie beyond the last position while the integer still
    // fits, as 2.4 does with length 3.
    if (currentIndex_ > length_ - 1 || scrollIndex_ > static_cast<float>(length_ - 1)) {
        currentIndex_ = length_ - 1;
        scrollIndex_ = static_cast<float>(currentIndex_);
        bouncing_ = false;
    }
}

void UIScrollGetter::SetScrollIndex(float value) {
    const int before = currentIndex_;
    const float last = static_cast<float>(length_ - 1);
    // With length 4, 3.5 is stored and its rounded 4 is clamped to index 3; 3.7 is ignored; 4 puts
    // both on 3.
    if (value >= static_cast<float>(length_)) {
        scrollIndex_ = last;
        currentIndex_ = length_ - 1;
    } else if (value >= -0.5f && value <= static_cast<float>(length_) - 0.5f) {
        scrollIndex_ = value;
        currentIndex_ = std::clamp(static_cast<int>(std::nearbyint(value)), 0, length_ - 1);
    } else {
        return;
    }
    bouncing_ = false;
    Notify(before);
}

void UIScrollGetter::Step(int steps) {
    const int before = currentIndex_;
    currentIndex_ = std::clamp(currentIndex_ + steps, 0, length_ - 1);
    bouncing_ = false;  // eases from where it is to the new index
    Notify(before);
}

bool UIScrollGetter::IsAtRest(float scrollIndex) {
    return std::fmod(scrollIndex, 1.0f) <= 0.001f;
}
bool UIScrollGetter::IsAtRest() const {
    return IsAtRest(scrollIndex_);
}

void UIScrollGetter::Notify(int before) {
    // Callers change the indices before this call, so a listener that asks the picker reads the
    // new position.
    if (currentIndex_ != before && onIntegerChanged_) onIntegerChanged_(currentIndex_);
}

void UIScrollGetter::DoStep(int steps) {
    if (stepHandler_)
        stepHandler_(steps);
    else
        Step(steps);
}

bool UIScrollGetter::OnMove(MoveDirection direction) {
    const bool sideways = direction == MoveDirection::Left || direction == MoveDirection::Right;
    if (sideways != (axis_ == LayoutAxis::Horizontal)) return false;  // the other axis: the focus moves on
    DoStep(direction == MoveDirection::Left || direction == MoveDirection::Up ? -1 : 1);
    return true;
}

std::uint32_t UIScrollGetter::HandledEvents() const {
    return Engine::UI::PointerDown | Engine::UI::PointerUp | Engine::UI::InitializeDrag |
           Engine::UI::BeginDrag | Engine::UI::Drag | Engine::UI::EndDrag;
}

void UIScrollGetter::TrackTouches() {
    movement_ = Engine::Vector2(0);
    EventSystem* events = EventSystem::Current();
    for (const Engine::Touch& touch : App().GetInput().Touches()) {
        const auto owned = std::find(fingers_.begin(), fingers_.end(), touch.FingerId);
        if (touch.Phase == TouchPhase::Began) {
            // Whether a touch belongs to the picker is decided only here, when it begins; sliding
            // onto the picker later does not add it.
            if (owned != fingers_.end() || !events || !IsInteractable()) continue;
            const Engine::UI::Graphic* hit = events->Raycast(touch.Position);
            if (hit && hit->GetNode().IsChildOf(GetNode())) fingers_.push_back(touch.FingerId);
            continue;
        }
        if (owned == fingers_.end()) continue;
        // Added before the finger is dropped, so the movement of a touch's final frame still
        // counts.
        movement_ += touch.DeltaPosition;
        if (touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Canceled) fingers_.erase(owned);
    }
}

void UIScrollGetter::TakeWheel() {
    const Engine::Input& input = App().GetInput();
    const Engine::Vector2 turn = input.WheelDelta();
    if (turn == Engine::Vector2(0) || !IsInteractable()) return;
    // Only while the mouse is over the picker (or where it is is not known).
    if (const auto& at = input.HoverPosition(); at && EventSystem::Current()) {
        const Engine::UI::Graphic* hit = EventSystem::Current()->Raycast(*at);
        if (!hit || !hit->GetNode().IsChildOf(GetNode())) return;
    }
    // Turning towards the user goes forward, as a page does.
    wheel_ += turn.x - turn.y;
    // Three turns of 0.4 add up to 1.2: one step is taken and 0.2 stays for the next turn.
    const int steps = static_cast<int>(wheel_);  // whole notches, towards zero
    if (steps == 0) return;
    wheel_ -= static_cast<float>(steps);
    Step(steps);
}

void UIScrollGetter::Update() {
    TrackTouches();
    TakeWheel();
    const float input = scrollGetter_ ? scrollGetter_() : 0.0f;
    // A finger held still gives no input but must still come here, or the index would ease away
    // under it.
    if (IsHeld() || std::abs(input) >= 1) {
        const float height = static_cast<float>(std::max(App().GetScreen().Height, 1));
        // At speed 4 on a screen 1080 pixels high, 27 pixels move the index by 0.1.
        SetScrollIndex(scrollIndex_ + input * scrollSpeed / height);
        // Needed although SetScrollIndex clears it too, because that returns early for a value it
        // ignores.
        bouncing_ = false;
        return;
    }
    const auto target = static_cast<float>(currentIndex_);
    if (scrollIndex_ == target) return;
    // Start and duration are fixed once per ease; clearing bouncing_ makes the next frame measure
    // them afresh. A distance of 0.4 at speed 8 takes 0.05 seconds.
    if (!bouncing_) {
        bouncing_ = true;
        bounceFrom_ = scrollIndex_;
        bounceTime_ = 0;
        bounceDuration_ = std::abs(target - scrollIndex_) / std::max(bounceSpeed, 1e-3f);
    }
    bounceTime_ += App().GetTime().UnscaledDeltaTime();
    const float t = bounceDuration_ > 0 ? std::min(bounceTime_ / bounceDuration_, 1.0f) : 1.0f;
    // The end is set to the target itself, not computed, so the equality test above stops the ease
    // on the next frame.
    scrollIndex_ = t >= 1 ? target : bounceFrom_ + (target - bounceFrom_) * bounceCurve.Evaluate(t);
    if (t >= 1) bouncing_ = false;
}

void UIScrollGetter::OnDisable() {
    Selectable::OnDisable();
    // Fingers are forgotten here, since one lifted while the picker gets no updates would
    // otherwise still count as held.
    fingers_.clear();
    movement_ = Engine::Vector2(0);
    wheel_ = 0;
}

}  // namespace TOVAMI::GameUI::Central
