/*
 * Computes named easing curves at a given progress, optionally using only a part of a curve. The
 * plain evaluation divides time by duration, pins results outside the curve to 0 or 1 and hands
 * the rest to a switch of float formulas. The ranged evaluation calls the plain one three times,
 * for both ends of the range and the point between, and rescales the result.
 */
#include "chart/EaseUtility.h"

#include <cmath>

namespace TOVAMI::Utils {

namespace {

using Ease = EaseUtility::Ease;

// The curves were authored against float wrappers over double math: widen the argument, round
// the result back. Everything between these calls stays float.
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
float Pow(float x, float y) { return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))); }
// A float square is exact in double, so the double power of 2 rounds to the float product.
float Square(float x) { return x * x; }

constexpr float PI = EaseUtility::PI;
constexpr float C1 = EaseUtility::C1;
constexpr float C2 = EaseUtility::C2;
constexpr float C3 = EaseUtility::C3;
constexpr float C4 = EaseUtility::C4;
constexpr float C5 = EaseUtility::C5;

// The curve at progress t in [0, 1].
float Curve(Ease type, float t) {
    switch (type) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - Cos((t * PI) / 2);
        case Ease::OutSine: return Sin((t * PI) / 2);
        case Ease::InOutSine: return -(Cos(PI * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // The two-part curves switch at t = 0.5, where the halves meet: the second gives 1 - 1 / 2
        // = 0.5 there, the same value the first approaches.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - Square(-2 * t + 2) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - Pow(1 - t, 3);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - Pow(-2 * t + 2, 3) / 2;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - Pow(1 - t, 4);
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - Pow(-2 * t + 2, 4) / 2;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1 - Pow(1 - t, 5);
        case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - Pow(-2 * t + 2, 5) / 2;
        // The formula alone would give 2^-10, about 0.001, at t = 0, so the start is pinned to 0.
        // OutExpo pins its end for the same reason.
        case Ease::InExpo: return t <= 0 ? 0 : Pow(2, 10 * t - 10);
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - Pow(2, -10 * t);
        case Ease::InOutExpo:
            // The exact comparisons are enough, since Evaluate has already cut t to [0, 1]; they
            // make both ends land on 0 and 1.
            if (t == 0) return 0;
            if (t == 1) return 1;
            return t < 0.5f ? Pow(2, 20 * t - 10) / 2 : (2 - Pow(2, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - Sqrt(1 - Square(t));
        case Ease::OutCirc: return Sqrt(1 - Square(t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - Sqrt(1 - Square(2 * t))) / 2 : (Sqrt(1 - Square(-2 * t + 2)) + 1) / 2;
        case Ease::InElastic:
            if (t == 0) return 0;
            if (t == 1) return 1;
            return -Pow(2, 10 * t - 10) * Sin((t * 10 - 10.75f) * C4);
        case Ease::OutElastic:
            if (t == 0) return 0;
            if (t == 1) return 1;
            return Pow(2, -10 * t) * Sin((t * 10 - 0.75f) * C4) + 1;
        case Ease::InOutElastic:
            if (t == 0) return 0;
            if (t == 1) return 1;
            return t < 0.5f ? -(Pow(2, 20 * t - 10) * Sin((20 * t - 11.125f) * C5)) / 2
                            : (Pow(2, -20 * t + 10) * Sin((20 * t - 11.125f) * C5)) / 2 + 1;
        case Ease::InBack: return C3 * t * t * t - C1 * t * t;
        case Ease::OutBack: return 1 + C3 * Pow(t - 1, 3) + C1 * Square(t - 1);
        case Ease::InOutBack:
            return t < 0.5f ? (Square(2 * t) * ((C2 + 1) * 2 * t - C2)) / 2
                            : (Square(2 * t - 2) * ((C2 + 1) * (t * 2 - 2) + C2) + 2) / 2;
        // Bounce-in is bounce-out turned around in both time and value, so a single set of arcs
        // serves all three bounce curves.
        case Ease::InBounce: return 1 - EaseUtility::EaseOutBounce(1 - t);
        case Ease::OutBounce: return EaseUtility::EaseOutBounce(t);
        case Ease::InOutBounce:
            // Each half runs a whole bounce at double speed and half height: t = 0.25 uses the
            // bounce at 0.5, and so does t = 0.75.
            return t < 0.5f ? (1 - EaseUtility::EaseOutBounce(1 - 2 * t)) / 2
                            : (1 + EaseUtility::EaseOutBounce(2 * t - 1)) / 2;
    }
    return t;  // a number that names no curve
}

}  // namespace

// The duration is not checked here. With a duration of 0, a positive time divides to infinity and
// gives 1, a negative one gives 0.
float EaseUtility::Evaluate(Ease easeType, float time, float duration) {
    const float t = time / duration;
    if (t < 0) return 0;
    if (t > 1) return 1;
    return Curve(easeType, t);
}

float EaseUtility::Evaluate(Ease easeType, float time, float duration, float startRange, float endRange) {
    if (duration <= 0) return 0;
    // The plain curve serves when cutting changes nothing, as for a straight line or a range
    // covering the whole curve, and when the range is empty or reversed, which leaves no piece to
    // rescale.
    if (easeType == Ease::Linear || (startRange <= 0 && endRange >= 1) || endRange - startRange <= 0) {
        return Evaluate(easeType, time, duration);
    }
    const float a = Evaluate(easeType, startRange, 1);
    const float b = Evaluate(easeType, endRange, 1);
    // Maps the time into the range. For InQuad with duration 2, range 0.5 to 1 and time 1, the
    // mapped time is 1.5, so cut is 0.5625; with a = 0.25 and b = 1 the result is about 0.417.
    const float cut = Evaluate(easeType, duration * startRange + (endRange - startRange) * time, duration);
    return (cut - a) / (b - a);
}

float EaseUtility::EaseOutBounce(float x) {
    // The thresholds and centres are float quotients by D1, as the curve was authored.
    constexpr float first = 1 / D1;
    constexpr float second = 2 / D1;
    constexpr float third = 2.5f / D1;
    // The thresholds are tested in rising order, so each branch relies on the earlier ones having
    // failed.
    if (x < first) return N1 * x * x;
    if (x < second) {
        // Recentres x on the middle of its arc, 1.5 being halfway between 1 and 2, so the arc is
        // lowest there at 0.75 and equally high at both ends. The later arcs work alike with
        // higher floors.
        x -= 1.5f / D1;
        return N1 * x * x + 0.75f;
    }
    if (x < third) {
        x -= 2.25f / D1;
        return N1 * x * x + 0.9375f;
    }
    x -= 2.625f / D1;
    return N1 * x * x + 0.984375f;
}

}  // namespace TOVAMI::Utils
