/*
 * Filters the application's current touches by phase, so a finger already held down raises no
 * further event.
 */
#include "common/FingerDetector.h"

#include "engine/Application.h"

namespace TOVAMI::Utils::Tools {

void FingerDetector::Update() {
    for (const Engine::Touch& touch : App().GetInput().Touches()) {
        if (touch.Phase == Engine::TouchPhase::Began) OnFingerDown.Invoke(touch);
    }
}

}  // namespace TOVAMI::Utils::Tools
