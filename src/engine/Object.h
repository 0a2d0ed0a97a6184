#pragma once
// Base of scene objects (nodes and components): identity, deferred destruction and weak
// references that read as null once the object is gone.

#include <memory>

namespace TOVAMI::Engine {

namespace Detail {
// Shared between an object and the weak references and tasks that watch it.
struct LifeState {
    bool Alive = true;
};
}  // namespace Detail

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // True from Destroy() until the object is actually removed at the end of the frame.
    bool IsBeingDestroyed() const { return destroying_; }

    // The token that weak references and owned tasks watch; created on first use.
    const std::shared_ptr<Detail::LifeState>& LifeToken() const;

protected:
    void MarkDestroying() { destroying_ = true; }

private:
    friend class Node;
    friend class Application;
    mutable std::shared_ptr<Detail::LifeState> life_;
    bool destroying_ = false;
};

// A non-owning reference that becomes null when its object is destroyed. Copyable; reading it
// costs one shared flag test.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object)  // NOLINT(google-explicit-constructor)
        : object_(object), life_(object ? object->LifeToken() : nullptr) {}
    WeakRef(T& object) : WeakRef(&object) {}  // NOLINT(google-explicit-constructor)

    // The object, or null once it is destroyed (or when never set).
    T* Get() const { return life_ && life_->Alive ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this refers to `other` and it is alive.
    bool Is(const T* other) const { return Get() == other && other != nullptr; }
    void Reset() {
        object_ = nullptr;
        life_.reset();
    }

private:
    T* object_ = nullptr;
    std::shared_ptr<Detail::LifeState> life_;
};

}  // namespace TOVAMI::Engine
