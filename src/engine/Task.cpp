/*
 * Runs coroutine tasks by counting references on their control blocks, moving each block between
 * running, waiting and finished, and resuming it when its wait is over. An awaiter calls BeginWait
 * and then either registers the task with the scheduler or links it to the tasks it awaits. The
 * scheduler's phases hand due entries to Resume, and a task ends through Finish or Cancel, which
 * destroy the frame and then wake whoever awaits it. Links and list slots are cleared before a
 * task's code runs, because that code can re-enter these functions.
 */
#include "engine/Task.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"

namespace TOVAMI::Engine {
namespace Detail {
namespace {

thread_local TaskCoreBase* currentTask = nullptr;
thread_local TaskScheduler* currentScheduler = nullptr;


// Tells whoever awaits `core` that it finished (in any state).
void NotifyWaiters(TaskCoreBase* core) {
    // Links are cut on both sides before the parent runs, since the parent may finish or start
    // another await during that call.
    if (TaskCoreBase* parent = core->Parent) {
        core->Parent = nullptr;
        parent->AwaitedChild = nullptr;
        const bool shuttingDown = parent->Scheduler && parent->Scheduler->IsShuttingDown();
        // Normally a parent is resumed even after its child was cancelled, so that its await can
        // throw TaskCanceledError. During shutdown it is cancelled instead, so none of its code
        // runs again.
        if (core->State == TaskState::Canceled && shuttingDown) {
            Cancel(parent);
        } else {
            Resume(parent);
        }
    } else if (WhenAnyJoin* join = core->Join) {
        core->Join = nullptr;
        join->Notify(core);
    }
}

}  // namespace

void AddRef(TaskCoreBase* core) { ++core->Refs; }

// A block starts at zero references, and the promise takes the first one. An unread failure is
// reported here because only now is it certain that no handle is left to observe it.
void Release(TaskCoreBase* core) {
    if (--core->Refs > 0) return;
    if (core->State == TaskState::Failed && !core->ErrorObserved) {
        Log::Error("Unhandled exception in a task: " + ExceptionMessage(core->Error));
    }
    delete core;
}

TaskCoreBase* CurrentTask() { return currentTask; }

// Runs while the promise is being built, so currentTask is still the task that made the call, and
// its owner is the one inherited. Without a current scheduler the pointer stays null, which
// matters only at the first scheduler wait.
void InitCore(TaskCoreBase* core) {
    core->Scheduler = currentScheduler;
    if (currentTask && currentTask->HasOwner) {
        core->HasOwner = true;
        core->Owner = currentTask->Owner;
    }
}

void SetOwner(TaskCoreBase* core, const std::shared_ptr<LifeState>& owner) {
    if (core->IsFinished()) return;
    core->HasOwner = true;
    core->Owner = owner;
    // What it awaits right now is part of it.
    for (TaskCoreBase* child = core->AwaitedChild; child; child = child->AwaitedChild) {
        // A child with its own owner keeps it, and the walk leaves everything below that child
        // alone.
        if (child->HasOwner) break;
        child->HasOwner = true;
        child->Owner = owner;
    }
    if (core->AwaitedJoin) {
        for (TaskCoreBase* child : core->AwaitedJoin->Children) {
            if (child && !child->HasOwner) SetOwner(child, owner);
        }
    }
}

// The awaiters call this before BeginWait, so when it throws, the task still counts as running and
// the exception surfaces at its co_await.
TaskScheduler* RequireScheduler(TaskCoreBase* core) {
    if (!core->Scheduler) throw std::logic_error("a task can wait only while an application is running");
    return core->Scheduler;
}

void Resume(TaskCoreBase* core) {
    if (core->IsFinished() || !core->Frame) return;
    if (!core->OwnerAlive() || core->CancelRequested) {
        Cancel(core);
        return;
    }
    // The body may run to its end and drop the last other reference, yet IsRunning is written
    // afterwards.
    AddRef(core);
    // Resumes nest: when task A calls task B, B becomes current up to its first wait, and then A
    // must be current again.
    TaskCoreBase* previous = currentTask;
    currentTask = core;
    core->IsRunning = true;
    core->Wait = WaitKind::None;
    core->Frame.resume();
    core->IsRunning = false;
    currentTask = previous;
    Release(core);
}

bool BeginWait(TaskCoreBase* core, WaitKind kind) {
    // Must come before the Cancel below, which would otherwise only set CancelRequested again and
    // leave the task suspended for good. After a false result the frame is destroyed, together
    // with the awaiter stored in it, so callers return without touching either.
    core->IsRunning = false;
    if (core->CancelRequested || !core->OwnerAlive()) {
        Cancel(core);  // suspended now, so its frame can go
        return false;
    }
    core->Wait = kind;
    return true;
}

// A running task cannot have its frame destroyed, so it is only flagged, and BeginWait or the next
// Resume acts on the flag. For a suspended task the state is set first, so a nested Cancel returns
// at once. Then its wait is undone, its frame destroyed and its waiters told, in that order.
void Cancel(TaskCoreBase* core) {
    if (core->IsFinished()) return;
    if (core->IsRunning) {
        core->CancelRequested = true;
        return;
    }
    AddRef(core);
    core->State = TaskState::Canceled;
    switch (core->Wait) {
        case WaitKind::NextFrame:
        case WaitKind::EndOfFrame:
        case WaitKind::GameTime:
        case WaitKind::Realtime:
        case WaitKind::Predicate:
            if (core->Scheduler) core->Scheduler->Remove(core);
            break;
        case WaitKind::Task:
            if (TaskCoreBase* child = core->AwaitedChild) {
                core->AwaitedChild = nullptr;
                // Unhooked first, so that the child's own NotifyWaiters does not come back to this
                // task.
                child->Parent = nullptr;
                Cancel(child);
            }
            break;
        case WaitKind::WhenAny:
            if (WhenAnyJoin* join = core->AwaitedJoin) {
                core->AwaitedJoin = nullptr;
                // Copied because Detach empties the array. The awaiter in this task's frame still
                // holds handles to both children, so they stay alive until the frame is destroyed
                // further down.
                TaskCoreBase* children[2] = {join->Children[0], join->Children[1]};
                join->Detach();
                join->Awaiting = nullptr;
                for (TaskCoreBase* child : children)
                    if (child) Cancel(child);
            }
            break;
        case WaitKind::None: break;
    }
    core->Wait = WaitKind::None;
    if (core->Frame) {
        const std::coroutine_handle<> frame = core->Frame;
        core->Frame = {};
        frame.destroy();
        Release(core);  // the coroutine's own reference
    }
    NotifyWaiters(core);
    Release(core);
}

// Called from the final suspension point, where the frame may be destroyed. The state can already
// be Canceled if a TaskCanceledError escaped the body, and is then kept. The frame goes before the
// waiters are told, so the task's locals are gone when its parent continues.
void Finish(TaskCoreBase* core) {
    if (core->State == TaskState::Running) core->State = core->Error ? TaskState::Failed : TaskState::Succeeded;
    AddRef(core);
    const std::coroutine_handle<> frame = core->Frame;
    core->Frame = {};
    frame.destroy();
    Release(core);  // the coroutine's own reference
    NotifyWaiters(core);
    Release(core);
}

// Winner is -1 while undecided, 0 or 1 for the deciding child, and -2 when both were cancelled.
// For example, if child 0 is cancelled while child 1 is pending, nothing happens yet; if child 1
// then succeeds, Winner becomes 1, and if it is cancelled too, Winner becomes -2 and the await
// throws.
void WhenAnyJoin::Notify(TaskCoreBase* child) {
    const int index = child->JoinIndex;
    Children[index] = nullptr;
    if (Winner != -1 || !Awaiting) return;
    if (child->State != TaskState::Canceled) {
        Winner = index;
    } else if (Children[1 - index]) {
        return;  // the other one may still win
    } else {
        Winner = -2;
    }
    Detach();
    // This join lives inside the awaiting task's frame, so resuming or cancelling that task can
    // destroy it. No member may be used after that call.
    TaskCoreBase* awaiting = Awaiting;
    Awaiting = nullptr;
    awaiting->AwaitedJoin = nullptr;
    if (Winner == -2 && awaiting->Scheduler && awaiting->Scheduler->IsShuttingDown()) {
        Cancel(awaiting);
    } else {
        Resume(awaiting);
    }
}

void WhenAnyJoin::Detach() {
    for (TaskCoreBase*& child : Children) {
        if (child) {
            child->Join = nullptr;
            child = nullptr;
        }
    }
}

void FrameAwaiter::Register(TaskCoreBase* core) const {
    TaskScheduler* scheduler = RequireScheduler(core);
    if (!BeginWait(core, Kind)) return;
    scheduler->Add(core, Kind);
}

void TimeAwaiter::Register(TaskCoreBase* core) const {
    TaskScheduler* scheduler = RequireScheduler(core);
    if (!BeginWait(core, Kind)) return;
    scheduler->Add(core, Kind, Seconds);
}

// The context points at the awaiter inside the task's frame. It stays valid while the task waits,
// because Cancel removes the entry before destroying the frame.
void RegisterPredicate(TaskCoreBase* core, bool (*check)(void*), void* context) {
    TaskScheduler* scheduler = RequireScheduler(core);
    if (!BeginWait(core, WaitKind::Predicate)) return;
    scheduler->AddPredicate(core, check, context);
}

}  // namespace Detail

// ---- TaskScheduler -------------------------------------------------------------------------

namespace {
// The standard heap functions keep the greatest element in front, so the comparison is reversed to
// put the earliest Due there. Equal times go by Sequence: with Due 2.0 for both, number 5 resumes
// before number 7.
template <class Entry>
bool Later(const Entry& a, const Entry& b) {
    return a.Due != b.Due ? a.Due > b.Due : a.Sequence > b.Sequence;
}

// Cancels every waiting task of `lists` that `select` picks. Each is held by a reference until all
// are cancelled, since cancelling one can end others; `scratch` keeps the walk allocation-free.
template <class Select, class... Lists>
void CancelWhere(std::vector<Detail::TaskCoreBase*>& scratch, Select select, Lists&... lists) {
    scratch.clear();
    const auto collect = [&](auto& list) {
        for (auto& e : list)
            if (e.Core && select(*e.Core)) {
                Detail::AddRef(e.Core);
                scratch.push_back(e.Core);
            }
    };
    (collect(lists), ...);
    // Cancelling can resume an awaiting parent that registers a new wait, so the lists themselves
    // are not walked here.
    for (Detail::TaskCoreBase* core : scratch) {
        Detail::Cancel(core);
        Detail::Release(core);
    }
    scratch.clear();
}
}  // namespace

TaskScheduler::TaskScheduler(const Time& time) : time_(time) {}

TaskScheduler::~TaskScheduler() {
    // Set before cancelling, so that NotifyWaiters cancels parents instead of resuming them.
    shuttingDown_ = true;
    std::vector<Detail::TaskCoreBase*> all;
    CancelWhere(all, [](const Detail::TaskCoreBase&) { return true; }, nextFrame_, nextFrameRunning_, endOfFrame_,
                endOfFrameRunning_, gameTimers_, realTimers_, deferred_, predicates_);
    if (Detail::currentScheduler == this) Detail::currentScheduler = nullptr;
}

TaskScheduler* TaskScheduler::Current() { return Detail::currentScheduler; }
void TaskScheduler::SetCurrent(TaskScheduler* scheduler) { Detail::currentScheduler = scheduler; }

long long TaskScheduler::Frame() const { return time_.FrameCount(); }

void TaskScheduler::Reserve(std::size_t count) {
    nextFrame_.reserve(count);
    nextFrameRunning_.reserve(count);
    endOfFrame_.reserve(count);
    endOfFrameRunning_.reserve(count);
    gameTimers_.reserve(count);
    realTimers_.reserve(count);
    deferred_.reserve(count);
    predicates_.reserve(count);
    orphans_.reserve(count);
}

// For timers, due is a delay added to the clock: at game time 10.0, a wait of 0.5 is stored as
// 10.5. Each entry owns one reference and records its frame, which is what holds back a zero delay
// until a later frame.
void TaskScheduler::Add(Detail::TaskCoreBase* core, Detail::WaitKind kind, double due) {
    Detail::AddRef(core);
    switch (kind) {
        case Detail::WaitKind::NextFrame: nextFrame_.push_back({core, Frame()}); break;
        case Detail::WaitKind::EndOfFrame: endOfFrame_.push_back({core, Frame()}); break;
        case Detail::WaitKind::GameTime:
            gameTimers_.push_back({time_.GameTimeAsDouble() + due, sequence_++, core, Frame()});
            std::push_heap(gameTimers_.begin(), gameTimers_.end(), Later<TimedEntry>);
            break;
        case Detail::WaitKind::Realtime:
            realTimers_.push_back({time_.RealtimeSinceStartup() + due, sequence_++, core, Frame()});
            std::push_heap(realTimers_.begin(), realTimers_.end(), Later<TimedEntry>);
            break;
        default: Detail::Release(core); throw std::logic_error("not a scheduler wait");
    }
}

void TaskScheduler::AddPredicate(Detail::TaskCoreBase* core, bool (*check)(void*), void* context) {
    Detail::AddRef(core);
    predicates_.push_back({core, check, context, Frame()});
}

// A task sits in at most one list, so the search ends at the first match. Due and Sequence are
// left as they are, which keeps the timer heaps ordered.
void TaskScheduler::Remove(Detail::TaskCoreBase* core) {
    // Leaves a tombstone: lists may be in the middle of being run.
    auto clear = [core](auto& list) {
        for (auto& e : list) {
            if (e.Core == core) {
                e.Core = nullptr;
                Detail::Release(core);
                return true;
            }
        }
        return false;
    };
    clear(nextFrame_) || clear(nextFrameRunning_) || clear(endOfFrame_) || clear(endOfFrameRunning_) ||
        clear(gameTimers_) || clear(realTimers_) || clear(deferred_) || clear(predicates_);
}

void TaskScheduler::ResumeEntry(Detail::TaskCoreBase*& slot) {
    Detail::TaskCoreBase* core = slot;
    // The slot lies inside a vector that the resumed task may append to and so reallocate; it is
    // emptied first and not touched again.
    slot = nullptr;
    Detail::Resume(core);
    Detail::Release(core);
}

void TaskScheduler::RunList(std::vector<Entry>& list, std::vector<Entry>& running, bool laterFramesOnly) {
    // New waits go into the emptied list while the old entries are walked. With laterFramesOnly,
    // an entry registered in frame 7 is put back during frame 7 and resumes in frame 8, its
    // reference moving along with it.
    running.swap(list);
    const long long frame = Frame();
    for (std::size_t i = 0; i < running.size(); ++i) {
        if (!running[i].Core) continue;
        if (laterFramesOnly && running[i].Frame >= frame) {
            list.push_back(running[i]);  // registered in this frame: next one
            running[i].Core = nullptr;
            continue;
        }
        Detail::TaskCoreBase* core = running[i].Core;
        running[i].Core = nullptr;
        Detail::Resume(core);
        Detail::Release(core);
    }
    running.clear();
}

void TaskScheduler::RunTimers(std::vector<TimedEntry>& heap, double now) {
    const long long frame = Frame();
    deferred_.clear();
    while (!heap.empty() && heap.front().Due <= now) {
        std::pop_heap(heap.begin(), heap.end(), Later<TimedEntry>);
        const TimedEntry entry = heap.back();
        heap.pop_back();
        if (!entry.Core) continue;
        if (entry.Frame >= frame) {
            // Set aside rather than pushed straight back, because it is still due and the loop
            // would pop it again without end.
            deferred_.push_back(entry);
            continue;
        }
        Detail::Resume(entry.Core);
        Detail::Release(entry.Core);
    }
    for (const TimedEntry& entry : deferred_) {
        // A task resumed in the loop above may have cancelled this one, which empties its entry
        // here.
        if (!entry.Core) continue;
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), Later<TimedEntry>);
    }
    deferred_.clear();
}

