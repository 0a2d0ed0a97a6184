#pragma once
// The standard easing curves that chart events and screen animations follow. All arithmetic in
// float32, step by step.

#include <cstdint>

namespace TOVAMI::Utils {

class EaseUtility {
public:
    enum class Ease : std::int32_t {
        Linear = 0,
        InSine, OutSine, InOutSine,
        InQuad, OutQuad, InOutQuad,
        InCubic, OutCubic, InOutCubic,
        InQuart, OutQuart, InOutQuart,
        InQuint, OutQuint, InOutQuint,
        InExpo, OutExpo, InOutExpo,
        InCirc, OutCirc, InOutCirc,
        InElastic, OutElastic, InOutElastic,
        InBack, OutBack, InOutBack,
        InBounce, OutBounce, InOutBounce,  // 28, 29, 30
    };

    static constexpr float PI = 3.1415927f;
    static constexpr float C1 = 1.70158f;
    static constexpr float C2 = 2.5949094f;
    static constexpr float C3 = 2.70158f;
    static constexpr float C4 = 2.0943952f;
    static constexpr float C5 = 1.3962634f;
    static constexpr float N1 = 7.5625f;
    static constexpr float D1 = 2.75f;

    // t = time / duration: 0 below 0, 1 above 1, else the curve at t. Unknown types are linear.
    // No guard for duration 0; callers guard.
    static float Evaluate(Ease easeType, float time, float duration);
    // The event runs over [startRange, endRange] of the curve's input, rescaled to go 0 → 1.
    static float Evaluate(Ease easeType, float time, float duration, float startRange, float endRange);
    // The curve stored in a chart event (an int that may name no curve).
    static float Evaluate(std::int32_t easeType, float time, float duration) {
        return Evaluate(static_cast<Ease>(easeType), time, duration);
    }
    static float Evaluate(std::int32_t easeType, float time, float duration, float startRange, float endRange) {
        return Evaluate(static_cast<Ease>(easeType), time, duration, startRange, endRange);
    }
    static float EaseOutBounce(float x);
};

}  // namespace TOVAMI::Utils
