#pragma once
// What every run of the game sets up before its first scene: the services every scene expects,
// the transition overlays with their manager, and the game's scenes.

namespace TOVAMI::Engine {
class Application;
}

namespace TOVAMI::App {

// Call once, with `app` current, after the game theme is installed.
void InstallGame(Engine::Application& app);

// InstallGame, then the central scene's Home panel through the loading screen: the game's front
// door (the start-up screens come in front of it later).
void StartAtHome(Engine::Application& app);

}  // namespace TOVAMI::App
