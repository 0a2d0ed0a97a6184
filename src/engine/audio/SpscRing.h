#pragma once
// Bounded single-producer/single-consumer ring of trivially copyable items. Push and Pop never
// allocate, lock or wait, so the audio thread can consume while the main thread produces.

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace TOVAMI::Engine::Audio {

template <typename T>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Capacity is rounded up to a power of two (at least 2).
    explicit SpscRing(std::size_t capacity) {
        std::size_t size = 2;
        while (size < capacity) size *= 2;
        items_.resize(size);
        mask_ = size - 1;
    }

    std::size_t Capacity() const { return items_.size(); }

    // Producer only. False when the ring is full.
    bool TryPush(const T& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= items_.size()) return false;
        items_[tail & mask_] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer only. False when the ring is empty.
    bool TryPop(T& item) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        item = items_[head & mask_];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::vector<T> items_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};  // next item to pop
    alignas(64) std::atomic<std::size_t> tail_{0};  // next free place
};

}  // namespace TOVAMI::Engine::Audio
