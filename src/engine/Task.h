#pragma once
// Tasks: C++20 coroutines resumed on the main thread by the application's TaskScheduler.
//
//   Task<> Blink(Node& node) {
//       for (;;) {
//           node.SetActive(!node.ActiveSelf());
//           co_await WaitSeconds(0.5f);          // game time (scaled)
//       }
//   }
//   component.Run(Blink(node));                  // owned: stops when the component is destroyed
//
// Rules:
// - A task starts running when it is called, up to its first wait (like a function call).
// - Waits resume in a later frame (never the frame they were started in), in the update phase,
//   except EndOfFrame(), which resumes in the end-of-frame phase. WaitUntil checks its condition
//   at once and then once per frame.
// - A task may have an owner (an Object); it never resumes once the owner is gone. A task started
//   from inside another task inherits that task's owner.
// - Dropping every Task handle does not stop a task: it runs on (fire-and-forget). An exception
//   that escapes a task nobody awaits is logged and ends that task only.
// - Awaiting a task that failed rethrows its exception; awaiting a cancelled task throws
//   TaskCanceledError. Cancelling a task cancels the task it is awaiting.
// - Coroutine lambdas must not capture: the captures die with the lambda object, not the task.
//
// Index: errors · internals · Task<T> · waits · WhenAny · TaskScheduler.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace TOVAMI::Engine {

class TaskScheduler;
template <class T = void>
class Task;

// ---- errors --------------------------------------------------------------------------------

// Thrown into a task that awaits a cancelled task. Ends a task without being logged.
class TaskCanceledError : public std::runtime_error {
public:
    TaskCanceledError() : std::runtime_error("task canceled") {}
};

// ---- internals -----------------------------------------------------------------------------

namespace Detail {

enum class TaskState : std::uint8_t { Running, Succeeded, Failed, Canceled };
enum class WaitKind : std::uint8_t { None, NextFrame, EndOfFrame, GameTime, Realtime, Predicate, Task, WhenAny };

struct WhenAnyJoin;

// Control block of one task; outlives the coroutine frame while handles refer to it.
struct TaskCoreBase {
    virtual ~TaskCoreBase() = default;

    int Refs = 0;
    TaskState State = TaskState::Running;
    WaitKind Wait = WaitKind::None;
    bool IsRunning = false;        // its code is executing (possibly with nested tasks on top)
    bool CancelRequested = false;  // cancel at the next suspension (asked while running)
    bool ErrorObserved = false;
    bool HasOwner = false;
    std::coroutine_handle<> Frame;
    std::exception_ptr Error;
    TaskScheduler* Scheduler = nullptr;
    std::shared_ptr<LifeState> Owner;
    TaskCoreBase* AwaitedChild = nullptr;  // the task this one awaits
    WhenAnyJoin* AwaitedJoin = nullptr;    // the WhenAny this one awaits
    TaskCoreBase* Parent = nullptr;        // the task awaiting this one
    WhenAnyJoin* Join = nullptr;           // the WhenAny awaiting this one
    int JoinIndex = 0;

    bool IsFinished() const { return State != TaskState::Running; }
    bool OwnerAlive() const { return !HasOwner || (Owner && Owner->Alive); }
};

template <class T>
struct TaskCore final : TaskCoreBase {
    std::optional<T> Result;
};
template <>
struct TaskCore<void> final : TaskCoreBase {};

void AddRef(TaskCoreBase* core);
void Release(TaskCoreBase* core);
// Resumes a suspended task (tracking the current task); cancels it instead when its owner is gone.
void Resume(TaskCoreBase* core);
void Cancel(TaskCoreBase* core);
void Finish(TaskCoreBase* core);  // from the final suspension point
// Called by every awaiter as it suspends; false when the task was cancelled instead.
bool BeginWait(TaskCoreBase* core, WaitKind kind);
TaskCoreBase* CurrentTask();
TaskScheduler* RequireScheduler(TaskCoreBase* core);
void InitCore(TaskCoreBase* core);  // scheduler and inherited owner
void SetOwner(TaskCoreBase* core, const std::shared_ptr<LifeState>& owner);

template <class T>
struct Promise;
template <class T>
struct TaskAwaiter;

struct WhenAnyJoin {
    TaskCoreBase* Awaiting = nullptr;
    TaskCoreBase* Children[2] = {nullptr, nullptr};
    int Winner = -1;
    void Notify(TaskCoreBase* child);  // a child finished or was cancelled
    void Detach();                     // unhook from both children
};

template <class T>
struct PromiseBase {
    TaskCore<T>* Core = new TaskCore<T>();

