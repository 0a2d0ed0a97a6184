#pragma once
// The application: owns the engine's services and runs frames in fixed phases.
//
//   Input       the clock is sampled once; backend events become this frame's Input
//   Update      async loads advance; Start of new components; Update; tasks; tweens
//   LateUpdate  LateUpdate of every component
//   Render      cameras and renderers submit draws to the IRenderer
//   EndOfFrame  EndOfFrame tasks; destroyed objects go; a pending scene change is applied;
//               tasks of dead owners are cancelled
//
// Frame hooks (AddFrameHook) run at the end of their phase; the audio engine is stepped at the very
// end of the frame (the headless device renders the frame's audio then).
//
// One application is "current" while it exists (the most recently constructed one): tasks, the
// static helpers and components find their services through it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/audio/AudioDevice.h"

namespace TOVAMI::Engine {

namespace Audio {
class AudioEngine;
}
class Camera;
class IVideoDecoder;
class Renderer;
class ResourceManager;

enum class FramePhase : std::uint8_t { Idle, Input, Update, LateUpdate, Render, EndOfFrame };

// What a backend plugs in. Every member may stay null: the application then uses a manual clock
// of its own, draws nothing and reads no input (unit tests).
struct EngineServices {
    IClock* Clock = nullptr;
    IRenderer* Renderer = nullptr;
    IImageDecoder* ImageDecoder = nullptr;
    // Reads video clips (Video.h); null: clips do not load.
    const IVideoDecoder* VideoDecoder = nullptr;
    IInputSource* InputSource = nullptr;
    std::filesystem::path ContentDirectory;  // root of Resources::Load paths
    Screen ScreenInfo;
    // The sound output; the application builds its audio engine (mixer, hit sounds) on it and
    // steps it at the end of every frame. Null: no audio. A device that fails to open is logged
    // and the application runs silent.
    std::unique_ptr<Audio::AudioDevice> AudioOutput;
    Audio::AudioConfiguration AudioSettings;
};

class Application {
public:
    explicit Application(EngineServices services = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The current application; throws std::logic_error when there is none.
    static Application& Current();
    static Application* TryCurrent();

    // ---- services ------------------------------------------------------------------------
    const Time& GetTime() const { return time_; }
    Time& GetTime() { return time_; }
    const Input& GetInput() const { return input_; }
    const Screen& GetScreen() const { return screen_; }
    void SetScreen(const Screen& screen) { screen_ = screen; }
    TaskScheduler& GetTasks() { return *tasks_; }
    TweenManager& GetTweens() { return *tweens_; }
    SceneManager& GetScenes() { return *scenes_; }
    ResourceManager& GetResources() { return *resources_; }
    IRenderer* GetRenderer() const { return services_.Renderer; }
    // The audio engine, or null when the application runs without sound.
    Audio::AudioEngine* GetAudio() const { return audio_.get(); }
    const IImageDecoder* GetImageDecoder() const { return services_.ImageDecoder; }
    const IVideoDecoder* GetVideoDecoder() const { return services_.VideoDecoder; }
    FrameLimiter& GetFrameLimiter() { return limiter_; }
    // The clock frames are timed by (monotonic seconds; for stopwatches that need real time
    // between frames, such as the chart clock). Game code reads frame times from GetTime().
    const IClock& GetClock() const { return *clock_; }
    // The application's own clock when none was given (tests advance it), else null.
    ManualClock* OwnedClock() { return ownedClock_.get(); }

    // ---- frames --------------------------------------------------------------------------
    // Runs one frame at the clock's current time.
    void RunFrame();
    // Advances the owned clock by `seconds`, then runs a frame (only without an injected clock).
    void StepFrame(double seconds);
    void StepFrames(int count, double secondsPerFrame);
    FramePhase CurrentPhase() const { return phase_; }
    // `hook` runs at the end of `phase` in every frame; returns an id for RemoveFrameHook.
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    // ---- platform notifications ----------------------------------------------------------
    void NotifyFocus(bool hasFocus);
    void NotifyPause(bool paused);
    // Asks the main loop to stop after this frame (OnApplicationQuit runs at shutdown).
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // ---- objects (see Destroy, KeepAcrossLoads) ------------------------------------------
    void Destroy(Node& node);
    void Destroy(Component& component);
    void DestroyImmediate(Node& node);
    void DestroyImmediate(Component& component);
    // Live components, in creation order (diagnostics and tests).
    std::size_t ComponentCount() const;

private:
    friend class Node;
    friend class Component;
    friend class SceneManager;

    void Register(Component& component);
    void Unregister(Component& component);
    // Hooks, guarded: an exception is logged with the node's name and the hook's.
    void CallAwake(Component& component);
    void CallEnable(Component& component);
    void CallDisable(Component& component);
    void CallDestroy(Component& component);
    template <class F>
    void Guard(Component& component, const char* hook, F&& call);
    // Runs OnDisable/OnDestroy below `node` and takes it out of the registry.
    void TearDown(Node& node);
    void DestroyNodeNow(Node& node);
    void DestroyComponentNow(Component& component);
    void ProcessDestroyed();
    void CompactRegistry();
    void RunHooks(FramePhase phase);
    void Render();

    EngineServices services_;
    std::unique_ptr<ManualClock> ownedClock_;
    IClock* clock_;
    double startTime_ = 0;
    Time time_;
    Input input_;
    InputEvents events_;
    Screen screen_;
    FrameLimiter limiter_;
    std::unique_ptr<Audio::AudioEngine> audio_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<Component*> registry_;
    std::size_t registryHoles_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<std::pair<long long, Component*>> drawOrder_;
    std::vector<WeakRef<Node>> destroyNodes_;
    std::vector<WeakRef<Component>> destroyComponents_;
    struct Hook {
        int Id;
        FramePhase Phase;
        std::function<void()> Function;
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    FramePhase phase_ = FramePhase::Idle;
    bool quitRequested_ = false;
    bool shuttingDown_ = false;
    Application* previous_ = nullptr;
};

}  // namespace TOVAMI::Engine
