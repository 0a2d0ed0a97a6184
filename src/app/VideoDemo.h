#pragma once
// The video demo: the splash clips one after another on a black screen, full size at their own
// aspect, the advisory in each language in turn, sound at full volume. When the scene ends it
// logs the player's main-thread work per frame (median, 99th percentile, longest), the longest
// frame, and the pictures it showed and dropped. Escape quits.

#include "app/Demos.h"

namespace TOVAMI::App {

void BuildVideoDemo(Engine::Scene& scene, const DemoSettings& settings);

}  // namespace TOVAMI::App