    PromiseBase() {
        AddRef(Core);  // the coroutine's own reference, dropped by Finish or Cancel
        InitCore(Core);
    }

    struct InitialAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> handle) const {
            TaskCoreBase* core = handle.promise().Core;
            core->Frame = handle;
            Resume(core);  // runs the body up to its first wait; the frame may be gone after this
            return true;
        }
        void await_resume() const noexcept {}
    };
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> handle) const noexcept {
            Finish(handle.promise().Core);
        }
        void await_resume() const noexcept {}
    };

    InitialAwaiter initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() {
        try {
            throw;
        } catch (const TaskCanceledError&) {
            Core->State = TaskState::Canceled;
        } catch (...) {
            Core->Error = std::current_exception();
        }
    }
};

}  // namespace Detail

// ---- Task<T> -------------------------------------------------------------------------------

// A shared handle to a running or finished task. Copies refer to the same task.
template <class T>
class Task {
public:
    using promise_type = Detail::Promise<T>;

    Task() = default;
    Task(const Task& other) : core_(other.core_) {
        if (core_) Detail::AddRef(core_);
    }
    Task(Task&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}
    Task& operator=(Task other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Task() {
        if (core_) Detail::Release(core_);
    }

    bool IsValid() const { return core_ != nullptr; }
    // Finished in any way: completed, failed or cancelled.
    bool IsDone() const { return !core_ || core_->IsFinished(); }
    bool IsCompleted() const { return core_ && core_->State == Detail::TaskState::Succeeded; }
    bool IsFaulted() const { return core_ && core_->State == Detail::TaskState::Failed; }
    bool IsCanceled() const { return core_ && core_->State == Detail::TaskState::Canceled; }
    // Stops the task (and what it awaits) now, or at its next wait when called from inside it.
    void Cancel() const {
        if (core_) Detail::Cancel(core_);
    }
    // The task stops for good once `owner` is destroyed. Applies to the tasks it awaits too.
    const Task& SetOwner(const Object& owner) const {
        if (core_) Detail::SetOwner(core_, owner.LifeToken());
        return *this;
    }
    // The failure, if any (reading it counts as handling it: it is no longer logged).
    std::exception_ptr Exception() const {
        if (!core_) return nullptr;
        core_->ErrorObserved = true;
        return core_->Error;
    }
    // The value of a completed task; rethrows a failure; TaskCanceledError when cancelled.
    decltype(auto) Result() const {
        Check();
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*static_cast<Detail::TaskCore<T>*>(core_)->Result);
    }

    auto operator co_await() const;

private:
    template <class>
    friend class Task;
    template <class>
    friend struct Detail::Promise;
    template <class>
    friend struct Detail::TaskAwaiter;
    friend struct WhenAnyAccess;
    explicit Task(Detail::TaskCore<T>* core) : core_(core) { Detail::AddRef(core_); }

    void Check() const {
        if (!core_) throw std::logic_error("empty task");
        switch (core_->State) {
            case Detail::TaskState::Failed:
                core_->ErrorObserved = true;
                std::rethrow_exception(core_->Error);
            case Detail::TaskState::Canceled: throw TaskCanceledError();
            case Detail::TaskState::Running: throw std::logic_error("task has not finished");
            case Detail::TaskState::Succeeded: break;
        }
    }

    Detail::TaskCoreBase* core_ = nullptr;
};

namespace Detail {
template <class T>
struct Promise : PromiseBase<T> {
    Task<T> get_return_object() { return Task<T>(this->Core); }
    template <class U>
    void return_value(U&& value) {
        this->Core->Result.emplace(std::forward<U>(value));
    }
};
template <>
struct Promise<void> : PromiseBase<void> {
    Task<void> get_return_object() { return Task<void>(this->Core); }
    void return_void() const noexcept {}
};

template <class T>
struct TaskAwaiter {
    Task<T> Awaited;
    bool await_ready() const { return Awaited.IsDone(); }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCoreBase* me = handle.promise().Core;
        TaskCoreBase* child = Awaited.core_;
        if (child->Parent || child->Join) throw std::logic_error("a task is already being awaited");
        if (!BeginWait(me, WaitKind::Task)) return true;
        child->Parent = me;
        me->AwaitedChild = child;
        return true;
    }
    decltype(auto) await_resume() const {
        Awaited.Check();
        if constexpr (!std::is_void_v<T>) return T(*static_cast<TaskCore<T>*>(Awaited.core_)->Result);
    }
};
}  // namespace Detail

