#pragma once
// Per-frame input: touches with phases, the primary pointer and a few keys. Backends report raw
// pointer and key events (IInputSource); the application turns them into this frame's state once,
// at the start of the frame.
//
// Screen positions are in pixels with the origin at the bottom-left corner, y up (backends convert
// from their window coordinates). The mouse is finger 0.

#include <array>
#include <optional>
#include <string_view>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace TOVAMI::Engine {

enum class TouchPhase : std::int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int FingerId = 0;
    TouchPhase Phase = TouchPhase::Began;
    Vector2 Position{0};       // pixels, origin bottom-left
    Vector2 DeltaPosition{0};  // since this finger's previous report (0 when it began)
    float DeltaTime = 0;       // seconds since this finger last changed (0 when it began)
};

enum class KeyCode : std::uint8_t {
    None,
    Escape, Return, Space, Backspace, Tab, Delete,
    LeftArrow, RightArrow, UpArrow, DownArrow, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Count,
};

// The key's name as written in scripts and settings ("Escape", "Space", "A", "Alpha1", "F11"),
// and back; none for an unknown name.
std::string_view KeyCodeName(KeyCode key);
std::optional<KeyCode> ParseKeyCode(std::string_view name);

enum class PointerAction : std::uint8_t { Down, Move, Up, Cancel };

struct PointerEvent {
    int FingerId = 0;
    PointerAction Action = PointerAction::Down;
    Vector2 Position{0};
};

struct KeyEvent {
    KeyCode Key = KeyCode::None;
    bool Down = true;
};

// Events a backend collected since the previous frame, in the order they happened.
struct InputEvents {
    std::vector<PointerEvent> Pointers;
    std::vector<KeyEvent> Keys;
    std::string Text;  // UTF-8 text typed
    std::optional<Vector2> Hover;  // where the mouse moved to, when it moved
    bool HoverLeft = false;        // the mouse left the window
    Vector2 Wheel{0};              // mouse-wheel notches: x to the right, y away from the user
    void Clear() {
        Pointers.clear();
        Keys.clear();
        Text.clear();
        Hover.reset();
        HoverLeft = false;
        Wheel = Vector2(0);
    }
};

class IInputSource {
public:
    virtual ~IInputSource() = default;
    // Appends the events since the previous call; `realtime` is the frame's real time in seconds.
    virtual void Poll(double realtime, InputEvents& into) = 0;
};

class Input {
public:
    Input();

    // This frame's touches, in the order their fingers first went down.
    std::span<const Touch> Touches() const { return touches_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }

    // The primary pointer: the touch with the lowest finger id this frame.
    bool HasPointer() const { return primary_ >= 0; }
    Vector2 PointerPosition() const { return pointerPosition_; }  // last known, also after release
    bool PointerDown() const;   // began this frame
    bool PointerHeld() const;   // present this frame and not ending
    bool PointerUp() const;     // ended or cancelled this frame

    bool GetKey(KeyCode key) const { return held_[Index(key)]; }
    bool GetKeyDown(KeyCode key) const { return down_[Index(key)]; }
    bool GetKeyUp(KeyCode key) const { return up_[Index(key)]; }
    const std::string& TextInput() const { return text_; }
    // Where the mouse is over the window (pixels, origin bottom-left), none without a mouse or
    // while it is outside; kept until it moves again.
    const std::optional<Vector2>& HoverPosition() const { return hover_; }
    // The mouse wheel's turn this frame, in notches (fractions from touchpads): x to the right,
    // y away from the user (scrolling up).
    const Vector2& WheelDelta() const { return wheel_; }

    // Builds this frame's state from the events since the previous frame (application).
    void ApplyFrame(const InputEvents& events, double realtime);

private:
    struct Finger {
        int Id = 0;
        Vector2 Position{0};
        Vector2 Reported{0};
        double LastChange = 0;
        bool Began = false;     // went down this frame
        bool Moved = false;     // reported a move this frame
        bool Ending = false;    // lifted: reported as Ended this frame
        bool Canceling = false;
        bool EndNextFrame = false;  // went down and up in one frame: Began now, Ended next
        bool CancelNextFrame = false;
        bool Reported_ = false;  // reported its final phase; removed next frame
    };
    static std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
    Finger* FindFinger(int id);

    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    int primary_ = -1;
    Vector2 pointerPosition_{0};
    std::array<bool, static_cast<std::size_t>(KeyCode::Count)> held_{}, down_{}, up_{};
    std::string text_;
    std::optional<Vector2> hover_;
    Vector2 wheel_{0};
};

// The output surface: size in pixels, density and the area not covered by notches or bars.
struct Screen {
    int Width = 1920;
    int Height = 1080;
    float Dpi = 96;
    Rect SafeArea{0, 0, 1920, 1080};  // pixels, origin bottom-left

    float Aspect() const { return Height > 0 ? static_cast<float>(Width) / static_cast<float>(Height) : 1.0f; }
};

}  // namespace TOVAMI::Engine
