#pragma once
// A small pool of worker threads for work that must not hold up a frame: decoding sounds, images
// and charts. Jobs run in the order they were scheduled, one per worker at a time; whatever they
// produce is handed back to the main thread by the code that scheduled them (the resource
// manager), never touched by a worker once the job has said it is done.
//
// A job may take long (a whole song): it should check StopRequested() now and then, so that the
// pool's destruction does not wait for it to finish. Jobs still queued then run all the same, with
// StopRequested() set, so that each can leave what it works on in a finished state.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TOVAMI::Engine {

// What a running job can ask of the pool.
class JobContext {
public:
    explicit JobContext(const std::atomic<bool>& stop) : stop_(&stop) {}
    bool StopRequested() const { return stop_->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* stop_;
};

class JobSystem {
public:
    // `workers` < 1 picks DefaultWorkerCount(). The environment variable TOVAMI_WORKER_DELAY_MS
    // (a whole number) delays every job by that long before it runs: tests use it to show that
    // results do not depend on how fast the workers are.
    explicit JobSystem(int workers = 0);
    // Asks the jobs to stop, lets the queued ones run so (see above) and joins.
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    // Two to four: loading is mostly one long decode beside a few short ones, and the machine
    // also runs the frame loop and the audio thread.
    static int DefaultWorkerCount();

    // Queues `work`; it reports what it made through what it captured.
    void Schedule(std::function<void(JobContext&)> work);

    int WorkerCount() const { return static_cast<int>(threads_.size()); }
    // Milliseconds every job waits before it runs (see the constructor).
    void SetInjectedDelay(int milliseconds) { delayMs_.store(milliseconds, std::memory_order_relaxed); }
    int InjectedDelay() const { return delayMs_.load(std::memory_order_relaxed); }

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(JobContext&)>> queue_;
    std::atomic<bool> stop_{false};
    std::atomic<int> delayMs_{0};
    std::vector<std::thread> threads_;
};

}  // namespace TOVAMI::Engine
