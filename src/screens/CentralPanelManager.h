#pragma once
// The central scene's full-screen panels (Home, Chapter, Level, Store), one open at a time. A
// change between them is a change of panel, not of scene: TransitionManager::DoScene hands it to
// CentralPanelManager::SetActivePanel, which opens the named panel and closes the others with
// their fades. The panels also record where the back buttons of other screens lead (JumpDict and
// the screens' SceneToGo).
//
// The panels live on an Engine::PanelStack: a switch replaces its top, and each panel's opening
// and closing animation is its OpenPanel / ClosePanel.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/SceneName.h"
#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/PanelStack.h"
#include "engine/Tween.h"

namespace TOVAMI::Engine {
class ParticleSystem;
namespace UI {
class Button;
class CanvasGroup;
class Graphic;
class HudAnimator;
}  // namespace UI
}  // namespace TOVAMI::Engine
namespace TOVAMI::Global::Components {
class LoopAudio;
}

namespace TOVAMI::GameUI::Central {

// The parts a panel is built with. Only the group is required.
struct CentralPanelParts {
    Engine::UI::Graphic* backGround = nullptr;       // faded in and out with the panel
    Engine::UI::HudAnimator* baseAnim = nullptr;     // clips "IN" and "OUT"
    std::vector<Engine::ParticleSystem*> baseParticles;
    TOVAMI::Global::Components::LoopAudio* baseAudio = nullptr;  // the panel's music loop
    Engine::Vector2 fadeWaitTime{0, 0};  // seconds before the fade-in (x) and the fade-out (y)
    Engine::Vector2 fadeDuration{0.3f, 0.2f};  // seconds of the fade-in (x) and the fade-out (y)
};

class CentralPanelBase : public Engine::Panel {
public:
    // The back target of each panel state.
    inline static std::map<std::string, TOVAMI::Global::SceneName, std::less<>> JumpDict;

    // The panel's scene name (the central scene with this panel's state).
    virtual TOVAMI::Global::SceneName GetSceneName() const = 0;

    // Gives the panel its parts; call before the manager's set-up.
    void SetParts(CentralPanelParts parts) { parts_ = std::move(parts); }
    const CentralPanelParts& Parts() const { return parts_; }

    // Opens and closes with the fades; nothing when already open / closed.
    void OpenPanel();
    void ClosePanel();
    bool isOpened() const { return isOpened_; }
    // Records `sceneName` as this panel's back target.
    void SetSceneToDo(const TOVAMI::Global::SceneName& sceneName);
    // The back target recorded for `state`, or Home when none.
    static TOVAMI::Global::SceneName GetSceneToGo(const std::string& state);
    Engine::UI::CanvasGroup& CurrentGroup() { return Group(); }

    // The manager's set-up of this panel.
    void InitPanel();

protected:
    virtual void BeforePanelOpen() {}
    virtual void BeforePanelClose() {}
    virtual void AfterPanelOpen() {}
    virtual void AfterPanelClose() {}
    virtual void OnPanelInit() = 0;
    virtual void OnPanelOpen() = 0;
    virtual void OnPanelClose() = 0;

    // The stack's animations are the panel's own.
    void AnimateOpen() override { OpenPanel(); }
    void AnimateClose() override { ClosePanel(); }

private:
    CentralPanelParts parts_;
    bool isOpened_ = false;
    Engine::Tween backFade_, groupFade_, musicRamp_;
};

class CentralPanelManager final : public Utils::Singleton::SceneSingleton<CentralPanelManager> {
public:
    // The panel to be open; Home until a switch.
    static const TOVAMI::Global::SceneName& LastSceneName() { return LastSceneSlot(); }
    // Seconds since the last accepted switch.
    static float SwitchingTimer() { return SwitchingTimerSlot(); }

    // Opens the panel named by `sceneName`'s state and closes the others; a request less than
    // 0.5 s after the last accepted one is dropped unless it comes from another scene. Without a
    // manager (the central scene is not running) the panel is only recorded.
    static void SetActivePanel(const TOVAMI::Global::SceneName& sceneName, bool fromOtherScene);
    // Forgets the last panel and the timer (tests: a fresh run).
    static void ResetStatics();

    // Where the back buttons of the other screens lead, as the panels record it when they open:
    // `settings` for the settings screen, `gameAndResult` for the game and result screens (null:
    // unchanged). The settings and result screens' managers take theirs through the two hooks,
    // which the program connects (GameScenes.cpp), so the panels need not know those screens.
    static void SetScreensSceneToDo(const TOVAMI::Global::SceneName* settings,
                                    const TOVAMI::Global::SceneName* gameAndResult);
    using SceneToDoHook = std::function<void(const TOVAMI::Global::SceneName&)>;
    inline static SceneToDoHook SettingsSceneToDo;
    inline static SceneToDoHook ResultSceneToDo;

    // The scene's panels and settings button; call before the manager starts.
    void Init(std::vector<CentralPanelBase*> panels, Engine::UI::Button* settingsButton);
    const std::vector<CentralPanelBase*>& centralPanels() const { return centralPanels_; }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void OpenState(const std::optional<std::string>& state);
    static TOVAMI::Global::SceneName& LastSceneSlot();
    static float& SwitchingTimerSlot();

    std::vector<CentralPanelBase*> centralPanels_;
    Engine::UI::Button* settingsButton_ = nullptr;
    Engine::PanelStack* stack_ = nullptr;
};

}  // namespace TOVAMI::GameUI::Central
