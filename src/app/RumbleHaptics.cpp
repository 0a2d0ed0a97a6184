/*
 * Routes haptic calls to SDL gamepad rumble and swaps the global haptics output for the lifetime
 * of a shared owner.
 */
#include "app/RumbleHaptics.h"

namespace TOVAMI::App {

void RumbleHaptics::PlayContinuous(float intensity, float /*sharpness*/, float duration) {
    rumble_.Rumble(intensity, duration);
}

std::shared_ptr<RumbleHaptics> InstallRumbleHaptics() {
    using Gameplay::Managers::HapticManager;
    Gameplay::IHaptics* previous = HapticManager::Haptics();
    auto* haptics = new RumbleHaptics();
    HapticManager::SetHaptics(haptics);
    return std::shared_ptr<RumbleHaptics>(haptics, [previous](RumbleHaptics* installed) {
        // Another output installed in the meantime stays in place.
        if (HapticManager::Haptics() == installed) HapticManager::SetHaptics(previous);
        delete installed;
    });
}

}  // namespace TOVAMI::App
