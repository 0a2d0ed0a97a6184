#pragma once
// One-line helpers over engine values: colours, vectors, asynchronous operations, tasks.

#include <memory>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Task.h"

namespace TOVAMI::Utils {

class EngineHelper {
public:
    // The colour with its alpha replaced.
    static Engine::Color SetAlpha(const Engine::Color& color, float alpha) {
        return Engine::Color(color.r, color.g, color.b, alpha);
    }
    // The vector with one component replaced.
    static Engine::Vector2 SetX(const Engine::Vector2& v, float x) { return Engine::Vector2(x, v.y); }
    static Engine::Vector2 SetY(const Engine::Vector2& v, float y) { return Engine::Vector2(v.x, y); }
    static Engine::Vector3 SetX(const Engine::Vector3& v, float x) { return Engine::Vector3(x, v.y, v.z); }
    static Engine::Vector3 SetY(const Engine::Vector3& v, float y) { return Engine::Vector3(v.x, y, v.z); }
    static Engine::Vector3 SetZ(const Engine::Vector3& v, float z) { return Engine::Vector3(v.x, v.y, z); }

    // A task that completes with the operation's done flag once the operation completes (false at
    // once for no operation).
    template <class Operation>
    static Engine::Task<bool> ToTask(std::shared_ptr<Operation> operation) {
        if (!operation) co_return false;
        co_await Engine::WaitUntil([&operation] { return operation->IsDone(); });
        co_return operation->IsDone();
    }

    // Stops `routine` when it is still running and clears the handle. `owner` is the component
    // that started it (kept for the callers' symmetry with starting it through owner.Run).
    template <class T>
    static void KillContinuation(const Engine::Component& /*owner*/, Engine::Task<T>& routine) {
        if (routine.IsValid() && !routine.IsDone()) routine.Cancel();
        routine = Engine::Task<T>();
    }
};

}  // namespace TOVAMI::Utils
