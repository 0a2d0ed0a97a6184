#pragma once
// Gamepad rumble through SDL's game controllers: every controller that can rumble is opened when
// it appears (the host's event pump notices hot-plugging) and dropped when it goes; a rumble plays
// on all of them at once. Main thread only.

#include <memory>

namespace TOVAMI::Engine::Sdl {

class SdlRumble {
public:
    // Starts SDL's game-controller support; without it (no such subsystem) nothing ever rumbles.
    SdlRumble();
    ~SdlRumble();
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;

    // True when at least one open controller can rumble (controllers plugged in since the last
    // call are opened first).
    bool HasRumble();
    // Both motors at `intensity` (0 … 1) for `seconds`, on every controller that can rumble. A
    // new rumble replaces one still running.
    void Rumble(float intensity, float seconds);
    // Open controllers that can rumble.
    int ControllerCount() const;

private:
    // Opens new controllers and closes detached ones; cheap when nothing changed.
    void Refresh();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace TOVAMI::Engine::Sdl
