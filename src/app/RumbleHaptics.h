#pragma once
// The desktop's vibration output: note vibrations become gamepad rumble. Installed for the
// lifetime of a window's run; headless runs and tests keep no output.

#include <memory>

#include "engine/sdl/SdlRumble.h"
#include "gameplay/HitFeedback.h"

namespace TOVAMI::App {

class RumbleHaptics final : public Gameplay::IHaptics {
public:
    // False while no controller that can rumble is plugged in.
    bool IsSupported() const override { return rumble_.HasRumble(); }
    // Intensity drives both motors; a gamepad has no sharpness, so it is left out.
    void PlayContinuous(float intensity, float sharpness, float duration) override;

private:
    mutable Engine::Sdl::SdlRumble rumble_;  // checking for controllers opens newly plugged ones
};

// Makes gamepad rumble the vibration output until the returned owner is dropped (which puts the
// previous output back). Keep it alive across the window's run.
std::shared_ptr<RumbleHaptics> InstallRumbleHaptics();

}  // namespace TOVAMI::App