template <class T>
auto Task<T>::operator co_await() const {
    if (!core_) throw std::logic_error("awaiting an empty task");
    return Detail::TaskAwaiter<T>{*this};
}

// ---- waits ---------------------------------------------------------------------------------

namespace Detail {
struct FrameAwaiter {
    WaitKind Kind;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const {
        Register(handle.promise().Core);
    }
    void await_resume() const noexcept {}
    void Register(TaskCoreBase* core) const;
};

struct TimeAwaiter {
    WaitKind Kind;  // GameTime or Realtime
    double Seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) const {
        Register(handle.promise().Core);
    }
    void await_resume() const noexcept {}
    void Register(TaskCoreBase* core) const;
};

void RegisterPredicate(TaskCoreBase* core, bool (*check)(void*), void* context);

template <class Predicate, bool Expected>
struct PredicateAwaiter {
    Predicate Condition;
    std::exception_ptr Error;
    bool await_ready() { return static_cast<bool>(Condition()) == Expected; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        RegisterPredicate(handle.promise().Core, &Check, this);
    }
    void await_resume() const {
        if (Error) std::rethrow_exception(Error);
    }
    static bool Check(void* context) {
        auto* self = static_cast<PredicateAwaiter*>(context);
        try {
            return static_cast<bool>(self->Condition()) == Expected;
        } catch (...) {
            self->Error = std::current_exception();  // resumed so the task sees the failure
            return true;
        }
    }
};
}  // namespace Detail

// Resumes in the next frame's update phase.
inline Detail::FrameAwaiter NextFrame() { return {Detail::WaitKind::NextFrame}; }
// Resumes at the end of this frame (after rendering), or of the next one when awaited there.
inline Detail::FrameAwaiter EndOfFrame() { return {Detail::WaitKind::EndOfFrame}; }
// Resumes in the first later frame whose game time is at least `seconds` past the current frame's.
inline Detail::TimeAwaiter WaitSeconds(float seconds) { return {Detail::WaitKind::GameTime, seconds}; }
// As WaitSeconds, in real time (unaffected by the time scale).
inline Detail::TimeAwaiter WaitRealtime(int milliseconds) {
    return {Detail::WaitKind::Realtime, milliseconds / 1000.0};
}
inline Detail::TimeAwaiter WaitRealtimeSeconds(double seconds) { return {Detail::WaitKind::Realtime, seconds}; }
// Resumes once `condition()` is true: checked at once, then once per frame.
template <class Predicate>
Detail::PredicateAwaiter<std::decay_t<Predicate>, true> WaitUntil(Predicate&& condition) {
    return {std::forward<Predicate>(condition), nullptr};
}
template <class Predicate>
Detail::PredicateAwaiter<std::decay_t<Predicate>, false> WaitWhile(Predicate&& condition) {
    return {std::forward<Predicate>(condition), nullptr};
}

// ---- WhenAny -------------------------------------------------------------------------------

struct WhenAnyAccess {
    template <class T>
    static Detail::TaskCoreBase* Core(const Task<T>& task) {
        return task.core_;
    }
};

namespace Detail {
template <class A, class B>
struct WhenAnyAwaiter {
    Task<A> First;
    Task<B> Second;
    WhenAnyJoin Join;

    WhenAnyAwaiter(Task<A> a, Task<B> b) : First(std::move(a)), Second(std::move(b)) {}
    WhenAnyAwaiter(const WhenAnyAwaiter&) = delete;
    WhenAnyAwaiter& operator=(const WhenAnyAwaiter&) = delete;
    ~WhenAnyAwaiter() { Join.Detach(); }

