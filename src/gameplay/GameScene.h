#pragma once
// The game scene "Scenes/GameScene": the 3D level with its camera, the HUD, the pause panel and
// every manager of a play, with the placeholder note, track and effect templates.

#include "engine/Scene.h"

namespace TOVAMI::Gameplay {

inline constexpr const char* GameSceneName = "Scenes/GameScene";

// Builds the scene's nodes and managers (the managers do the rest when they start).
void BuildGameScene(Engine::Scene& scene);
// Registers "Scenes/GameScene" with BuildGameScene.
void RegisterGameScene(Engine::SceneManager& scenes);

}  // namespace TOVAMI::Gameplay
