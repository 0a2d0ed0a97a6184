#pragma once
// Base of every scene manager: one live instance per class, reachable through Instance(), and a
// per-class scene to go back to.

#include <utility>

#include "engine/Component.h"
#include "engine/Object.h"
#include "common/SceneDatabase.h"
#include "common/SceneName.h"

namespace TOVAMI::Utils::Singleton {

template <class T>
class SceneSingleton : public Engine::Component {
public:
    // The live manager of class T, or null (none yet, or it was destroyed).
    static T* Instance() { return instance_.Get(); }

    // Where the manager's back action goes; SceneDatabase::Home until set. Kept across scenes.
    static const Global::SceneName& SceneToGo() { return SceneToGoSlot(); }
    // Sets SceneToGo; screens call it before they enter the manager's scene.
    static void SetSceneToDo(Global::SceneName sceneName) { SceneToGoSlot() = std::move(sceneName); }

protected:
    SceneSingleton() = default;

    // The manager's own start step: runs once when its scene object starts, also for a second
    // manager that is being destroyed in favour of the first.
    virtual void OnAwake() {}

    void Awake() final {
        if (!instance_) {
            instance_ = static_cast<T*>(this);
        } else if (!instance_.Is(static_cast<T*>(this))) {
            Engine::Destroy(GetNode());  // the first one wins
        }
        OnAwake();
    }

private:
    static Global::SceneName& SceneToGoSlot() {
        static Global::SceneName sceneToGo = Global::SceneDatabase::Home;
        return sceneToGo;
    }

    inline static Engine::WeakRef<T> instance_;
};

// A scene singleton that only keeps its scene object across scene loads (the object that holds
// the application-wide managers).
class EmptySingleton final : public SceneSingleton<EmptySingleton> {
protected:
    void OnAwake() override {
        if (!GetNode().IsBeingDestroyed()) Engine::KeepAcrossLoads(GetNode());
    }
};

}  // namespace TOVAMI::Utils::Singleton
