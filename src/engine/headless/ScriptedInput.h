#pragma once
// Input for headless runs: pointer and key events scheduled at times (seconds of real time since
// start-up), delivered to the frame whose time reaches them. Build a script in code, or read one
// from JSON:
//
//   {"events": [
//     {"time": 1.0, "finger": 0, "action": "down", "x": 960, "y": 540},
//     {"time": 1.1, "finger": 0, "action": "move", "x": 980, "y": 540},
//     {"time": 1.2, "finger": 0, "action": "up",   "x": 980, "y": 540},
//     {"time": 2.0, "action": "tap", "x": 100, "y": 100, "hold": 0.05},
//     {"time": 3.0, "action": "key", "key": "Escape", "down": true},
//     {"time": 4.0, "action": "wheel", "dy": -1}
//   ]}
//
// Positions are pixels from the bottom-left corner. "finger" defaults to 0, "hold" to 0.05 s,
// "down" to true, "dx" and "dy" (wheel notches) to 0; actions: down, move, up, cancel, tap, key,
// wheel. A bare array of events also reads.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Input.h"

namespace TOVAMI::Engine::Headless {

class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptedInput final : public IInputSource {
public:
    // The largest finger id a script may name.
    static constexpr int MaxFingerId = 1023;

    void Down(double time, int finger, Vector2 position) { Pointer(time, finger, PointerAction::Down, position); }
    void Move(double time, int finger, Vector2 position) { Pointer(time, finger, PointerAction::Move, position); }
    void Up(double time, int finger, Vector2 position) { Pointer(time, finger, PointerAction::Up, position); }
    void Cancel(double time, int finger, Vector2 position) { Pointer(time, finger, PointerAction::Cancel, position); }
    // Down at `time`, up `hold` seconds later at the same place.
    void Tap(double time, int finger, Vector2 position, double hold = 0.05);
    // Down at `from`, moves in `steps` equal steps to `to` over `duration`, then up.
    void Swipe(double time, int finger, Vector2 from, Vector2 to, double duration, int steps = 8);
    void Key(double time, KeyCode key, bool down);
    // A turn of the mouse wheel by `notches` (y away from the user).
    void Wheel(double time, Vector2 notches);
    void Pointer(double time, int finger, PointerAction action, Vector2 position);

    // Adds the events of a JSON script. Throws InputScriptError naming the bad event.
    void LoadJson(const std::string& text);
    void LoadFile(const std::filesystem::path& file);

    // Events not yet delivered.
    std::size_t Pending() const { return events_.size() - next_; }

    void Poll(double realtime, InputEvents& into) override;

private:
    enum class Kind : std::uint8_t { Pointer, Key, Wheel };
    struct Scheduled {
        double Time;
        Kind What;
        PointerEvent Pointer;
        KeyEvent Key;
        Vector2 Wheel{0};
    };
    void Add(const Scheduled& event);

    std::vector<Scheduled> events_;  // in time order; equal times keep the order they were added
    std::size_t next_ = 0;
};

}  // namespace TOVAMI::Engine::Headless
