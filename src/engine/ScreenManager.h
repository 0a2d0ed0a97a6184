#pragma once
// Screens and switching between them.
//
// A screen is a scene whose root node carries a ScreenRoot. Whatever activates a scene (a direct
// load, an asynchronous load, a switch below) tells the screens: the old one is left, the new one
// entered, both at the end of a frame, between two frames. Overlays that cover the screen while
// the scene changes suspend it and resume it (SceneManager::CoverScreen).
//
// ScreenManager queues switches and runs them one after another, each under an optional
// transition: the transition covers the screen, the new scene loads behind it with its activation
// held, and the transition says when it may activate. The default transition is a colour fade on
// an overlay above every canvas, which blocks pointer input to what lies beneath while it shows.
//
//   ScreenManager& screens = ScreenManager::Ensure(app);
//   screens.Switch("Scenes/ResultScene", FadeSettings{});        // fade out, switch, fade in
//
//   Hooks of that switch from A to B, in order:
//     frame n       Switch asked: A.OnSuspend (covered, input blocked); B starts loading; fade-out
//     end of frame m  fade-out done and B ready: A.OnLeave("B"), A destroyed, B built,
//                     B.OnEnter("A") (B starts covered)
//     frame k       fade-in done: B.OnResume
//
// A transition of its own (a loading screen, a card) is a task that gets the ScreenSwitch:
//
//   Task<> Loading(ScreenSwitch& s) {
//       ShowMyOverlay();  s.Cover();
//       co_await WaitSeconds(0.5f);
//       SceneLoadOperation& load = s.Load();                 // held at 0.9
//       while (load.Progress() < 0.9f) co_await NextFrame();
//       s.AllowActivation();                                   // lands at the end of this frame
//       co_await s.WaitActivated();
//       HideMyOverlay();  s.Uncover();
//   }
//   screens.Switch("Scenes/CentralScene", [](ScreenSwitch& s) { return Loading(s); });
//
// Index: ScreenRoot · ScreenSwitch · FadeSettings · ScreenManager.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Tween.h"

namespace TOVAMI::Engine {

namespace UI {
class CanvasGroup;
class Image;
}  // namespace UI

// ---- ScreenRoot ----------------------------------------------------------------------------

// The screen interface: put one (a derived class) on a root node of a scene. The hooks are called
// by the scene manager; exceptions escaping them are logged.
class ScreenRoot : public Component {
public:
    // Between OnSuspend and OnResume: an overlay covers the screen and takes its input.
    bool IsSuspended() const { return suspended_; }

protected:
    // The scene was just activated, at the end of a frame: its builder has run (Awake, OnEnable),
    // Start comes in the next frame. `from`: the scene it replaced ("" for the first scene). A
    // scene activated under an overlay enters suspended (IsSuspended) and gets OnResume later.
    virtual void OnEnter(std::string_view /*from*/) {}
    // The scene is about to be replaced by `to`, at the end of a frame, before anything of it is
    // destroyed.
    virtual void OnLeave(std::string_view /*to*/) {}
    // An overlay started covering the screen.
    virtual void OnSuspend() {}
    // The last overlay that covered the screen is gone.
    virtual void OnResume() {}

private:
    friend class SceneManager;
    bool suspended_ = false;
};

// ---- ScreenSwitch --------------------------------------------------------------------------

// One switch while it runs, as its transition sees it. Main thread only.
class ScreenSwitch {
public:
    ScreenSwitch(SceneManager& scenes, std::string to);
    ~ScreenSwitch();  // removes a cover the transition left
    ScreenSwitch(const ScreenSwitch&) = delete;
    ScreenSwitch& operator=(const ScreenSwitch&) = delete;

    // The scene being left (the active one when the switch started) and the one asked for.
    const std::string& From() const { return from_; }
    const std::string& To() const { return to_; }

    // Starts loading To() in the background with its activation held: the load reports progress
    // up to 0.9 and waits there. Later calls return the same load.
    SceneLoadOperation& Load();
    bool LoadStarted() const { return load_ != nullptr; }
    // Lets the load activate (starting it first when needed): the new scene replaces the old one
    // at the end of the frame in which the load is ready, this frame when it already is.
    void AllowActivation();
    // Completes once the new scene is active (starts nothing by itself).
    Task<> WaitActivated();
    bool Activated() const { return load_ && load_->IsDone(); }

    // Covers the screen (SceneManager::CoverScreen) until Uncover, or the end of the switch.
    // Calls while covered, or uncovered, do nothing.
    void Cover();
    void Uncover();
    bool Covered() const { return covered_; }

private:
    SceneManager* scenes_;
    std::string from_;
    std::string to_;
    std::shared_ptr<SceneLoadOperation> load_;
    bool covered_ = false;
};

// What shows while a switch runs: a task that gets the switch and decides when the new scene
// may activate. When the task ends (or fails: that is logged) the switch is completed for it: a
// load it did not start or allow is started and allowed, and a cover it left is removed.
using ScreenTransition = std::function<Task<>(ScreenSwitch&)>;

// ---- FadeSettings --------------------------------------------------------------------------

// The default transition: the overlay fades to FadeColor, the scene changes, the overlay fades
// away. Seconds of real time (a paused game still fades).
struct FadeSettings {
    Color FadeColor{0, 0, 0, 1};
    float OutSeconds = 0.25f;  // covering; the switch lands when this is done and the scene is ready
    float InSeconds = 0.25f;   // uncovering, after the new scene is active
    EaseFunction Curve = Ease::OutSine;
};

// ---- ScreenManager -------------------------------------------------------------------------

// Lives in the kept scene (it outlives the screens it switches). One per application.
class ScreenManager final : public Component {
public:
    // The overlay's canvas order: above every canvas of the game.
    static constexpr int OverlaySortingOrder = 30000;

    // The manager of the current application, or null.
    static ScreenManager* Current();
    // The current one, or a new one on a node "ScreenManager" in the kept scene.
    static ScreenManager& Ensure(Application& app);

    // Queues a switch to the registered scene `scene` (an unregistered one is logged and
    // ignored). It starts when the switches asked before it are done; without a transition the
    // scene loads at once and replaces the current one at the end of the frame it is ready in.
    void Switch(std::string scene);
    void Switch(std::string scene, const FadeSettings& fade);
    void Switch(std::string scene, ScreenTransition transition);

    // The default fade as a transition (to combine with one's own steps).
    ScreenTransition Fade(const FadeSettings& fade);

    // A switch runs or waits.
    bool IsSwitching() const { return runner_.IsValid() && !runner_.IsDone(); }
    // The switch running now, or null.
    const ScreenSwitch* Running() const { return running_; }

    // The fade's overlay: a full-screen image in a group, hidden between fades.
    UI::CanvasGroup& Overlay() const { return *overlay_; }

protected:
    void Awake() override;

private:
    struct Request {
        std::string Scene;
        ScreenTransition Transition;
    };
    static Task<> RunQueue(ScreenManager* self);
    static Task<> FadeRoutine(ScreenManager* self, FadeSettings fade, ScreenSwitch& screenSwitch);
    // Tweens the overlay's alpha; completes when it got there.
    Task<> FadeOverlay(float alpha, float seconds, EaseFunction curve);

    std::deque<Request> queue_;
    Task<> runner_;
    const ScreenSwitch* running_ = nullptr;
    UI::CanvasGroup* overlay_ = nullptr;
    UI::Image* overlayImage_ = nullptr;
};

}  // namespace TOVAMI::Engine
