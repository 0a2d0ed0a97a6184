#pragma once
// Counts the program's heap allocations by replacing the global operator new, so a benchmark can
// prove a steady path allocates nothing. Include it in exactly one file of a benchmark program.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace TOVAMI::Bench {

inline std::atomic<long long> allocationCount{0};

// Allocations counted so far.
inline long long Allocations() { return allocationCount.load(std::memory_order_relaxed); }

namespace Detail {
inline void Count() { allocationCount.fetch_add(1, std::memory_order_relaxed); }
// Out of line: inlined, GCC pairs malloc with the sized delete and warns of a mismatch.
[[gnu::noinline]] inline void* Allocate(std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] inline void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
}  // namespace Detail

}  // namespace TOVAMI::Bench

void* operator new(std::size_t size) { return TOVAMI::Bench::Detail::Allocate(size); }
void* operator new[](std::size_t size) { return TOVAMI::Bench::Detail::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return TOVAMI::Bench::Detail::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) {
    return TOVAMI::Bench::Detail::AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return TOVAMI::Bench::Detail::AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
