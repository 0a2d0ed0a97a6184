/*
 * Turns a frame's raw pointer and key events into state that stays fixed until the next
 * ApplyFrame. Fingers persist between frames in fingers_, while touches_ and primary_ are rebuilt
 * from them together, which lets the pointer queries index one with the other. ApplyFrame first
 * retires and promotes fingers, then applies events, then derives phases; each step relies on the
 * one before.
 */
#include "engine/Input.h"

#include <algorithm>
#include <climits>

namespace TOVAMI::Engine {

namespace {
constexpr std::string_view KeyNames[] = {
    "None",
    "Escape", "Return", "Space", "Backspace", "Tab", "Delete",
    "LeftArrow", "RightArrow", "UpArrow", "DownArrow", "Home", "End", "PageUp", "PageDown",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
};
// Checks the count alone; the order must follow KeyCode too, since the enum value is the index.
static_assert(std::size(KeyNames) == static_cast<std::size_t>(KeyCode::Count), "a name for every key");
}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    const auto i = static_cast<std::size_t>(key);
    return i < std::size(KeyNames) ? KeyNames[i] : std::string_view();
}

std::optional<KeyCode> ParseKeyCode(std::string_view name) {
    // Starts at 1, so "None" gives nullopt just as an unknown name does.
    for (std::size_t i = 1; i < std::size(KeyNames); ++i)
        if (KeyNames[i] == name) return static_cast<KeyCode>(i);
    return std::nullopt;
}

Input::Input() {
    fingers_.reserve(32);
    touches_.reserve(32);
    text_.reserve(64);
}

// The pointer goes stale when fingers_ grows or is erased from, so ApplyFrame looks the finger up
// again for each event.
Input::Finger* Input::FindFinger(int id) {
    for (Finger& f : fingers_)
        if (f.Id == id) return &f;
    return nullptr;
}

bool Input::PointerDown() const { return primary_ >= 0 && touches_[static_cast<std::size_t>(primary_)].Phase == TouchPhase::Began; }

bool Input::PointerHeld() const {
    if (primary_ < 0) return false;
    const TouchPhase phase = touches_[static_cast<std::size_t>(primary_)].Phase;
    return phase != TouchPhase::Ended && phase != TouchPhase::Canceled;
}

bool Input::PointerUp() const { return primary_ >= 0 && !PointerHeld(); }

void Input::ApplyFrame(const InputEvents& events, double realtime) {
    // Fingers whose final phase went out last frame go before the new events are read, so a new
    // press with the same id starts a fresh record.
    std::erase_if(fingers_, [](const Finger& f) { return f.Reported_; });
    for (Finger& f : fingers_) {
        f.Began = f.Moved = false;
        // A tap that goes down and up within frame 1 is Began there with EndNextFrame set; frame 2
        // turns that into Ending and reports Ended; frame 3 erases the finger.
        if (f.EndNextFrame) f.Ending = true;
        if (f.CancelNextFrame) f.Canceling = true;
        f.EndNextFrame = f.CancelNextFrame = false;
    }
    for (const PointerEvent& e : events.Pointers) {
        Finger* f = FindFinger(e.FingerId);
        // Once a finger is on its way out, its further events are dropped, so its final phase and
        // position stay as they are.
        const bool finishing = f && (f->Ending || f->Canceling || f->EndNextFrame || f->CancelNextFrame);
        switch (e.Action) {
            case PointerAction::Down:
                if (!f) {
                    Finger added;
                    added.Id = e.FingerId;
                    added.Position = added.Reported = e.Position;
                    added.LastChange = realtime;
                    added.Began = true;
                    fingers_.push_back(added);
                } else if (!finishing) {
                    f->Position = e.Position;  // a repeated down is a move
                    f->Moved = true;
                }
                break;
            case PointerAction::Move:
                if (f && !finishing) {
                    f->Position = e.Position;
                    f->Moved = true;
                }
                break;
            case PointerAction::Up:
            case PointerAction::Cancel:
                if (!f || finishing) break;
                f->Position = e.Position;
                if (e.Action == PointerAction::Up) {
                    (f->Began ? f->EndNextFrame : f->Ending) = true;
                } else {
                    (f->Began ? f->CancelNextFrame : f->Canceling) = true;
                }
                break;
        }
    }

    touches_.clear();
    primary_ = -1;
    int primaryId = INT_MAX;
    for (Finger& f : fingers_) {
        Touch touch;
        touch.FingerId = f.Id;
        touch.Position = f.Position;
        if (f.Began) {
            touch.Phase = TouchPhase::Began;
            f.LastChange = realtime;
        } else {
            // Ended and Canceled win over Moved, yet still carry the last delta. Moved compares
            // positions, so a finger that went away and back within the frame is Stationary.
            if (f.Ending) touch.Phase = TouchPhase::Ended;
            else if (f.Canceling) touch.Phase = TouchPhase::Canceled;
            else if (f.Position != f.Reported) touch.Phase = TouchPhase::Moved;
            else touch.Phase = TouchPhase::Stationary;
            touch.DeltaPosition = f.Position - f.Reported;
            touch.DeltaTime = static_cast<float>(realtime - f.LastChange);
            // Stationary frames leave LastChange alone: after a change at 2.0, a still finger at
            // 2.5 gets DeltaTime 0.5, and a move at 3.0 gets 1.0.
            if (touch.Phase != TouchPhase::Stationary) f.LastChange = realtime;
        }
        f.Reported = f.Position;
        if (touch.Phase == TouchPhase::Ended || touch.Phase == TouchPhase::Canceled) f.Reported_ = true;
        if (f.Id < primaryId) {
            primaryId = f.Id;
            primary_ = static_cast<int>(touches_.size());
        }
        touches_.push_back(touch);
    }
    if (primary_ >= 0) pointerPosition_ = touches_[static_cast<std::size_t>(primary_)].Position;

    down_.fill(false);
    up_.fill(false);
    for (const KeyEvent& e : events.Keys) {
        const std::size_t i = Index(e.Key);
        if (i >= held_.size() || e.Key == KeyCode::None) continue;
        if (e.Down) {
            // Repeated downs of a held key do not count as new presses. A press and release in one
            // frame sets both down_ and up_ and leaves held_ false.
            if (!held_[i]) down_[i] = true;
            held_[i] = true;
        } else {
            if (held_[i]) up_[i] = true;
            held_[i] = false;
        }
    }
    text_ = events.Text;
    // Leaving is handled before the new position, so a frame that has both ends with the mouse
    // over the window.
    if (events.HoverLeft) hover_.reset();
    if (events.Hover) hover_ = events.Hover;
    wheel_ = events.Wheel;
}

}  // namespace TOVAMI::Engine
