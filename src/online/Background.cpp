/*
 * Keeps one list entry per background thread, each with a flag the thread sets as its last step.
 * Start and Running first join and erase the flagged entries under the mutex, so no separate
 * cleanup call is needed. The static owner raises the shared stop flag at exit and joins whatever
 * is left.
 */
#include "online/Background.h"

#include <list>
#include <mutex>
#include <thread>

namespace TOVAMI::Network {

namespace {

class Threads {
public:
    ~Threads() {
        stop_.store(true);
        std::list<Entry> all;
        {
            const std::lock_guard lock(mutex_);
            // Swapping a list keeps its nodes in place, so the flag pointers held by running
            // threads stay valid while the joins happen outside the lock.
            all.swap(entries_);
        }
        for (Entry& entry : all)
            if (entry.Thread.joinable()) entry.Thread.join();
    }

    void Start(std::function<void(const std::atomic<bool>&)> work) {
        const std::lock_guard lock(mutex_);
        ReapFinished();
        Entry& entry = entries_.emplace_back();
        std::atomic<bool>* finished = &entry.Finished;
        entry.Thread = std::thread([this, finished, work = std::move(work)] {
            work(stop_);
            finished->store(true, std::memory_order_release);
        });
    }

    int Running() {
        const std::lock_guard lock(mutex_);
        ReapFinished();
        return static_cast<int>(entries_.size());
    }

private:
    struct Entry {
        std::thread Thread;
        std::atomic<bool> Finished{false};
    };

    void ReapFinished() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->Finished.load(std::memory_order_acquire)) {
                // The flag is set after the work returned, so this join hardly waits.
                it->Thread.join();
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<Entry> entries_;  // a list: a thread refers to its entry's flag
    std::atomic<bool> stop_{false};
};

Threads& All() {
    static Threads threads;
    return threads;
}

}  // namespace

void BackgroundThreads::Start(std::function<void(const std::atomic<bool>& stop)> work) { All().Start(std::move(work)); }

int BackgroundThreads::Running() { return All().Running(); }

}  // namespace TOVAMI::Network
