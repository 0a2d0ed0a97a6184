#pragma once
// A chart's own easing curves: a cubic Bézier with a bounded numeric solver, and equally spaced
// samples. Allocation-free evaluation.

#include <array>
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
        void Set(float x1, float y1, float x2, float y2);  // x1 and x2 clamped to [0, 1]

        float CalcBezierX(float t) const;
        float CalcBezierY(float t) const;
        float GetSlope(float t) const;
        float GetTForX(float x) const;

        std::array<float, 4> valuePreview{};  // (x1, y1, x2, y2) after clamping, for display

    private:
        float NewtonIterate(float x, float guessT) const;
        float BinarySearch(float x, float start, float end) const;

        std::array<float, KSplineTableSize> _mSampleValues{};
        float _ax = 0, _bx = 0, _cx = 0;
        float _ay = 0, _by = 0, _cy = 0;
    };

    static BezierData Linear() { return BezierData(0, 0, 1, 1); }

    static float Evaluate(const BezierData& data, float value);
    static float Evaluate(const BezierData& data, float time, float duration);
    // Sampled curve: sample k stands for progress k / n.
    static float Evaluate(std::span<const float> samples, float value);
    static float Evaluate(std::span<const float> samples, float time, float duration);
};

}  // namespace TOVAMI::Utils
