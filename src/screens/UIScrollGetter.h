#pragma once
// The scroll picker of the chapter row and the level column: a float scroll index over 0 … length
// − 1 driven by a scroll input (pixels of finger movement this frame), and the integer current
// index it settles on. While a finger is down on it, or the input is at least one pixel, the index
// follows the input; otherwise it eases back to the current index along the bounce curve. A
// notch of the mouse wheel steps the current index by one (the index eases there), and so do the
// arrow keys of its axis unless a step handler takes them; Return or Space raises OnSubmitted. Touches that
// begin on the picker or its children are its own: a drag over a card scrolls rather than presses it.

#include <functional>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"

namespace TOVAMI::GameUI::Central {

class UIScrollGetter final : public Engine::UI::Selectable {
public:
    using ScrollInput = std::function<float()>;
    using IntegerChanged = std::function<void(int)>;

    // Authored.
    float scrollSpeed = 4;  // scroll index per screen height of input
    float bounceSpeed = 8;  // indices per second of the ease back
    // Leaves fast and settles softly, so that a step taken during an ease carries on smoothly.
    Engine::AnimationCurve bounceCurve{{{0, 0, 0, 1.6f}, {1, 1, 0, 0}}};

    // A new length (at least 1), input and listener (either may be empty); the index is kept
    // when it still fits, else put on the last position.
    void Init(int length, ScrollInput scrollGetter, IntegerChanged onIntegerChanged);
    int Length() const { return length_; }
    float ScrollIndex() const { return scrollIndex_; }
    int CurrentIndex() const { return currentIndex_; }

    // A value in [−0.5, length − 0.5] is stored and the current index becomes it rounded (halves
    // to even), clamped to the length; length or more puts both on length − 1; anything else is
    // ignored. The listener hears a change of the current index.
    void SetScrollIndex(float value);
    // Moves the current index by `steps` (clamped) and lets the scroll index ease there.
    void Step(int steps);
    // The remainder of the scroll index divided by 1 is at most 0.001.
    bool IsAtRest() const;
    static bool IsAtRest(float scrollIndex);

    // This frame's movement of the touches that began on the picker, screen pixels.
    const Engine::Vector2& FrameMovement() const { return movement_; }
    // A touch that began on the picker is down.
    bool IsHeld() const { return !fingers_.empty(); }

    // The arrow keys along `axis` step the picker (Left/Up −1, Right/Down +1).
    void SetAxis(Engine::UI::LayoutAxis axis) { axis_ = axis; }
    // Replaces what an arrow key does (by default Step).
    void SetStepHandler(std::function<void(int)> handler) { stepHandler_ = std::move(handler); }
    Engine::Event<>& OnSubmitted() { return onSubmitted_; }

    bool OnMove(Engine::UI::MoveDirection direction) override;
    void OnSubmit() override { onSubmitted_.Invoke(); }
    // It claims drags, so a button under the finger lets go once the finger moves.
    std::uint32_t HandledEvents() const override;

protected:
    void Update() override;
    void OnDisable() override;

private:
    void TrackTouches();
    void TakeWheel();
    void Notify(int before);
    void DoStep(int steps);

    int length_ = 1;
    float scrollIndex_ = 0;
    int currentIndex_ = 0;
    ScrollInput scrollGetter_;
    IntegerChanged onIntegerChanged_;
    std::function<void(int)> stepHandler_;
    Engine::Event<> onSubmitted_;
    Engine::UI::LayoutAxis axis_ = Engine::UI::LayoutAxis::Horizontal;

    std::vector<int> fingers_;
    Engine::Vector2 movement_{0};
    float wheel_ = 0;  // notches not yet stepped

    bool bouncing_ = false;
    float bounceFrom_ = 0;
    float bounceTime_ = 0;
    float bounceDuration_ = 0;
};

}  // namespace TOVAMI::GameUI::Central
