#pragma once
// Authored key-framed curves: cubic Hermite segments between keys with in and out tangents, held
// at the first and last key's value outside their range.

#include <initializer_list>
#include <utility>
#include <vector>

namespace TOVAMI::Engine {

struct Keyframe {
    float Time = 0;
    float Value = 0;
    float InTangent = 0;   // slope arriving at the key (value per second); infinite = stepped
    float OutTangent = 0;  // slope leaving the key
};

class AnimationCurve {
public:
    enum class TangentMode {
        Linear,  // each segment a straight line
        Smooth,  // slope of the neighbours (Catmull–Rom); the first and last keys are flat
    };

    AnimationCurve() = default;
    // Keys in ascending time (sorted here).
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // Keys through (time, value) points with tangents computed by `mode`.
    static AnimationCurve FromPoints(std::initializer_list<std::pair<float, float>> points, TangentMode mode);
    static AnimationCurve FromPoints(const std::vector<std::pair<float, float>>& points, TangentMode mode);
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // An S-curve from (t0, v0) to (t1, v1) with flat ends.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // The curve's value at `time`; 0 without keys.
    float Evaluate(float time) const;

    int Length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int index) const { return keys_[static_cast<std::size_t>(index)]; }
    const std::vector<Keyframe>& Keys() const { return keys_; }
    // Inserts a key in time order; returns its index.
    int AddKey(const Keyframe& key);
    // Time of the last key (0 without keys): the span a tween maps its duration onto.
    float LastKeyTime() const { return keys_.empty() ? 0.0f : keys_.back().Time; }

    // Recomputes every key's tangents.
    void SetTangents(TangentMode mode);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace TOVAMI::Engine
