#pragma once
// A first-in-first-out pool of scene objects made from one template.

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Object.h"

namespace TOVAMI::Utils::Pool {

template <class T>
class ObjectPoolBase {
public:
    virtual ~ObjectPoolBase() = default;
    // The oldest idle object, or a new inactive one when none is idle.
    virtual T* GetObject() = 0;
    // GetObject() made active.
    virtual T* PrepareObject() = 0;
    // Makes `object` inactive and idle again (null is ignored). Return each object once.
    virtual void ReturnObject(T* object) = 0;
    // ReturnObject for objects of this pool only; false for others.
    virtual bool TryReturnObject(T* object) = 0;
    virtual bool Contains(const T* object) const = 0;
    // Idle objects.
    virtual int Count() const = 0;
};

// T: a component (its node is what the pool shows, hides and places) or a Node.
template <class T>
class ObjectPoolQueue final : public ObjectPoolBase<T> {
public:
    // Builds one copy of the template under the given parent and returns it.
    using Template = std::function<T&(Engine::Node& parent)>;

    // Creates `poolLength` idle objects at once under `parent`.
    ObjectPoolQueue(Template poolObject, int poolLength, Engine::Node& parent)
        : PoolObject(std::move(poolObject)), Parent(&parent) {
        list_.reserve(static_cast<std::size_t>(poolLength > 0 ? poolLength : 0));
        for (int i = 0; i < poolLength; ++i) Enqueue(Create());
    }

    T* GetObject() override {
        while (idleCount_ > 0) {
            T* object = Dequeue();
            if (object) return object;  // skips objects destroyed while idle
        }
        return &Create();
    }

    T* PrepareObject() override {
        T* object = GetObject();
        NodeOf(*object).SetActive(true);
        return object;
    }

    void ReturnObject(T* object) override {
        if (!object) return;
        NodeOf(*object).SetActive(false);
        Enqueue(*object);
    }

    bool TryReturnObject(T* object) override {
        if (!Contains(object)) return false;
        ReturnObject(object);
        return true;
    }

    bool Contains(const T* object) const override {
        if (!object) return false;
        for (const auto& made : list_)
            if (made.Is(object)) return true;
        return false;
    }

    int Count() const override { return static_cast<int>(idleCount_); }

    Template PoolObject;    // the template
    Engine::Node* Parent;   // where new objects are placed
    int Length = 0;         // objects created so far

private:
    static Engine::Node& NodeOf(T& object) {
        if constexpr (std::is_same_v<T, Engine::Node>) {
            return object;
        } else {
            return object.GetNode();
        }
    }

    // A copy of the template at the world origin, unrotated, inactive, listed (not queued).
    T& Create() {
        T& object = PoolObject(*Parent);
        Engine::Node& node = NodeOf(object);
        node.SetPosition(Engine::Vector3(0));
        node.SetRotation(Engine::IdentityRotation());
        node.SetActive(false);
        list_.emplace_back(&object);
        ++Length;
        return object;
    }

    // A ring over a vector: steady get/return cycles allocate nothing.
    void Enqueue(T& object) {
        if (idleCount_ == ring_.size()) Grow();
        ring_[(head_ + idleCount_) % ring_.size()] = Engine::WeakRef<T>(&object);
        ++idleCount_;
    }
    T* Dequeue() {
        Engine::WeakRef<T>& slot = ring_[head_];
        T* object = slot.Get();
        slot.Reset();
        head_ = (head_ + 1) % ring_.size();
        --idleCount_;
        return object;
    }
    void Grow() {
        std::vector<Engine::WeakRef<T>> bigger(ring_.empty() ? 16 : ring_.size() * 2);
        for (std::size_t i = 0; i < idleCount_; ++i) bigger[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        ring_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<Engine::WeakRef<T>> list_;  // every object the pool created
    std::vector<Engine::WeakRef<T>> ring_;  // the idle queue
    std::size_t head_ = 0;
    std::size_t idleCount_ = 0;
};

}  // namespace TOVAMI::Utils::Pool
