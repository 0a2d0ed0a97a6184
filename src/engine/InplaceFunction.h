/*
 * Erases a callable's type without the heap: the object sits in a byte buffer, and a pointer to a
 * per-type table of three functions knows how to call, move and destroy it. A null table pointer
 * means empty, so construction, moves and Reset must keep the buffer and the pointer in step.
 */
#pragma once
// A move-only callable with inline storage: no heap allocation, ever. Used where per-frame code
// keeps callbacks (tween setters, completion actions) so that creating and running them does not
// allocate. Callables larger than the buffer do not compile: capture a pointer instead.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace TOVAMI::Engine {

template <class Signature, std::size_t Capacity = 48>
class InplaceFunction;

template <class R, class... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) {}

    // The is_same_v test keeps this template from taking over the move constructor when the
    // argument is itself an InplaceFunction of this type; the other test drops callables with an
    // unsuitable signature from overload resolution.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InplaceFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InplaceFunction(F&& f) {  // NOLINT(google-explicit-constructor): used like std::function
        static_assert(sizeof(D) <= Capacity, "callable too large for InplaceFunction; capture less");
        static_assert(alignof(D) <= alignof(std::max_align_t), "over-aligned callable");
        // The move operations are noexcept, so a callable that threw while being moved would end
        // the program.
        static_assert(std::is_nothrow_move_constructible_v<D>, "callable must be nothrow-movable");
        ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
        ops_ = &OpsFor<D>::Table;
    }

    InplaceFunction(InplaceFunction&& other) noexcept { MoveFrom(other); }
    InplaceFunction& operator=(InplaceFunction&& other) noexcept {
        // On a self-move, Reset would destroy the very callable that is about to be moved.
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InplaceFunction(const InplaceFunction&) = delete;
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }

    // Precondition: not empty.
    R operator()(Args... args) const { return ops_->Invoke(const_cast<void*>(static_cast<const void*>(storage_)), std::forward<Args>(args)...); }

    void Reset() {
        if (ops_) {
            ops_->Destroy(storage_);
            ops_ = nullptr;
        }
    }

private:
    struct Ops {
        R (*Invoke)(void*, Args&&...);
        void (*MoveTo)(void* from, void* to);
        void (*Destroy)(void*);
    };

    template <class D>
    struct OpsFor {
        static R Invoke(void* p, Args&&... args) { return (*static_cast<D*>(p))(std::forward<Args>(args)...); }
        static void MoveTo(void* from, void* to) {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        }
        static void Destroy(void* p) { static_cast<D*>(p)->~D(); }
        static constexpr Ops Table{&Invoke, &MoveTo, &Destroy};
    };

    // Expects this object to be empty: it constructs over the buffer without destroying anything,
    // so assignment calls Reset first.
    void MoveFrom(InplaceFunction& other) {
        if (other.ops_) {
            other.ops_->MoveTo(other.storage_, storage_);
            ops_ = other.ops_;
            // MoveTo has already destroyed the source's callable; leaving the pointer set would
            // destroy it a second time.
            other.ops_ = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char storage_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace TOVAMI::Engine
