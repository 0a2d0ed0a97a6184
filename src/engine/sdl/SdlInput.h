#pragma once
// Desktop input: SDL mouse, touch-screen and keyboard events become the engine's pointer and key
// events. The mouse is finger 0 while its left button is held; touch-screen fingers take the
// lowest free finger id of 0 … 19. Positions are drawable pixels with the origin at the
// bottom-left, the same space the renderer draws in (HiDPI windows included).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"

union SDL_Event;

namespace TOVAMI::Engine::Sdl {

// Finger ids 0 … Count − 1 for pointers identified by an SDL (device, finger) pair. A released id
// is handed out again only two polls later: the engine reports a lifted finger as Ended in the
// next frame at the latest, and a new finger with the same id before that would be lost.
class FingerIds {
public:
    static constexpr int Count = 20;
    struct Key {
        std::int64_t Device = 0;
        std::int64_t Finger = 0;
        bool operator==(const Key&) const = default;
    };

    // The id of a new finger; none when all ids are taken (the finger is then ignored).
    std::optional<int> Acquire(const Key& key, long long poll);
    // The id the finger holds, if any.
    std::optional<int> Find(const Key& key) const;
    // Frees the finger's id; returns it.
    std::optional<int> Release(const Key& key, long long poll);
    // Every finger down, in id order.
    std::vector<int> Held() const;
    // Frees every id; returns those that were held, in id order.
    std::vector<int> ReleaseAll(long long poll);

private:
    struct Slot {
        bool Held = false;
        Key Owner;
        long long FreeFrom = 0;  // poll from which the id may be handed out again
    };
    std::array<Slot, Count> slots_{};
};

// Maps window coordinates to drawable pixels (origin bottom-left).
struct PointerSpace {
    int WindowWidth = 1;
    int WindowHeight = 1;
    int DrawableWidth = 1;
    int DrawableHeight = 1;

    // A mouse position in window coordinates (origin top-left).
    Vector2 FromWindow(float x, float y) const;
    // A touch position normalised to the window (0 … 1, origin top-left).
    Vector2 FromNormalised(float x, float y) const;
};

// The engine's key for an SDL key code (KeyCode::None for keys the game has no code for).
KeyCode ToKeyCode(std::int32_t sdlKeycode);

class SdlInput final : public IInputSource {
public:
    // Takes one SDL event; returns whether it was an input event. `space` maps its positions.
    bool Handle(const SDL_Event& event, const PointerSpace& space);
    // Lifts every finger and releases every key (the window lost focus: their releases would go
    // elsewhere).
    void ReleaseAll();
    // The mouse left the window: nothing is under it any more.
    void MouseLeft() { hoverLeft_ = true; }

    void Poll(double realtime, InputEvents& into) override;

    // Pointer ids currently down (diagnostics and tests).
    std::vector<int> HeldFingers() const { return fingers_.Held(); }

private:
    static constexpr std::int64_t MouseDevice = -1000;  // no SDL touch device has this id

    FingerIds fingers_;
    std::vector<PointerEvent> pointers_;
    std::vector<KeyEvent> keys_;
    std::string text_;
    std::array<bool, static_cast<std::size_t>(KeyCode::Count)> keyDown_{};
    std::array<Vector2, FingerIds::Count> lastPosition_{};
    std::optional<Vector2> hover_;
    bool hoverLeft_ = false;
    Vector2 wheel_{0};
    long long poll_ = 0;
};

}  // namespace TOVAMI::Engine::Sdl
