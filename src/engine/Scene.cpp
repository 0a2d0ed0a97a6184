/*
 * Owns the node trees of the active and the kept scene and replaces the active one on request.
 * Load calls only record work: a direct load sets a name and a flag, an asynchronous one appends
 * an operation to a list. Step advances those operations; ApplyPending takes what is ready and
 * passes it to Activate, which leaves, destroys, rebuilds and enters in that order. Activate also
 * reads the cover count kept by CoverScreen and UncoverScreen.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ScreenManager.h"

namespace TOVAMI::Engine {

namespace {

// The screen interfaces on the roots of `scene`.
std::vector<ScreenRoot*> ScreensOf(const Scene& scene) {
    // The result is a snapshot, so a hook that adds root nodes doesn't disturb the loop calling
    // the hooks.
    std::vector<ScreenRoot*> screens;
    for (int i = 0; i < scene.RootCount(); ++i)
        if (ScreenRoot* screen = scene.Root(i).GetComponent<ScreenRoot>(); screen && !screen->IsBeingDestroyed())
            screens.push_back(screen);
    return screens;
}

// Stops a hook's exception here, so one failing screen can't keep the other hooks or the scene
// change from running.
template <class F>
void GuardScreen(ScreenRoot& screen, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + hook + " of '" + screen.GetNode().Name() + "': " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + hook + " of '" + screen.GetNode().Name() + "'");
    }
}

}  // namespace

Scene::Scene(Application& app, std::string name, bool kept) : app_(&app), name_(std::move(name)), kept_(kept) {}

Scene::~Scene() { roots_.clear(); }

Node& Scene::CreateNode(std::string name) {
    std::unique_ptr<Node> node(new Node(*this, std::move(name)));
    Node& result = *node;
    roots_.push_back(std::move(node));
    return result;
}

Node* Scene::Find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->Name() != first) continue;
        if (slash == std::string_view::npos) return root.get();
        // Roots may share a name, so a miss below this one moves on to the next. For
        // "Menu/Panel/Title", `first` is "Menu" and the root searches for "Panel/Title".
        if (Node* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

SceneManager::SceneManager(Application& app)
    : app_(app), active_(new Scene(app, "", false)), kept_(new Scene(app, "DontDestroyOnLoad", true)) {}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, SceneBuilder builder, int loadFrames) {
    for (Entry& entry : entries_) {
        if (entry.Name == name) {
            entry.Builder = std::move(builder);
            // Step divides by this count, so 0 or -3 is stored as 1. Loads already started keep
            // the count they copied, but activate with the new builder.
            entry.LoadFrames = loadFrames < 1 ? 1 : loadFrames;
            return;
        }
    }
    entries_.push_back({std::move(name), std::move(builder), loadFrames < 1 ? 1 : loadFrames});
}

// The pointer leads into entries_ and holds only until a Register call makes the vector grow.
const SceneManager::Entry* SceneManager::FindEntry(std::string_view name) const {
    for (const Entry& entry : entries_)
        if (entry.Name == name) return &entry;
    return nullptr;
}

bool SceneManager::IsRegistered(std::string_view name) const { return FindEntry(name) != nullptr; }

void SceneManager::LoadScene(std::string_view name) {
    if (!FindEntry(name)) {
        Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
        return;
    }
    // There is one slot: a second call before ApplyPending replaces the first request.
    directLoad_ = std::string(name);
    hasDirectLoad_ = true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    const Entry* entry = FindEntry(name);
    if (!entry) {
        Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
        return nullptr;
    }
    std::shared_ptr<SceneLoadOperation> operation(new SceneLoadOperation(entry->Name, entry->LoadFrames));
    loads_.push_back(operation);
    return operation;
}

void SceneManager::Keep(Node& node) {
    Node& root = node.Root();
    if (&root.GetScene() == kept_.get()) return;
    std::unique_ptr<Node> owned = root.Detach();
    if (!owned) return;
    kept_->roots_.push_back(std::move(owned));
    root.SetSceneRecursive(kept_.get());
}

void SceneLoadOperation::WaitFor(std::shared_ptr<AsyncOperation> operation) {
    if (operation) dependencies_.push_back(std::move(operation));
}

bool SceneLoadOperation::IsLoaded() const {
    if (framesLoaded_ < loadFrames_) return false;
    for (const auto& dependency : dependencies_)
        if (!dependency->IsDone()) return false;
    return true;
}

void SceneManager::Step() {
    for (const auto& load : loads_) {
        if (load->framesLoaded_ < load->loadFrames_) ++load->framesLoaded_;
        // The slower of the frames and the resources it waits for.
        float share = static_cast<float>(load->framesLoaded_) / static_cast<float>(load->loadFrames_);
        // With 2 of 4 frames and dependencies at 1.0 and 0.2, the shares are 0.5 and 0.6; the
        // smaller one gives a progress of 0.45. The 0.89 cap matters when both shares are 1 but a
        // dependency isn't done yet.
        if (!load->dependencies_.empty()) {
            float done = 0;
            for (const auto& dependency : load->dependencies_) done += dependency->Progress();
            share = std::min(share, done / static_cast<float>(load->dependencies_.size()));
        }
        // Exactly 0.9 when ready: waiting code compares with it.
        load->SetProgress(load->IsLoaded() ? 0.9f : std::min(0.9f * share, 0.89f));
    }
}

void SceneManager::Activate(const Entry& entry) {
    // Builders are copied: a builder may register scenes.
    const SceneBuilder builder = entry.Builder;
    // Copied too, because registering a scene can move the entries; `from` must outlive the old
    // scene to reach OnEnter.
    const std::string name = entry.Name;
    const std::string from = active_->Name();
    for (ScreenRoot* screen : ScreensOf(*active_))
        GuardScreen(*screen, "OnLeave", [&] { screen->OnLeave(name); });
    while (!active_->roots_.empty()) app_.DestroyImmediate(*active_->roots_.back());
    active_.reset(new Scene(app_, name, false));
    // After a logged build failure the scene stays active with the nodes made so far, and its
    // screens are still entered.
    try {
        if (builder) builder(*active_);
    } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "' failed to build: " + e.what());
    }
    for (ScreenRoot* screen : ScreensOf(*active_)) {
        // Set before the hook, so that OnEnter can already ask IsSuspended.
        screen->suspended_ = covers_ > 0;
        GuardScreen(*screen, "OnEnter", [&] { screen->OnEnter(from); });
    }
    sceneLoaded_.Invoke(*active_);
}

void SceneManager::CoverScreen() {
    if (covers_++ > 0) return;
    for (ScreenRoot* screen : ScreensOf(*active_)) {
        if (screen->suspended_) continue;
        screen->suspended_ = true;
        GuardScreen(*screen, "OnSuspend", [screen] { screen->OnSuspend(); });
    }
}

void SceneManager::UncoverScreen() {
    // Going from 2 to 1 only counts down, 1 to 0 resumes, and at 0 the count is left alone, so it
    // can't turn negative.
    if (covers_ == 0 || --covers_ > 0) return;
    for (ScreenRoot* screen : ScreensOf(*active_)) {
        if (!screen->suspended_) continue;
        screen->suspended_ = false;
        GuardScreen(*screen, "OnResume", [screen] { screen->OnResume(); });
    }
}

void SceneManager::ApplyPending() {
    if (hasDirectLoad_) {
        // Cleared first, so a LoadScene made by a hook or builder survives until the next
        // ApplyPending.
        hasDirectLoad_ = false;
        if (const Entry* entry = FindEntry(directLoad_)) Activate(*entry);
    }
    while (!loads_.empty()) {
        const std::shared_ptr<SceneLoadOperation> load = loads_.front();
        // Only the front is considered: a load whose activation is held also holds up those
        // started after it.
        if (!load->IsLoaded() || !load->allowActivation_) break;
        loads_.erase(loads_.begin());
        if (const Entry* entry = FindEntry(load->sceneName_)) Activate(*entry);
        // Comes after Activate, so code waiting for the operation finds the new scene in place.
        load->MarkDone();
    }
}

void SceneManager::DestroyAll() {
    while (!active_->roots_.empty()) app_.DestroyImmediate(*active_->roots_.back());
    while (!kept_->roots_.empty()) app_.DestroyImmediate(*kept_->roots_.back());
}

}  // namespace TOVAMI::Engine
