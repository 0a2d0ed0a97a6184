/*
 * Stores keys in time order and evaluates the cubic between the two keys around a time. The
 * constructor and AddKey keep the order that Evaluate's binary search relies on. The point-based
 * factories build keys with zero tangents and then let SetTangents fill them in.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace TOVAMI::Engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // A stable sort keeps keys of equal time in the order given, which makes a jump in value at
    // that time possible.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.Time < b.Time; });
}

AnimationCurve AnimationCurve::FromPoints(const std::vector<std::pair<float, float>>& points, TangentMode mode) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (const auto& [time, value] : points) keys.push_back({time, value, 0, 0});
    AnimationCurve curve(std::move(keys));
    curve.SetTangents(mode);
    return curve;
}

AnimationCurve AnimationCurve::FromPoints(std::initializer_list<std::pair<float, float>> points, TangentMode mode) {
    // The explicit vector selects the other overload; passing the list itself would call this one
    // again.
    return FromPoints(std::vector<std::pair<float, float>>(points), mode);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    return FromPoints({{t0, v0}, {t1, v1}}, TangentMode::Linear);
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // A key goes after those of equal time: adding time 1 to keys at 0, 1, 1, 2 returns index 3.
    // Tangents of the neighbours stay as they were.
    const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.Time,
                                     [](float time, const Keyframe& k) { return time < k.Time; });
    return static_cast<int>(keys_.insert(at, key) - keys_.begin());
}

void AnimationCurve::SetTangents(TangentMode mode) {
    const std::size_t n = keys_.size();
    auto slope = [this](std::size_t a, std::size_t b) {
        const float dt = keys_[b].Time - keys_[a].Time;
        return dt == 0.0f ? 0.0f : (keys_[b].Value - keys_[a].Value) / dt;
    };
    for (std::size_t i = 0; i < n; ++i) {
        Keyframe& k = keys_[i];
        if (n < 2) {
            k.InTangent = k.OutTangent = 0;
            continue;
        }
        if (mode == TangentMode::Linear) {
            // End keys have one segment only, so both of their tangents take its slope.
            k.InTangent = i > 0 ? slope(i - 1, i) : slope(i, i + 1);
            k.OutTangent = i + 1 < n ? slope(i, i + 1) : slope(i - 1, i);
        } else {
            // Points (0,0), (1,1), (2,4) give the middle key the slope 4 / 2 = 2.
            const float t = (i == 0 || i + 1 == n) ? 0.0f : slope(i - 1, i + 1);
            k.InTangent = k.OutTangent = t;
        }
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().Time) return keys_.front().Value;
    if (time >= keys_.back().Time) return keys_.back().Value;
    // The checks above leave a time strictly between the first and last key, so next is neither
    // begin nor end and next - 1 exists.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.Time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    const float dt = k1.Time - k0.Time;
    if (dt <= 0.0f) return k1.Value;
    if (std::isinf(k0.OutTangent) || std::isinf(k1.InTangent)) return k0.Value;  // stepped
    const float t = (time - k0.Time) / dt;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Tangents are per second while t runs from 0 to 1, hence the scaling by the segment's length.
    const float m0 = k0.OutTangent * dt;
    const float m1 = k1.InTangent * dt;
    const float a = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float b = t3 - 2.0f * t2 + t;
    const float c = t3 - t2;
    const float d = -2.0f * t3 + 3.0f * t2;
    // With EaseInOut(0, 0, 1, 1) at 0.25 only d counts: -2 × 0.015625 + 3 × 0.0625 = 0.15625.
    return a * k0.Value + b * m0 + c * m1 + d * k1.Value;
}

}  // namespace TOVAMI::Engine
