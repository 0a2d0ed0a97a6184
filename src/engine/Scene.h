#pragma once
// Scenes and scene loading. A scene is registered by its resource name ("Scenes/GameScene") with
// a builder that creates its nodes and components. One scene is active at a time; a second,
// kept scene holds the objects that survive loads (KeepAcrossLoads).
//
// Loading replaces the active scene at the end of a frame: the screens of the old scene are left
// (ScreenRoot::OnLeave), its objects destroyed (OnDisable, OnDestroy), then the builder runs
// (Awake, OnEnable) and the new screens are entered (ScreenRoot::OnEnter); Start follows in the
// next frame. An asynchronous load first "loads" for the scene's load frames and until the
// resources it was told to wait for are in (progress rising to 0.9), then waits at 0.9 until
// activation is allowed. See ScreenManager.h for switching screens.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Event.h"
#include "engine/Node.h"

namespace TOVAMI::Engine {

class Application;
class SceneManager;

class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name_; }
    Application& App() const { return *app_; }
    bool IsKept() const { return kept_; }

    // A new root node of this scene.
    Node& CreateNode(std::string name);
    int RootCount() const { return static_cast<int>(roots_.size()); }
    Node& Root(int index) const { return *roots_[static_cast<std::size_t>(index)]; }
    // A root by name, or a path "Root/Child/…".
    Node* Find(std::string_view path) const;
    // The first component of type T on any node, depth first (inactive nodes included).
    template <class T>
    T* FindComponent() const {
        for (const auto& root : roots_)
            if (T* t = root->GetComponentInChildren<T>(true)) return t;
        return nullptr;
    }

private:
    friend class Node;
    friend class SceneManager;
    friend class Application;
    Scene(Application& app, std::string name, bool kept);

    Application* app_;
    std::string name_;
    bool kept_;
    std::vector<std::unique_ptr<Node>> roots_;
};

// The handle of an asynchronous scene load.
class SceneLoadOperation final : public AsyncOperation {
public:
    const std::string& SceneName() const { return sceneName_; }
    // While false the load stops at progress 0.9; set it to let the scene replace the current one.
    bool AllowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    // The load stays below 0.9 until `operation` (a resource load the scene needs) has completed.
    void WaitFor(std::shared_ptr<AsyncOperation> operation);

private:
    friend class SceneManager;
    explicit SceneLoadOperation(std::string name, int loadFrames)
        : sceneName_(std::move(name)), loadFrames_(loadFrames) {}

    std::string sceneName_;
    int loadFrames_;
    int framesLoaded_ = 0;
    bool allowActivation_ = true;
    std::vector<std::shared_ptr<AsyncOperation>> dependencies_;
    bool IsLoaded() const;
};

using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
public:
    explicit SceneManager(Application& app);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // `loadFrames` (≥ 1): frames an asynchronous load takes to reach 0.9.
    void Register(std::string name, SceneBuilder builder, int loadFrames = 1);
    bool IsRegistered(std::string_view name) const;

    Scene& ActiveScene() const { return *active_; }
    Scene& KeptScene() const { return *kept_; }

    // Replaces the active scene at the end of this frame. An unregistered name logs an error.
    void LoadScene(std::string_view name);
    // Starts an asynchronous load; null (and an error logged) for an unregistered name. Loads
    // activate one after another, in the order they were started.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);

    // Moves the node's root into the kept scene (see KeepAcrossLoads).
    void Keep(Node& node);

    // Raised after a scene was built (and its screens entered), with the new active scene.
    Event<Scene&>& SceneLoaded() { return sceneLoaded_; }

    // Overlays (a switch's fade, a loading screen) cover the active screen while they show. The
    // first cover suspends the ScreenRoots of the active scene (OnSuspend), taking away the last
    // one resumes them (OnResume); a scene activated while covered enters suspended. Covers
    // nest: every CoverScreen needs one UncoverScreen (an extra UncoverScreen does nothing).
    void CoverScreen();
    void UncoverScreen();
    bool IsScreenCovered() const { return covers_ > 0; }

    // Application internals: progress of loads (update phase) and activation (end of frame).
    void Step();
    void ApplyPending();
    // Destroys every object of both scenes (application shutdown).
    void DestroyAll();

private:
    struct Entry {
        std::string Name;
        SceneBuilder Builder;
        int LoadFrames;
    };
    const Entry* FindEntry(std::string_view name) const;
    void Activate(const Entry& entry);

    Application& app_;
    std::vector<Entry> entries_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> kept_;
    std::vector<std::shared_ptr<SceneLoadOperation>> loads_;
    std::string directLoad_;
    bool hasDirectLoad_ = false;
    int covers_ = 0;
    Event<Scene&> sceneLoaded_;
};

}  // namespace TOVAMI::Engine
