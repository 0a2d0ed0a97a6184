/*
 * One queue guarded by mutex_ feeds worker threads that run the same loop. Schedule pushes a job
 * and wakes one worker; the destructor sets stop_, wakes them all and joins, and a worker leaves
 * once it finds the queue empty. Jobs see that same stop_ through their JobContext.
 */
#include "engine/JobSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/Log.h"

namespace TOVAMI::Engine {

int JobSystem::DefaultWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, and 0 - 2 is raised to 2. Five
    // cores give 3 workers, sixteen give 4.
    return std::clamp(static_cast<int>(cores) - 2, 2, 4);
}

JobSystem::JobSystem(int workers) {
    if (const char* delay = std::getenv("TOVAMI_WORKER_DELAY_MS"); delay && *delay) {
        // Stored before the threads start, so the first job is delayed too. Negative values and
        // text that is not a number give 0.
        delayMs_ = std::max(0, std::atoi(delay));
    }
    const int count = workers < 1 ? DefaultWorkerCount() : workers;
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

JobSystem::~JobSystem() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex although it is atomic: a worker that had just tested the condition
        // but was not yet waiting could otherwise miss the notification, and join would hang.
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void JobSystem::Schedule(std::function<void(JobContext&)> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void JobSystem::Run() {
    JobContext context(stop_);
    for (;;) {
        std::function<void(JobContext&)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (const int delay = delayMs_.load(std::memory_order_relaxed); delay > 0 && !context.StopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        try {
            job(context);
        } catch (const std::exception& e) {
            // Jobs report their own failures; this only keeps the worker alive.
            Log::Error(std::string("Worker job failed: ") + e.what());
        } catch (...) {
            Log::Error("Worker job failed");
        }
        job = nullptr;  // what it captured goes now, on this thread
    }
}

}  // namespace TOVAMI::Engine
