#pragma once
// A chart's own easing curves: a cubic Bézier with a bounded numeric solver, and equally spaced
// samples. Allocation-free evaluation.

#include <array>
#include <cmath>
#include <span>

namespace TOVAMI::Utils {

class CustomEasingUtility {
public:
    // A cubic Bézier easing from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2).
    class BezierData {
    public:
        static constexpr int NewtonIterations = 4;
        static constexpr float NewtonMinSlope = 0.02f;
        static constexpr float SubdivisionPrecision = 1e-7f;
        static constexpr int SubdivisionMaxIterations = 10;
        static constexpr int KSplineTableSize = 11;
        static constexpr float KSampleStepSize = 0.1f;

        BezierData(float x1, float y1, float x2, float y2);
        // Recomputes the curve; x1 and x2 are clamped to [0, 1], y1 and y2 may overshoot.
        void Set(float x1, float y1, float x2, float y2);

        // The curve's coordinates at parameter t (0 at (0, 0), 1 at (1, 1)). Defined here so the
        // solver inlines them even in position-independent builds.
        float CalcBezierX(float t) const { return ((_ax * t + _bx) * t + _cx) * t; }
        float CalcBezierY(float t) const { return ((_ay * t + _by) * t + _cy) * t; }
        float GetSlope(float t) const { return 3 * _ax * t * t + 2 * _bx * t + _cx; }  // dx/dt
        // Solves x(t) = x: a table lookup, then at most 4 Newton steps or 10 bisections.
        float GetTForX(float x) const;

        // |b − a| < 1e−7, the solver's notion of equal.
        static bool Approximately(float a, float b) { return std::fabs(b - a) < 1e-7f; }

        std::array<float, 4> valuePreview{};  // (x1, y1, x2, y2) after clamping, for display

    private:
        static float A(float v1, float v2) { return 3 * v1 + (1 - 3 * v2); }
        static float B(float v1, float v2) { return 3 * v2 - 6 * v1; }
        static float C(float v1) { return 3 * v1; }

        void CalcSampleValues();
        float NewtonIterate(float x, float guessT) const;
        float BinarySearch(float x, float start, float end) const;

        std::array<float, KSplineTableSize> _mSampleValues{};
        float _ax = 0, _bx = 0, _cx = 0;
        float _ay = 0, _by = 0, _cy = 0;
    };

    // The straight curve y = x.
    static BezierData Linear() { return BezierData(0, 0, 1, 1); }

    // y at the progress `value`, clamped to [0, 1] first.
    static float Evaluate(const BezierData& data, float value);
    // y at time / duration; 0 for duration ≤ 0. The solved parameter is clamped, not the input.
    static float Evaluate(const BezierData& data, float time, float duration);
    // Sampled curve: sample k stands for progress k / n, linear in between. Fewer than 2 samples
    // leave `value` unchanged; at or below 0 the first sample, at or above 1 the last.
    static float Evaluate(std::span<const float> samples, float value);
    // The sampled curve at time / duration clamped to [0, 1]; 0 for duration ≤ 0.
    static float Evaluate(std::span<const float> samples, float time, float duration);
};

}  // namespace TOVAMI::Utils
