/*
 * Owns the engine's subsystems and drives them frame by frame: input, update, late update, render,
 * end of frame. Components sit in a flat registry in creation order, and the phases walk it by
 * index while hooks may add or remove entries. Removal therefore leaves a null slot, and the slots
 * are closed up only at the end of the frame. Destroy marks objects at once but queues their
 * teardown for that same point, whereas DestroyImmediate tears down on the spot. Component hooks
 * run through Guard, so one that throws is logged and the rest of the frame goes on.
 */
#include "engine/Application.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Renderers.h"
#include "engine/Resources.h"
#include "engine/Video.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioEngine.h"

namespace TOVAMI::Engine {

namespace {
// One pointer per thread: on a thread where no application was made or has run a frame it is null,
// and Current() throws.
thread_local Application* currentApplication = nullptr;

enum : std::uint8_t { PlainKind = 0, CameraKind = 1, RendererKind = 2 };

// Registry kinds are cached on the component so the render phase needs no casts.
std::uint8_t KindOf(Component& component) {
    // dynamic_cast sees only the type built so far, so a component must be fully constructed
    // before it is registered. The cached kind is what lets Render use static_cast.
    if (dynamic_cast<Camera*>(&component)) return CameraKind;
    if (dynamic_cast<Renderer*>(&component)) return RendererKind;
    return PlainKind;
}
}  // namespace

Application::Application(EngineServices services) : services_(std::move(services)) {
    if (services_.Clock) {
        clock_ = services_.Clock;
    } else {
        ownedClock_ = std::make_unique<ManualClock>();
        clock_ = ownedClock_.get();
    }
    // Frame times count from here: a clock at 100.0 now and 100.5 at the first frame gives 0.5.
    startTime_ = clock_->NowSeconds();
    screen_ = services_.ScreenInfo;
    tasks_ = std::make_unique<TaskScheduler>(time_);
    tweens_ = std::make_unique<TweenManager>();
    resources_ = std::make_unique<ResourceManager>(*this, services_.ContentDirectory);
    if (services_.AudioOutput) {
        try {
            // If this throws, audio_ stays null, which is why later uses test it first.
            audio_ = std::make_unique<Audio::AudioEngine>(std::move(services_.AudioOutput), services_.AudioSettings);
        } catch (const std::exception& e) {
            Log::Warning(std::string("Audio output unavailable, running without sound: ") + e.what());
        }
    }
    // Unit tests step their own clock and expect the same frames every run.
    resources_->SetDeterministic(ownedClock_ != nullptr);
    // Clips are decoded at the rate the output really runs at; the requested rate serves only when
    // there is no output.
    const int sampleRate = audio_ ? audio_->GetConfiguration().SampleRate : services_.AudioSettings.SampleRate;
    resources_->RegisterWorkerLoader<Audio::AudioClip>(
        {std::begin(Audio::ResourceAudioExtensions), std::end(Audio::ResourceAudioExtensions)},
        [sampleRate](const std::filesystem::path& file, const std::string&, const LoadHint& hint) {
            // Playable once the chunk play starts in is there; the worker decodes the rest after.
            auto stream = std::make_shared<Audio::ClipStream>(file.string(), sampleRate, file.stem().string());
            // The hint becomes a sample position: 2.5 s at 48000 Hz starts at 120000.
            stream->DecodeFirst(std::llround(hint.StartSeconds * sampleRate));
            DecodedAsset decoded{stream->Clip(), nullptr};
            if (!stream->Clip()->IsComplete()) {
                // The lambda holds the stream by shared pointer, so it lives until the rest is
                // decoded. A clip already complete gets no second step.
                decoded.Rest = [stream](const JobContext& context) {
                    return stream->DecodeRest([&context] { return context.StopRequested(); });
                };
            }
            return decoded;
        },
        [](const std::shared_ptr<void>& decoded, const std::string&) { return std::static_pointer_cast<Audio::AudioClip>(decoded); });
    RegisterVideoClipLoader(*resources_, services_.VideoDecoder, sampleRate);
    // Remembered so that the destructor can make the earlier application current again.
    previous_ = currentApplication;
    currentApplication = this;
    TaskScheduler::SetCurrent(tasks_.get());
    scenes_ = std::make_unique<SceneManager>(*this);
    registry_.reserve(1024);
    drawOrder_.reserve(1024);
    events_.Pointers.reserve(64);
    events_.Keys.reserve(64);
}

Application::~Application() {
    // Quit hooks run while scenes, tasks and resources still exist, and only for components that
    // were awoken.
    for (std::size_t i = 0; i < registry_.size(); ++i) {
        Component* c = registry_[i];
        if (c && c->awoken_) Guard(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
    // From here on RunFrame returns at once.
    shuttingDown_ = true;
    // Must come before tasks_ is reset, because DestroyNodeNow and DestroyComponentNow report to
    // it.
    scenes_->DestroyAll();
    tasks_.reset();  // cancels what still waits
    tweens_.reset();
    scenes_.reset();
    resources_.reset();  // cached clips go before the mixer
    audio_.reset();
    currentApplication = previous_;
    TaskScheduler::SetCurrent(previous_ ? previous_->tasks_.get() : nullptr);
}

Application& Application::Current() {
    if (!currentApplication) throw std::logic_error("no application is running");
    return *currentApplication;
}

Application* Application::TryCurrent() { return currentApplication; }

// ---- hooks ---------------------------------------------------------------------------------

template <class F>
void Application::Guard(Component& component, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + hook + " of '" + component.GetNode().Name() + "': " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + hook + " of '" + component.GetNode().Name() + "'");
    }
}

void Application::CallAwake(Component& c) {
    if (c.awoken_) return;
    // Set before the hook, so a nested call cannot run Awake twice and an Awake that throws is not
    // tried again.
    c.awoken_ = true;
    Guard(c, "Awake", [&c] { c.Awake(); });
}

void Application::CallEnable(Component& c) {
    // Set before the hook, so OnDisable still follows an OnEnable that threw.
    c.enabledHookRan_ = true;
    Guard(c, "OnEnable", [&c] { c.OnEnable(); });
}

void Application::CallDisable(Component& c) {
    c.enabledHookRan_ = false;
    Guard(c, "OnDisable", [&c] { c.OnDisable(); });
}

void Application::CallDestroy(Component& c) {
    Guard(c, "OnDestroy", [&c] { c.OnDestroy(); });
}

void Application::Register(Component& component) {
    component.registryIndex_ = registry_.size();
    component.kind_ = KindOf(component);
    registry_.push_back(&component);
}

void Application::Unregister(Component& component) {
    // Checks that the slot really holds this component. After the first call the index is the
    // largest size_t, so a second call changes nothing and the hole is counted once.
    if (component.registryIndex_ < registry_.size() && registry_[component.registryIndex_] == &component) {
        registry_[component.registryIndex_] = nullptr;
        ++registryHoles_;
    }
    component.registryIndex_ = static_cast<std::size_t>(-1);
}

void Application::CompactRegistry() {
    if (registryHoles_ == 0) return;
    std::size_t kept = 0;
    for (Component* c : registry_) {
        if (!c) continue;
        // Order is kept because draw ties depend on it: [A, null, C] becomes [A, C], and C's index
        // goes from 2 to 1.
        c->registryIndex_ = kept;
        registry_[kept++] = c;
    }
    registry_.resize(kept);
    registryHoles_ = 0;
}

std::size_t Application::ComponentCount() const { return registry_.size() - registryHoles_; }

int Application::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    hooks_.push_back({nextHookId_, phase, std::move(hook)});
    return nextHookId_++;
}

