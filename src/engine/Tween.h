#pragma once
// Tweens: a value driven from its current value (or a given start) to a target over a duration,
// through a typed setter, advanced once per frame in the update phase.
//
//   tweens.To([&] { return group.Alpha(); }, [&](float a) { group.SetAlpha(a); }, 1.0f, 0.2f)
//       .SetEase(Ease::OutSine)
//       .OnComplete([&group] { group.SetInteractable(true); });
//
// A tween is a pure function of its position in time: value = start + (end − start) · ease(t), so
// skipping ahead, completing and looping all run the same code. Rules:
// - A tween created during frame N first advances in frame N + 1 (it measures time from its
//   creation); its start value is read when its delay has passed.
// - Completion applies the exact end value, then runs OnComplete, then the tween is gone.
// - A tween with a target Object dies silently with that object (no setter call after it).
// - Handles are small values; a handle to a finished or killed tween is inert.
// - Setters, getters and callbacks are stored inline without allocation (InplaceFunction): capture
//   pointers, not large objects.
//
// Index: eases · Tween handle · Sequence · TweenManager.

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/InplaceFunction.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace TOVAMI::Engine {

// ---- eases ---------------------------------------------------------------------------------

// Maps normalised time 0 … 1 to progress (0 at the start, 1 at the end; may overshoot between).
using EaseFunction = float (*)(float);

// The engine's own curves, for its defaults; the game adapts its full curve set to EaseFunction.
namespace Ease {
float Linear(float t);
float InSine(float t);
float OutSine(float t);  // the default of every tween
float InOutSine(float t);
float InQuad(float t);
float OutQuad(float t);
float InOutQuad(float t);
}  // namespace Ease

enum class LoopType : std::uint8_t {
    Restart,      // each loop starts again from the start value
    Yoyo,         // every second loop runs backwards
    Incremental,  // each loop continues from where the previous ended
};

class TweenManager;
class Sequence;

// ---- Tween handle --------------------------------------------------------------------------

class Tween {
public:
    Tween() = default;

    // Waiting for its delay, running or paused; false once completed or killed.
    bool IsActive() const;
    bool IsPlaying() const;  // active and not paused
    // One loop, seconds (for a sequence: its items' span).
    float Duration() const;
    // Seconds advanced so far, delay included.
    float Elapsed() const;

    Tween& SetEase(EaseFunction ease);
    // The curve is evaluated over its own time range: tween time 0 … duration maps onto
    // 0 … the last key's time.
    Tween& SetEase(std::shared_ptr<const AnimationCurve> curve);
    Tween& SetEase(const AnimationCurve& curve) { return SetEase(std::make_shared<const AnimationCurve>(curve)); }
    Tween& SetDelay(float seconds);
    // `loops` < 0 loops for ever (ignored inside a sequence).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The tween dies with `target` (silently) and is found by TweenManager::Kill(target).
    Tween& SetTarget(const Object& target);
    // An id to kill by; no lifetime tracking.
    Tween& SetId(const void* id);
    // Advance with the real (unscaled) frame time instead of the scaled one.
    Tween& SetUnscaled(bool unscaled = true);
    Tween& OnComplete(InplaceFunction<void(), 64> action);
    Tween& OnKill(InplaceFunction<void(), 64> action);  // after completion or kill, once

    // Stops the tween; with `complete`, first jumps to the end (end value, OnComplete).
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    bool operator==(const Tween& other) const = default;

    struct Core;  // opaque: the manager's record of one tween

protected:
    friend class TweenManager;
    friend class Sequence;
    Tween(TweenManager* manager, std::uint32_t index, std::uint32_t generation)
        : manager_(manager), index_(index), generation_(generation) {}
    Core* Resolve() const;

    TweenManager* manager_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

// ---- Sequence ------------------------------------------------------------------------------

// A timeline of tweens, intervals and callbacks that runs as one tween. Build it in the frame it
// is created; tweens added to it stop running on their own.
class Sequence : public Tween {
public:
    Sequence() = default;

    Sequence& Append(Tween tween);                  // after everything so far
    Sequence& Join(Tween tween);                    // at the start of the last appended item
    Sequence& Insert(float atSeconds, Tween tween);  // at a fixed time
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(InplaceFunction<void(), 64> action);
    Sequence& InsertCallback(float atSeconds, InplaceFunction<void(), 64> action);

private:
    friend class TweenManager;
    using Tween::Tween;
    Sequence(const Tween& tween) : Tween(tween) {}  // NOLINT(google-explicit-constructor)
};

// ---- TweenManager --------------------------------------------------------------------------

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // From the getter's value (read when the delay has passed) to `end`. T: float, Vector2,
    // Vector3 or Vector4/Color.
    template <class T, class Getter, class Setter>
    Tween To(Getter&& getter, Setter&& setter, T end, float duration) {
        static_assert(IsTweenable<T>, "tweens animate float, Vector2, Vector3 and Vector4/Color");
        return Create(
            Dimensions<T>(), ToVector(end), duration,
            InplaceFunction<Vector4()>([g = std::forward<Getter>(getter)]() { return ToVector(static_cast<T>(g())); }),
            MakeSetter<T>(std::forward<Setter>(setter)), Vector4(0), false);
    }
    // Through member functions of `object`: To(node, &Node::LocalScale, &Node::SetLocalScale, …).
    // When the object is an engine Object it becomes the tween's target.
    template <class Obj, class Value, class GetResult, class SetArg>
    Tween To(Obj& object, GetResult (Obj::*getter)() const, void (Obj::*setter)(SetArg), Value end, float duration) {
        using T = std::decay_t<GetResult>;
        Obj* o = &object;
        Tween tween = To<T>([o, getter] { return (o->*getter)(); }, [o, setter](const T& v) { (o->*setter)(v); },
                            static_cast<T>(end), duration);
        if constexpr (std::is_base_of_v<Object, Obj>) tween.SetTarget(object);
        return tween;
    }
    // From `start` to `end`; the setter receives `start` when the tween starts.
    template <class T, class Setter>
    Tween FromTo(T start, T end, Setter&& setter, float duration) {
        static_assert(IsTweenable<T>, "tweens animate float, Vector2, Vector3 and Vector4/Color");
        return Create(Dimensions<T>(), ToVector(end), duration, {}, MakeSetter<T>(std::forward<Setter>(setter)),
                      ToVector(start), true);
    }
    // A tween that changes nothing: completes (runs OnComplete) after `duration` seconds.
    Tween Timer(float duration);
    Sequence NewSequence();

    // Kills the tweens whose target or id is `target`; with `complete` they jump to their end first.
    int Kill(const void* target, bool complete = false);
    int Kill(const Object& target, bool complete = false) { return Kill(static_cast<const void*>(&target), complete); }
    void KillAll(bool complete = false);

    // Marks the start of a frame: tweens created from now on first advance in the next frame.
    // Called by the application at the start of every frame.
    void BeginFrame() { ++frame_; }
    // Advances every tween created before this frame began; called once per frame.
    void Update(float deltaTime, float unscaledDeltaTime);
    // Tweens that are active (sequence members not counted).
    int ActiveCount() const;
    // Room for this many tweens without allocating.
    void Reserve(std::size_t count);

private:
    friend class Tween;
    friend class Sequence;
    using Core = Tween::Core;

    template <class T>
    static constexpr bool IsTweenable = std::is_same_v<T, float> || std::is_same_v<T, Vector2> ||
                                        std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4>;
    template <class T>
    static constexpr int Dimensions() {
        if constexpr (std::is_same_v<T, float>) return 1;
        else if constexpr (std::is_same_v<T, Vector2>) return 2;
        else if constexpr (std::is_same_v<T, Vector3>) return 3;
        else return 4;
    }
    static Vector4 ToVector(float v) { return Vector4(v, 0, 0, 0); }
    static Vector4 ToVector(const Vector2& v) { return Vector4(v, 0, 0); }
    static Vector4 ToVector(const Vector3& v) { return Vector4(v, 0); }
    static Vector4 ToVector(const Vector4& v) { return v; }
    template <class T>
    static T FromVector(const Vector4& v) {
        if constexpr (std::is_same_v<T, float>) return v.x;
        else if constexpr (std::is_same_v<T, Vector2>) return Vector2(v);
        else if constexpr (std::is_same_v<T, Vector3>) return Vector3(v);
        else return v;
    }
    template <class T, class Setter>
    static InplaceFunction<void(const Vector4&)> MakeSetter(Setter&& setter) {
        return InplaceFunction<void(const Vector4&)>(
            [s = std::forward<Setter>(setter)](const Vector4& v) { s(FromVector<T>(v)); });
    }

    Tween Create(int dimensions, const Vector4& end, float duration, InplaceFunction<Vector4()> getter,
                 InplaceFunction<void(const Vector4&)> setter, const Vector4& start, bool hasStart);
    Core* Allocate(std::uint32_t& index);
    Core* Get(std::uint32_t index, std::uint32_t generation) const;
    Core& At(std::uint32_t index) const;
    void Free(std::uint32_t index);
    void KillCore(Core& core, bool complete);
    // Places the tween at `position` (delay included); true when that is at or past its end.
    bool Apply(Core& core, float position);
    void ApplyChildren(Core& sequence, float from, float to, bool rewound);
    void FireComplete(Core& core);

    struct Storage;
    std::unique_ptr<Storage> storage_;
    long long frame_ = 0;
};

}  // namespace TOVAMI::Engine