void TaskScheduler::RunUpdate() {
    if (shuttingDown_) return;
    RunList(nextFrame_, nextFrameRunning_, true);
    RunTimers(gameTimers_, time_.GameTimeAsDouble());
    RunTimers(realTimers_, time_.RealtimeSinceStartup());
    const long long frame = Frame();
    // Conditions added during the loop lie beyond this count and are left for a later frame.
    // Indexing is used because appending can reallocate the vector.
    const std::size_t count = predicates_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!predicates_[i].Core || predicates_[i].Frame >= frame) continue;
        if (!predicates_[i].Check(predicates_[i].Context)) continue;
        if (!predicates_[i].Core) continue;  // the check cancelled it
        ResumeEntry(predicates_[i].Core);
    }
    predicates_.erase(std::remove_if(predicates_.begin(), predicates_.end(),
                                     [](const PredicateEntry& e) { return e.Core == nullptr; }),
                      predicates_.end());
}

void TaskScheduler::RunEndOfFrame() {
    if (shuttingDown_) return;
    RunList(endOfFrame_, endOfFrameRunning_, false);
}

void TaskScheduler::CancelOrphans() {
    if (!ownerDied_) return;
    // Cleared before cancelling, so an owner that dies as a result sets it again and is handled by
    // the next call.
    ownerDied_ = false;
    CancelWhere(orphans_, [](const Detail::TaskCoreBase& core) { return !core.OwnerAlive(); }, nextFrame_,
                endOfFrame_, gameTimers_, realTimers_, predicates_);
}

// Emptied slots are left out. Tasks that await another task or a WhenAny are not in these lists,
// so they are not counted either.
std::size_t TaskScheduler::WaitingCount() const {
    std::size_t n = 0;
    auto count = [&n](const auto& list) {
        for (const auto& e : list) n += e.Core != nullptr;
    };
    count(nextFrame_);
    count(nextFrameRunning_);
    count(endOfFrame_);
    count(endOfFrameRunning_);
    count(gameTimers_);
    count(realTimers_);
    count(deferred_);
    count(predicates_);
    return n;
}

}  // namespace TOVAMI::Engine