void Application::RemoveFrameHook(int id) {
    // Only cleared here; RunHooks erases it after its loop, so the positions of the other hooks do
    // not shift during a pass.
    for (Hook& hook : hooks_)
        if (hook.Id == id) hook.Function = nullptr;
}

void Application::RunHooks(FramePhase phase) {
    // The size is read on each turn, so a hook added for the running phase is called in the same
    // pass.
    for (std::size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].Phase == phase && hooks_[i].Function) hooks_[i].Function();
    }
    std::erase_if(hooks_, [](const Hook& h) { return !h.Function; });
}

// ---- frames --------------------------------------------------------------------------------

void Application::RunFrame() {
    if (shuttingDown_) return;
    // Several applications may exist (tests): the one running a frame is the current one.
    currentApplication = this;
    TaskScheduler::SetCurrent(tasks_.get());

    phase_ = FramePhase::Input;
    // Time moves first because input polling, the tweens and everything after them use this
    // frame's values.
    time_.BeginFrame(clock_->NowSeconds() - startTime_);
    tweens_->BeginFrame();
    events_.Clear();
    if (services_.InputSource) services_.InputSource->Poll(time_.RealtimeSinceStartup(), events_);
    input_.ApplyFrame(events_, time_.RealtimeSinceStartup());
    RunHooks(FramePhase::Input);

    phase_ = FramePhase::Update;
    // Scenes and resources step before the registry is measured, so components they register can
    // get Start and Update in this frame.
    scenes_->Step();
    resources_->Step();
    // The count is fixed before the loop: a component registered by a Start hook waits for the
    // next frame.
    for (std::size_t i = 0, n = registry_.size(); i < n; ++i) {
        Component* c = registry_[i];
        // An inactive component is passed over without being marked, so its Start comes in the
        // first frame that finds it active.
        if (!c || c->started_ || !c->awoken_ || c->IsBeingDestroyed() || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        Guard(*c, "Start", [c] { c->Start(); });
    }
    for (std::size_t i = 0, n = registry_.size(); i < n; ++i) {
        Component* c = registry_[i];
        // Start must have run, which keeps components added during the loop above out of this one.
        if (!c || !c->started_ || c->IsBeingDestroyed() || !c->IsActiveAndEnabled()) continue;
        Guard(*c, "Update", [c] { c->Update(); });
    }
    tasks_->RunUpdate();
    // Tweens move after Update and the tasks, so LateUpdate sees their new values.
    tweens_->Update(time_.DeltaTime(), time_.UnscaledDeltaTime());
    RunHooks(FramePhase::Update);

    phase_ = FramePhase::LateUpdate;
    for (std::size_t i = 0, n = registry_.size(); i < n; ++i) {
        Component* c = registry_[i];
        if (!c || !c->started_ || c->IsBeingDestroyed() || !c->IsActiveAndEnabled()) continue;
        Guard(*c, "LateUpdate", [c] { c->LateUpdate(); });
    }
    RunHooks(FramePhase::LateUpdate);

    phase_ = FramePhase::Render;
    Render();
    RunHooks(FramePhase::Render);

    phase_ = FramePhase::EndOfFrame;
    tasks_->RunEndOfFrame();
    // Runs before pending scene work, so objects destroyed during the frame are gone by then; the
    // second call takes what that work queued.
    ProcessDestroyed();
    scenes_->ApplyPending();
    ProcessDestroyed();
    // Follows both rounds of destruction, so tasks whose owners died there are covered.
    tasks_->CancelOrphans();
    // No registry loop is running in this phase, so indices may change.
    CompactRegistry();
    RunHooks(FramePhase::EndOfFrame);
    if (audio_) audio_->OnFrame();
    phase_ = FramePhase::Idle;
}

void Application::StepFrame(double seconds) {
    if (!ownedClock_) throw std::logic_error("StepFrame needs the application's own clock");
    // The step is added to the clock, and RunFrame then derives the frame's time from it.
    ownedClock_->Advance(seconds);
    RunFrame();
}

void Application::StepFrames(int count, double secondsPerFrame) {
    for (int i = 0; i < count; ++i) StepFrame(secondsPerFrame);
}

void Application::Render() {
    IRenderer* renderer = services_.Renderer;
    if (!renderer) return;
    renderer->BeginFrame({screen_.Width, screen_.Height, time_.FrameCount()});
    auto live = [](const Component* c) { return c && !c->IsBeingDestroyed() && c->IsActiveAndEnabled(); };

    // Cameras by depth, then creation order.
    drawOrder_.clear();
    for (std::size_t i = 0; i < registry_.size(); ++i) {
        Component* c = registry_[i];
        if (live(c) && c->kind_ == CameraKind)
            drawOrder_.push_back({(static_cast<long long>(static_cast<Camera*>(c)->Depth()) << 32) + static_cast<long long>(i),
                                  c});
    }
    std::sort(drawOrder_.begin(), drawOrder_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t cameraCount = drawOrder_.size();
    // Copied out because collect reuses drawOrder_ for the renderers.
    for (std::size_t i = 0; i < cameraCount; ++i) cameras_.push_back(static_cast<Camera*>(drawOrder_[i].second));

    // Fills drawOrder_ with live renderers of one layer. The sorting order takes the high 32 bits
    // and the registry index the low ones, so order 1 at index 5 gives 4294967301 and ties fall
    // back to creation order.
    auto collect = [&](bool overlay) {
        drawOrder_.clear();
        for (std::size_t i = 0; i < registry_.size(); ++i) {
            Component* c = registry_[i];
            if (!live(c) || c->kind_ != RendererKind) continue;
            auto* r = static_cast<Renderer*>(c);
            if (r->IsOverlay() != overlay) continue;
            drawOrder_.push_back({(static_cast<long long>(r->SortingOrder()) << 32) + static_cast<long long>(i), r});
        }
        std::sort(drawOrder_.begin(), drawOrder_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    };

    collect(false);
    // The non-overlay list is built once and drawn again for each camera; without a camera none of
    // it is drawn.
    for (Camera* camera : cameras_) {
        renderer->SetCamera(camera->View());
        for (const auto& entry : drawOrder_) {
            auto* r = static_cast<Renderer*>(entry.second);
            Guard(*r, "Render", [r, renderer] { r->Render(*renderer); });
        }
    }
    cameras_.clear();
    renderer->BeginOverlay();
    // Overlay renderers are drawn once, after all cameras, whatever the camera count.
    collect(true);
    for (const auto& entry : drawOrder_) {
        auto* r = static_cast<Renderer*>(entry.second);
        Guard(*r, "Render", [r, renderer] { r->Render(*renderer); });
    }
    renderer->EndFrame();
}

// ---- notifications -------------------------------------------------------------------------

void Application::NotifyFocus(bool hasFocus) {
    for (std::size_t i = 0; i < registry_.size(); ++i) {
        Component* c = registry_[i];
        // No test for being active: disabled components that were awoken hear of it too.
        if (c && c->awoken_ && !c->IsBeingDestroyed())
            Guard(*c, "OnApplicationFocus", [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
    }
}

void Application::NotifyPause(bool paused) {
    for (std::size_t i = 0; i < registry_.size(); ++i) {
        Component* c = registry_[i];
        if (c && c->awoken_ && !c->IsBeingDestroyed())
            Guard(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

// ---- destruction ---------------------------------------------------------------------------

namespace {
void MarkTree(Node& node, const std::function<void(Object&)>& mark) {
    mark(node);
    for (int i = 0; i < node.ComponentCount(); ++i) mark(node.GetComponentAt(i));
    for (int i = 0; i < node.ChildCount(); ++i) MarkTree(node.Child(i), mark);
}
}  // namespace

void Application::Destroy(Node& node) {
    if (node.IsBeingDestroyed()) return;
    // The whole subtree is marked now, so its components get no further Update or Render in this
    // frame although teardown waits.
    MarkTree(node, [](Object& o) { o.destroying_ = true; });
    // Held weakly, because an immediate destroy may remove the node before the queue is processed.
    destroyNodes_.emplace_back(&node);
}

void Application::Destroy(Component& component) {
    if (component.IsBeingDestroyed()) return;
    component.destroying_ = true;
    destroyComponents_.emplace_back(&component);
}

void Application::TearDown(Node& node) {
    MarkTree(node, [](Object& o) { o.destroying_ = true; });
    for (std::size_t i = 0; i < node.components_.size(); ++i) {
        Component& c = *node.components_[i];
        // Only a component whose OnEnable was called gets OnDisable, and its node's components are
        // all disabled before any child is touched.
        if (c.enabledHookRan_) CallDisable(c);
    }
    // Children finish first, so a parent's OnDestroy runs after those of its whole subtree.
    for (std::size_t i = 0; i < node.children_.size(); ++i) TearDown(*node.children_[i]);
    for (std::size_t i = 0; i < node.components_.size(); ++i) {
        Component& c = *node.components_[i];
        if (c.awoken_) CallDestroy(c);
        // Also done for components that never awoke, since the registry holds raw pointers.
        Unregister(c);
    }
}

void Application::DestroyNodeNow(Node& node) {
    TearDown(node);
    // Detach hands over ownership; the node and its subtree are freed by the reset, after every
    // hook has run.
    std::unique_ptr<Node> owned = node.Detach();
    owned.reset();
    // Told only after the owner is freed, so the scheduler can find tasks left without one.
    tasks_->NoteOwnerDied();
}

void Application::DestroyComponentNow(Component& component) {
    component.destroying_ = true;
    if (component.enabledHookRan_) CallDisable(component);
    if (component.awoken_) CallDestroy(component);
    // Clears the registry slot before the component is freed, so no loop meets a dangling pointer.
    Unregister(component);
    std::unique_ptr<Component> owned = component.node_->RemoveComponent(component);
    owned.reset();
    tasks_->NoteOwnerDied();
}

void Application::DestroyImmediate(Node& node) { DestroyNodeNow(node); }
void Application::DestroyImmediate(Component& component) { DestroyComponentNow(component); }

void Application::ProcessDestroyed() {
    // OnDestroy may destroy more; a few rounds settle it.
    for (int round = 0; round < 8 && (!destroyNodes_.empty() || !destroyComponents_.empty()); ++round) {
        std::vector<WeakRef<Component>> components;
        // The queue is emptied by the swap first, because hooks run below may append to it; those
        // entries wait for the next round, and after eight rounds for the next call.
        components.swap(destroyComponents_);
        for (const auto& ref : components)
            if (Component* c = ref.Get()) DestroyComponentNow(*c);
        std::vector<WeakRef<Node>> nodes;
        nodes.swap(destroyNodes_);
        // A node already freed along with its parent gives null here and is skipped.
        for (const auto& ref : nodes)
            if (Node* n = ref.Get()) DestroyNodeNow(*n);
    }
}

}  // namespace TOVAMI::Engine
