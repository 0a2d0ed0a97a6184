#pragma once
// Every change of scene goes through TransitionManager::DoScene: a change of panel inside the
// central scene only switches panels; any other change covers the screen with an overlay (the
// loading screen, the pre-game card of a level, or a black or white fade) while the next scene
// loads behind it with its activation held.

#include <cstdint>

#include "common/SceneName.h"
#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Task.h"

namespace TOVAMI::GameUI {

enum class TransitionType : std::int32_t { Loading = 0, Gameplay = 1, ColorBlack = 2, ColorWhite = 3 };

class TransitionManager : public Utils::Singleton::SceneSingleton<TransitionManager> {
public:
    // The one entry point for a change of scene; the sequence it starts runs on by itself.
    // Without a manager (a scene started directly) the scene is loaded at once, without overlay.
    static void DoScene(const Global::SceneName& sceneName, TransitionType type);
    // The scene most recently asked for; the splash scene until the first request.
    static const Global::SceneName& CurrentSceneName() { return SceneNameSlot(); }
    // Forgets the scene asked for (tests: a fresh run).
    static void ResetSceneName();

protected:
    void OnAwake() override;

private:
    Engine::Task<> Loading();
    Engine::Task<> Gameplay();
    Engine::Task<> Color(Engine::Color color);
    // Loads the scene asked for with its activation held, waits `duration` seconds, lets it in
    // and completes when it is active.
    Engine::Task<> GotoScene(float duration);

    static Global::SceneName& SceneNameSlot();
};

}  // namespace TOVAMI::GameUI
