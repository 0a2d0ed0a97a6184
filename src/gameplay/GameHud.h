#pragma once
// The game scene's HUD and pause panel: title and difficulty badge, progress bar, score, combo and
// accuracy, the "ready" and completion animations, the pause button, the countdown and the panel
// over the blurred capture of the frame.

#include "engine/Node.h"
#include "engine/Scene.h"
#include "gameplay/HudClips.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ScoreManager.h"
#include "gameplay/StateManager.h"

namespace TOVAMI::Gameplay {

// What the HUD builder made, by the manager that drives it.
struct GameHudParts {
    Managers::LevelManager::HudParts Level;
    Managers::ScoreManager::HudParts Score;
    Managers::StateManager::HudParts State;
};

// Builds the HUD under `hud` (the canvas's safe area) and the pause panel under `canvas`.
GameHudParts BuildGameHud(Engine::Scene& scene, Engine::Node& canvas, Engine::Node& hud);

}  // namespace TOVAMI::Gameplay
