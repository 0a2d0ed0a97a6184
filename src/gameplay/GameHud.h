#pragma once
// The game scene's HUD and pause panel: title and difficulty badge, progress bar, score, combo and
// accuracy, the "ready" and completion animations, the pause button, the countdown and the panel
// over the blurred capture of the frame.

#include "engine/Node.h"
#include "engine/Scene.h"

namespace TOVAMI::Gameplay::Managers {
class LevelManager;
class ScoreManager;
class StateManager;
}  // namespace TOVAMI::Gameplay::Managers

namespace TOVAMI::Gameplay {

// Builds the HUD under `hud` (the canvas's safe area) and the pause panel under `canvas`, and wires
// them into the managers.
void BuildGameHud(Engine::Scene& scene, Engine::Node& canvas, Engine::Node& hud, Managers::LevelManager& level,
                  Managers::StateManager& state, Managers::ScoreManager& score);

}  // namespace TOVAMI::Gameplay
