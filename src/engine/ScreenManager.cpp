/*
 * Runs scene switches one at a time in a single task. Switch checks the name, queues the request
 * and starts RunQueue if it isn't running; RunQueue gives each request a ScreenSwitch, awaits its
 * transition and then completes whatever the transition left undone. The scene change itself
 * happens in the SceneManager, so the tasks here only allow it and wait for it. The built-in fade
 * is one such transition and draws on the overlay made in Awake, which therefore has to run first.
 */
#include "engine/ScreenManager.h"

#include <exception>
#include <utility>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"

namespace TOVAMI::Engine {

// ---- ScreenSwitch --------------------------------------------------------------------------

ScreenSwitch::ScreenSwitch(SceneManager& scenes, std::string to)
    : scenes_(&scenes), from_(scenes.ActiveScene().Name()), to_(std::move(to)) {}

// Keeps the scene manager's cover count balanced even if the running task is destroyed halfway
// through a switch.
ScreenSwitch::~ScreenSwitch() { Uncover(); }

SceneLoadOperation& ScreenSwitch::Load() {
    if (!load_) {
        load_ = scenes_->LoadSceneAsync(to_);
        if (!load_) throw std::logic_error("scene '" + to_ + "' is not registered");
        // Operations start with activation allowed, so it is withdrawn in the same call, before
        // ApplyPending can see the load.
        load_->SetAllowSceneActivation(false);
    }
    return *load_;
}

void ScreenSwitch::AllowActivation() { Load().SetAllowSceneActivation(true); }

Task<> ScreenSwitch::WaitActivated() {
    // The condition reads this object on each check, so the switch must outlive the task. Without
    // AllowActivation the wait doesn't end.
    co_await WaitUntil([this] { return Activated(); });
}

void ScreenSwitch::Cover() {
    if (covered_) return;
    // The flag limits a switch to one cover in the shared count, however often a transition calls
    // Cover.
    covered_ = true;
    scenes_->CoverScreen();
}

void ScreenSwitch::Uncover() {
    if (!covered_) return;
    covered_ = false;
    scenes_->UncoverScreen();
}

// ---- ScreenManager -------------------------------------------------------------------------

ScreenManager* ScreenManager::Current() {
    Application* app = Application::TryCurrent();
    return app ? app->GetScenes().KeptScene().FindComponent<ScreenManager>() : nullptr;
}

ScreenManager& ScreenManager::Ensure(Application& app) {
    if (ScreenManager* manager = app.GetScenes().KeptScene().FindComponent<ScreenManager>()) return *manager;
    Node& node = app.GetScenes().KeptScene().CreateNode("ScreenManager");
    return node.AddComponent<ScreenManager>();
}

void ScreenManager::Awake() {
    // In the active scene the manager would be destroyed by the very switch it is running.
    if (&GetNode().GetScene() != &App().GetScenes().KeptScene()) KeepAcrossLoads(GetNode());
    // The overlay: a canvas above all others with one full-screen image. The image is a raycast
    // target, so while the overlay shows every touch lands on it and nothing beneath is pressed.
    Node& canvasNode = GetNode().CreateChild("ScreenOverlay");
    canvasNode.AddComponent<UI::RectTransform>();
    canvasNode.AddComponent<UI::Canvas>().SetSortingOrder(OverlaySortingOrder);
    UI::RectTransform& fade = UI::CreateUiNode(canvasNode, "Fade");
    fade.Stretch();
    overlay_ = &fade.GetNode().AddComponent<UI::CanvasGroup>();
    overlayImage_ = &fade.GetNode().AddComponent<UI::Image>();
    overlay_->SetAlpha(0);
    fade.GetNode().SetActive(false);
}

void ScreenManager::Switch(std::string scene) { Switch(std::move(scene), ScreenTransition()); }

void ScreenManager::Switch(std::string scene, const FadeSettings& fade) { Switch(std::move(scene), Fade(fade)); }

void ScreenManager::Switch(std::string scene, ScreenTransition transition) {
    // Checked before queueing, since ScreenSwitch::Load throws for an unknown name.
    if (!App().GetScenes().IsRegistered(scene)) {
        Log::Error("Scene '" + scene + "' couldn't be loaded because it has not been registered");
        return;
    }
    queue_.push_back({std::move(scene), std::move(transition)});
    // A running RunQueue picks up the new request in its own loop; a second task would replace the
    // first in runner_.
    if (!IsSwitching()) runner_ = Run(RunQueue(this));
}

ScreenTransition ScreenManager::Fade(const FadeSettings& fade) {
    return [this, fade](ScreenSwitch& screenSwitch) { return FadeRoutine(this, fade, screenSwitch); };
}

Task<> ScreenManager::RunQueue(ScreenManager* self) {
    SceneManager& scenes = self->App().GetScenes();
    while (!self->queue_.empty()) {
        // Moved into a local because the transition may be a lambda coroutine, whose captures live
        // in the function object and must last until its task ends.
        Request request = std::move(self->queue_.front());
        self->queue_.pop_front();
        // Created only when its turn comes, so From() names the scene the previous switch landed
        // on.
        ScreenSwitch screenSwitch(scenes, std::move(request.Scene));
        self->running_ = &screenSwitch;
        if (request.Transition) {
            try {
                co_await request.Transition(screenSwitch);
            } catch (const TaskCanceledError&) {
                // cancelled with its owner: the switch still lands below
            } catch (const std::exception& e) {
                Log::Error("Screen transition to '" + screenSwitch.To() + "' failed: " + e.what());
            }
        }
        // Whatever the transition did, the switch lands and the screen is not left covered.
        screenSwitch.AllowActivation();
        // After a complete fade these steps change nothing: the load is done and the cover is
        // gone. After a failed or empty transition they do the whole switch.
        co_await screenSwitch.WaitActivated();
        screenSwitch.Uncover();
        self->running_ = nullptr;
    }
}

Task<> ScreenManager::FadeOverlay(float alpha, float seconds, EaseFunction curve) {
    UI::CanvasGroup* group = overlay_;
    // A fade that was cut short may have left a tween on this group, and two tweens would both
    // write the alpha.
    App().GetTweens().Kill(*group);
    if (seconds <= 0) {
        group->SetAlpha(alpha);
        co_return;
    }
    Tween tween = App().GetTweens()
                      .To(*group, &UI::CanvasGroup::Alpha, &UI::CanvasGroup::SetAlpha, alpha, seconds)
                      .SetEase(curve)
                      .SetUnscaled();
    co_await WaitUntil([tween] { return !tween.IsActive(); });
}

Task<> ScreenManager::FadeRoutine(ScreenManager* self, FadeSettings fade, ScreenSwitch& screenSwitch) {
    Node& overlay = self->overlay_->GetNode();
    self->overlayImage_->SetColor(fade.FadeColor);
    overlay.SetActive(true);
    screenSwitch.Cover();
    screenSwitch.Load();  // behind the fade
    co_await self->FadeOverlay(1, fade.OutSeconds, fade.Curve);
    // Allowed only at full alpha, so the change isn't seen. With a fade-out of 0.25 s and a load
    // of 1 s, the overlay stays opaque for the remaining 0.75 s.
    screenSwitch.AllowActivation();
    co_await screenSwitch.WaitActivated();
    co_await self->FadeOverlay(0, fade.InSeconds, fade.Curve);
    // Hidden before Uncover, so OnResume runs with the overlay already out of the way.
    overlay.SetActive(false);
    screenSwitch.Uncover();
}

}  // namespace TOVAMI::Engine
