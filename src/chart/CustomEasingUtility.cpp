/*
 * Evaluates custom easing curves, either cubic Bézier curves or tables of samples. Setting a
 * Bézier derives polynomial coefficients and then a small table of x values, which has to be
 * rebuilt whenever the coefficients change. Evaluation inverts x(t) from a table guess refined by
 * Newton steps or bisection, then feeds the resulting parameter to y(t).
 */
#include "chart/CustomEasingUtility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace TOVAMI::Utils {

namespace {

// NaN passes through, as the comparisons let it.
float Clamp01(float value) {
    if (value < 0) return 0;
    if (value > 1) return 1;
    return value;
}

}  // namespace

using BezierData = CustomEasingUtility::BezierData;

BezierData::BezierData(float x1, float y1, float x2, float y2) { Set(x1, y1, x2, y2); }

void BezierData::Set(float x1, float y1, float x2, float y2) {
    // With both x controls in [0, 1], x(t) never decreases, which the table search and the
    // bisection depend on.
    x1 = Clamp01(x1);
    x2 = Clamp01(x2);
    valuePreview = {x1, y1, x2, y2};
    _ax = A(x1, x2);
    _bx = B(x1, x2);
    _cx = C(x1);
    _ay = A(y1, y2);
    _by = B(y1, y2);
    _cy = C(y1);
    CalcSampleValues();
}

void BezierData::CalcSampleValues() {
    for (int i = 0; i < KSplineTableSize; ++i) {
        _mSampleValues[static_cast<std::size_t>(i)] = CalcBezierX(static_cast<float>(i) * KSampleStepSize);
    }
}

float BezierData::GetTForX(float x) const {
    if (Approximately(x, 1)) return 1;

    // The sample interval holding x; `start` accumulates in float like the table's steps.
    float start = 0;
    std::size_t i = 0;
    // The index stops at 9, so that i + 1 stays inside the 11 entries.
    while (i < KSplineTableSize - 2 && _mSampleValues[i + 1] <= x) {
        ++i;
        start += KSampleStepSize;
    }

    // Interpolates within the interval. On the Linear curve, x = 0.3 falls between the samples
    // 0.216 and 0.352, so dist is about 0.62 and the guess about 0.362.
    const float dist = (x - _mSampleValues[i]) / (_mSampleValues[i + 1] - _mSampleValues[i]);
    const float guess = start + dist * KSampleStepSize;

    const float slope = GetSlope(guess);
    // Newton divides by the slope, so it is kept for slopes that are steep enough; flatter parts
    // are bisected, and a practically level one keeps the guess.
    if (slope >= NewtonMinSlope) return NewtonIterate(x, guess);
    if (Approximately(slope, 0)) return guess;
    return BinarySearch(x, start, start + KSampleStepSize);
}

float BezierData::NewtonIterate(float x, float guessT) const {
    for (int i = 0; i < NewtonIterations; ++i) {
        const float slope = GetSlope(guessT);
        if (Approximately(slope, 0)) break;
        const float currentX = CalcBezierX(guessT) - x;
        guessT -= currentX / slope;
    }
    return guessT;
}

float BezierData::BinarySearch(float x, float start, float end) const {
    float t = 0;
    for (int i = 0; i < SubdivisionMaxIterations; ++i) {
        t = start + (end - start) * 0.5f;
        const float d = CalcBezierX(t) - x;
        // Written as a negation so that a NaN distance also ends the loop.
        if (!(std::fabs(d) > SubdivisionPrecision)) break;
        if (d > 0) {
            end = t;
        } else {
            start = t;
        }
    }
    return t;
}

float CustomEasingUtility::Evaluate(const BezierData& data, float value) {
    return data.CalcBezierY(data.GetTForX(Clamp01(value)));
}

float CustomEasingUtility::Evaluate(const BezierData& data, float time, float duration) {
    if (duration <= 0) return 0;
    return data.CalcBezierY(Clamp01(data.GetTForX(time / duration)));
}

float CustomEasingUtility::Evaluate(std::span<const float> samples, float value) {
    const std::size_t n = samples.size();
    if (n < 2) return value;
    if (value <= 0) return samples.front();
    if (value >= 1) return samples.back();
    if (std::isnan(value)) return value;  // no sample stands for it

    // 0 < value < 1, so p lies in [0, n) and its floor is a valid index.
    const float p = static_cast<float>(n) * value;
    // The cap keeps i + 1 valid. With 5 samples and value 0.9, p is 4.5, i becomes 3 and f clamps
    // to 1, giving the last sample.
    const std::size_t i = std::min(n - 2, static_cast<std::size_t>(std::floor(p)));
    const float f = Clamp01(p - static_cast<float>(i));
    return samples[i] + f * (samples[i + 1] - samples[i]);
}

float CustomEasingUtility::Evaluate(std::span<const float> samples, float time, float duration) {
    if (duration <= 0) return 0;
    return Evaluate(samples, Clamp01(time / duration));
}

}  // namespace TOVAMI::Utils
