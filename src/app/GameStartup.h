#pragma once
// What every run of the game sets up before its first scene: the services every scene expects,
// the transition overlays with their manager, and the game's scenes.

#include <functional>
#include <string>

#include "profile/LevelHarder.h"

namespace TOVAMI::Engine {
class Application;
}

namespace TOVAMI::App {

// Call once, with `app` current, after the game theme is installed.
void InstallGame(Engine::Application& app);

// InstallGame, then the central scene's Home panel through the loading screen: the game's front
// door (the start-up screens come in front of it later).
void StartAtHome(Engine::Application& app);

// StartAtHome, then, a second after Home shows, asks for the catalogue level `identifier` at
// `harder` the way the level panel does: its chart and music load behind the pre-game card. What
// follows the play is the game's own; `backHome` runs when the central scene shows again after
// it. Returns 0, or 2 after a message on standard error (unknown level, difficulty not offered).
int PlayFromHome(Engine::Application& app, const std::string& identifier, Data::LevelHarder harder,
                 std::function<void()> backHome);

}  // namespace TOVAMI::App
