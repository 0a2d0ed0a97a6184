#pragma once
// Work that waits on the network or on a slow folder, run on a thread of its own so that no frame
// waits for it; the task that started it resumes on the main thread once it is done. A request
// may take seconds (a time-out), so these threads are not the resource workers'.
//
//   WebResponse response = co_await RunInBackground<WebResponse>(
//       [request](const std::atomic<bool>& stop) { return HttpClient::Perform(request, &stop); });
//
// `work` runs on another thread: it must touch only what it captured by value. `stop` is set when
// the program ends; long work should check it and give up. A failure of `work` fails the task.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/Task.h"

namespace TOVAMI::Network {

// The threads of background work. At exit it asks the running ones to stop and waits for them.
class BackgroundThreads {
public:
    // Starts `work` on a new thread.
    static void Start(std::function<void(const std::atomic<bool>& stop)> work);
    // Threads started and not yet finished.
    static int Running();
};

namespace Detail {
template <class T>
struct BackgroundResult {
    std::atomic<bool> Done{false};
    std::optional<T> Value;
    std::exception_ptr Error;
};
struct Nothing {};

// The predicates capture a plain pointer (the frame keeps `result`): GCC 12 destroys the captures
// of a co_await'ed WaitUntil once too often.
template <class T>
Engine::Task<T> AwaitBackground(std::shared_ptr<BackgroundResult<T>> result) {
    co_await Engine::WaitUntil([state = result.get()] { return state->Done.load(std::memory_order_acquire); });
    if (result->Error) std::rethrow_exception(result->Error);
    co_return std::move(*result->Value);
}
inline Engine::Task<> AwaitBackground(std::shared_ptr<BackgroundResult<Nothing>> result) {
    co_await Engine::WaitUntil([state = result.get()] { return state->Done.load(std::memory_order_acquire); });
    if (result->Error) std::rethrow_exception(result->Error);
}
}  // namespace Detail

// A task that ends after `milliseconds` of real time (none or less: in the next frame), for
// racing another task with WhenAny.
inline Engine::Task<> RealtimeDelay(int milliseconds) { co_await Engine::WaitRealtime(milliseconds); }

template <class T>
Engine::Task<T> RunInBackground(std::function<T(const std::atomic<bool>& stop)> work) {
    using Stored = std::conditional_t<std::is_void_v<T>, Detail::Nothing, T>;
    auto result = std::make_shared<Detail::BackgroundResult<Stored>>();
    BackgroundThreads::Start([result, work = std::move(work)](const std::atomic<bool>& stop) {
        try {
            if constexpr (std::is_void_v<T>) {
                work(stop);
                result->Value.emplace();
            } else {
                result->Value.emplace(work(stop));
            }
        } catch (...) {
            result->Error = std::current_exception();
        }
        result->Done.store(true, std::memory_order_release);
    });
    return Detail::AwaitBackground(std::move(result));
}

}  // namespace TOVAMI::Network
