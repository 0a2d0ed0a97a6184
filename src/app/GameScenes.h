#pragma once
// Every scene of the game, registered under its SceneDatabase name. A new screen is one line in
// GameScenes.cpp: its name and its builder.

#include "engine/Scene.h"

namespace TOVAMI::App {

// Registers every scene the game has with `scenes` (again: the same builders).
void RegisterGameScenes(Engine::SceneManager& scenes);

}  // namespace TOVAMI::App
