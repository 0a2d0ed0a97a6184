#pragma once
// An operation that finishes over later frames (scene loads, resource loads). Tasks await it with
// `co_await operation` (a shared_ptr); callers may also poll Progress and IsDone or subscribe to
// Completed.

#include <memory>
#include <type_traits>

#include "engine/Event.h"
#include "engine/Task.h"

namespace TOVAMI::Engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    // 0 … 1; a held scene load stops at 0.9.
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    // Raised once, when the operation completes (also for handlers added after: then at once).
    void OnCompleted(std::function<void(AsyncOperation&)> handler);

protected:
    void SetProgress(float progress) { progress_ = progress; }
    void MarkDone();

private:
    float progress_ = 0;
    bool done_ = false;
    Event<AsyncOperation&> completed_;
};

namespace Detail {
template <class Op>
struct OperationAwaiter {
    std::shared_ptr<Op> Operation;
    bool await_ready() const { return Operation->IsDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        RegisterPredicate(handle.promise().Core, &Check, this);
    }
    static bool Check(void* self) { return static_cast<OperationAwaiter*>(self)->Operation->IsDone(); }
    decltype(auto) await_resume() const {
        if constexpr (requires { Operation->Result(); }) return Operation->Result();
    }
};
}  // namespace Detail

// `co_await operation` resumes in the first task phase that sees it done (at once when already) and
// gives the operation's Result() when it has one.
template <class Op>
    requires std::is_base_of_v<AsyncOperation, Op>
Detail::OperationAwaiter<Op> operator co_await(const std::shared_ptr<Op>& operation) {
    return {operation};
}

}  // namespace TOVAMI::Engine