    bool await_ready() {
        if (First.IsDone() && !First.IsCanceled()) Join.Winner = 0;
        else if (Second.IsDone() && !Second.IsCanceled()) Join.Winner = 1;
        else if (First.IsCanceled() && Second.IsCanceled()) Join.Winner = -2;
        return Join.Winner != -1;
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        TaskCoreBase* me = handle.promise().Core;
        TaskCoreBase* cores[2] = {WhenAnyAccess::Core(First), WhenAnyAccess::Core(Second)};
        for (TaskCoreBase* c : cores)
            if (c->Parent || c->Join) throw std::logic_error("a task is already being awaited");
        if (!BeginWait(me, WaitKind::WhenAny)) return true;
        Join.Awaiting = me;
        me->AwaitedJoin = &Join;
        for (int i = 0; i < 2; ++i) {
            if (cores[i]->IsFinished()) continue;  // a cancelled one: the other decides
            Join.Children[i] = cores[i];
            cores[i]->Join = &Join;
            cores[i]->JoinIndex = i;
        }
        return true;
    }
    int await_resume() {
        Join.Detach();
        if (Join.Winner == 0 && First.IsFaulted()) First.Result();
        if (Join.Winner == 1 && Second.IsFaulted()) Second.Result();
        if (Join.Winner < 0) throw TaskCanceledError();
        return Join.Winner;
    }
};
}  // namespace Detail

// Awaits whichever of two tasks finishes first and gives its index (0 or 1); the other task runs
// on. When both are already done, 0. Rethrows the winner's failure. Only when both are cancelled
// does the await throw TaskCanceledError.
template <class A, class B>
Detail::WhenAnyAwaiter<A, B> WhenAny(Task<A> first, Task<B> second) {
    if (!first.IsValid() || !second.IsValid()) throw std::logic_error("WhenAny of an empty task");
    return Detail::WhenAnyAwaiter<A, B>(std::move(first), std::move(second));
}

// ---- TaskScheduler -------------------------------------------------------------------------

class Time;

// Resumes waiting tasks on the main thread. The application owns one and drives its phases.
class TaskScheduler {
public:
    explicit TaskScheduler(const Time& time);
    ~TaskScheduler();  // cancels every task still waiting
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // The scheduler new tasks attach to (set by the application for its lifetime).
    static TaskScheduler* Current();
    static void SetCurrent(TaskScheduler* scheduler);

    // Update phase: next-frame waits, game-time waits, real-time waits, then conditions.
    void RunUpdate();
    // End-of-frame phase.
    void RunEndOfFrame();
    // Cancels the waiting tasks whose owner is gone; cheap when none died since the last call.
    void CancelOrphans();
    void NoteOwnerDied() { ownerDied_ = true; }

    // Tasks currently registered in a wait.
    std::size_t WaitingCount() const;
    // Room for this many waits of each kind without reallocation.
    void Reserve(std::size_t count);
    bool IsShuttingDown() const { return shuttingDown_; }

    // For the awaiters.
    void Add(Detail::TaskCoreBase* core, Detail::WaitKind kind, double due = 0);
    void AddPredicate(Detail::TaskCoreBase* core, bool (*check)(void*), void* context);
    void Remove(Detail::TaskCoreBase* core);

private:
    struct Entry {
        Detail::TaskCoreBase* Core;
        long long Frame;
    };
    struct TimedEntry {
        double Due;
        std::uint64_t Sequence;
        Detail::TaskCoreBase* Core;
        long long Frame;
    };
    struct PredicateEntry {
        Detail::TaskCoreBase* Core;
        bool (*Check)(void*);
        void* Context;
        long long Frame;
    };

    void RunList(std::vector<Entry>& list, std::vector<Entry>& running, bool laterFramesOnly);
    void RunTimers(std::vector<TimedEntry>& heap, double now);
    void ResumeEntry(Detail::TaskCoreBase*& slot);
    long long Frame() const;

    const Time& time_;
    std::vector<Entry> nextFrame_, nextFrameRunning_;
    std::vector<Entry> endOfFrame_, endOfFrameRunning_;
    std::vector<TimedEntry> gameTimers_, realTimers_, deferred_;  // min-heaps on (Due, Sequence)
    std::vector<PredicateEntry> predicates_;
    std::vector<Detail::TaskCoreBase*> orphans_;
    std::uint64_t sequence_ = 0;
    bool ownerDied_ = false;
    bool shuttingDown_ = false;
};

}  // namespace TOVAMI::Engine
