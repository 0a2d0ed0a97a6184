#pragma once
// Every change of scene goes through TransitionManager::DoScene: a change of panel inside the
// central scene only switches panels; any other change covers the screen with an overlay (the
// loading screen, the pre-game card of a level, or a black or white fade) while the next scene
// loads behind it with its activation held.
//
// The manager and its overlays live on a kept object (BuildTransitionManager), so a sequence
// started in one scene finishes in the next. While an overlay shows it takes every touch and the
// screen beneath is covered (SceneManager::CoverScreen: its ScreenRoots are suspended).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/SceneName.h"
#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Task.h"

namespace TOVAMI::Engine {
class AsyncOperation;
class SceneLoadOperation;
class Texture;
namespace UI {
class CanvasGroup;
class FrameAnimation;
class HudAnimator;
class Image;
}  // namespace UI
}  // namespace TOVAMI::Engine

namespace TOVAMI::GameUI {

class TransitionGameplay;
class TransitionTips;

enum class TransitionType : std::int32_t { Loading = 0, Gameplay = 1, ColorBlack = 2, ColorWhite = 3 };

class TransitionManager : public Utils::Singleton::SceneSingleton<TransitionManager> {
public:
    // The overlays, made by the builder.
    struct Parts {
        Engine::UI::CanvasGroup& loadingGroup;
        Engine::UI::HudAnimator& loadingAnim;  // clips "LoadingIn" and "LoadingOut"
        Engine::UI::Image& loadingBackGround;
        std::vector<std::shared_ptr<const Engine::Texture>> loadingBackGroundTex;
        std::vector<Engine::UI::FrameAnimation*> loadingPixelChars;  // one shows per loading
        TransitionTips& loadingTips;
        Engine::UI::CanvasGroup& gameplayGroup;
        TransitionGameplay& gameplayCtrl;
        Engine::UI::CanvasGroup& colorGroup;
        Engine::UI::Image& colorImage;
    };
    // Call before the manager's node becomes active.
    void Init(Parts parts) { parts_.emplace(std::move(parts)); }
    const Parts& GetParts() const { return *parts_; }

    // Authored timing, seconds: the loading screen's in-animation, the least time from the start
    // of the load to the activation, and the out-animation.
    float loadingTimeIn = 0.4f;
    float loadingDuration = 1.5f;
    float loadingTimeOut = 0.45f;

    // The one entry point for a change of scene; the sequence it starts runs on by itself.
    // Without a manager (a scene started directly) the scene is loaded at once, without overlay.
    static void DoScene(const TOVAMI::Global::SceneName& sceneName, TransitionType type);
    // The scene most recently asked for; the splash scene until the first request.
    static const TOVAMI::Global::SceneName& CurrentSceneName() { return SceneNameSlot(); }
    // Forgets the scene asked for and the loads waited for (tests: a fresh run).
    static void ResetSceneName();

    // The next scene load waits for `operation` (a resource load the scene needs: a level's
    // music, chart or illustration) before it may activate, so nothing loads on the main thread
    // once the scene is built.
    static void LoadBehind(std::shared_ptr<Engine::AsyncOperation> operation);
    // What scene `sceneName` loads as it is built, started on the workers when its load starts,
    // so that building it finds everything ready and holds up no frame.
    using Preload = std::function<std::vector<std::shared_ptr<Engine::AsyncOperation>>()>;
    static void SetPreload(std::string sceneName, Preload preload);

    // A uniform pick in [0, count) from the transitions' random sequence (backgrounds,
    // characters, tips, points); count ≥ 1. The sequence restarts from `seed`.
    static int RandomIndex(int count);
    static void SeedRandom(std::uint32_t seed);

protected:
    void OnAwake() override;
    void OnDestroy() override;

private:
    Engine::Task<> Loading();
    Engine::Task<> Gameplay();
    Engine::Task<> Color(Engine::Color color);
    // Loads the scene asked for with its activation held, waits `duration` seconds, lets it in
    // and completes when it is active. `transition` names the sequence in the log.
    Engine::Task<> GotoScene(float duration, const char* transition);
    // Starts the held load of the scene asked for, waiting for the loads given to LoadBehind;
    // null (logged) when the scene is not registered.
    std::shared_ptr<Engine::SceneLoadOperation> StartLoad(const char* transition);
    // Runs a sequence (which covers the screen first thing); when it ends the screen is
    // uncovered, and one that fails is logged and its overlay hidden.
    void Start(Engine::Task<> sequence, Engine::UI::CanvasGroup& group);
    Engine::Task<> Guard(Engine::Task<> sequence, Engine::UI::CanvasGroup* group);

    static TOVAMI::Global::SceneName& SceneNameSlot();

    std::optional<Parts> parts_;
    int sceneLoadedHandler_ = 0;
};

}  // namespace TOVAMI::GameUI
