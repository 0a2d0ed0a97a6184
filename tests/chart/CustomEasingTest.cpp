/*
 * Tests two kinds of easing behind the overloads of Evaluate: a cubic Bézier given by two control
 * points, and a curve read from a table of samples. Bézier values are compared with an independent
 * double-precision bisection, while a second check feeds the solved parameter back through
 * CalcBezierX to test the inversion of x by itself. The remaining tests pin down clamping, the
 * ends of the curve, and what a zero or negative duration or a too short table gives. The tests
 * share only the helpers at the top and no mutable state, so they can run in any order.
 */
#include "chart/CustomEasingUtility.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using TOVAMI::Utils::CustomEasingUtility;
using BezierData = CustomEasingUtility::BezierData;

namespace {

struct Controls { float x1, y1, x2, y2; };

// y for x on the cubic Bézier, solved by plain bisection in double precision.
double ReferenceY(const Controls& c, double x) {
    // The end points are fixed at 0 and 1, so the u³ term drops out and t³ has weight 1. The same
    // polynomial therefore serves x and y.
    auto coordinate = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    // Halving the bracket 80 times goes past the resolution of a double. The search needs x(t) to
    // be non-decreasing, which holds while both control x values lie in 0 to 1.
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (coordinate(c.x1, c.x2, mid) < x ? lo : hi) = mid;
    }
    return coordinate(c.y1, c.y2, (lo + hi) / 2);
}

std::vector<float> Grid(int steps) {
    std::vector<float> xs;
    // Both ends are included, so Grid(100) gives 101 points. Dividing each k, rather than adding
    // up a step, makes the last point exactly 1.
    for (int k = 0; k <= steps; ++k) xs.push_back(static_cast<float>(k) / static_cast<float>(steps));
    return xs;
}

}  // namespace

TEST(BezierEasing, LinearCurveIsTheIdentity) {
    const BezierData linear = CustomEasingUtility::Linear();
    for (const float x : Grid(400)) EXPECT_NEAR(CustomEasingUtility::Evaluate(linear, x), x, 1e-6) << x;
}

TEST(BezierEasing, MatchesTheCurveForTypicalControlPoints) {
    const Controls curves[] = {
        {0.25f, 0.1f, 0.25f, 1},  // the usual "ease"
        {0.42f, 0, 1, 1},
        {0, 0, 0.58f, 1},
        {0.42f, 0, 0.58f, 1},
        {0.3f, 1.6f, 0.7f, 1.6f},  // overshoots above 1
        {0.6f, -0.5f, 0.4f, 1.5f},
    };
    for (const Controls& c : curves) {
        const BezierData data(c.x1, c.y1, c.x2, c.y2);
        for (const float x : Grid(100)) {
            EXPECT_NEAR(CustomEasingUtility::Evaluate(data, x), ReferenceY(c, x), 2e-5)
                << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ") at " << x;
        }
    }
    // The x controls 0.3 and 0.7 are symmetric, so x = 0.5 is reached at t = 0.5, where y = 0.375
    // × 1.6 + 0.375 × 1.6 + 0.125 = 1.325.
    EXPECT_NEAR(CustomEasingUtility::Evaluate(BezierData(0.3f, 1.6f, 0.7f, 1.6f), 0.5f), 1.325f, 1e-5);
}

TEST(BezierEasing, SolverInvertsXOnFlatAndSteepCurves) {
    // Curves whose x(t) has zero or tiny slope somewhere: the solver falls back from Newton steps
    // to the table guess or to bisection there.
    const Controls curves[] = {{0, 0, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}, {0.9f, 0.1f, 0.1f, 0.9f}, {0, 0.5f, 0, 0.5f}};
    std::vector<float> xs = Grid(200);
    // These points lie beside the flat spots. With x controls 0 and 1, x(t) = 3t² − 2t³ is flat at
    // both ends; with 1 and 0 the slope is 3(1 − 2t)², which is zero at t = 0.5.
    for (const float tiny : {1e-6f, 3e-5f, 1e-4f, 0.9999f, 0.49999f, 0.50001f}) xs.push_back(tiny);
    for (const Controls& c : curves) {
        const BezierData data(c.x1, c.y1, c.x2, c.y2);
        for (const float x : xs) {
            const float t = data.GetTForX(x);
            // The round trip compares x and not t, because near a flat spot clearly different t
            // values give almost the same x.
            EXPECT_NEAR(data.CalcBezierX(t), x, 2e-5)
                << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ") at " << x;
        }
    }
}

TEST(BezierEasing, ControlXIsClampedButYMayOvershoot) {
    const BezierData clamped(2, 0, -1, 1);
    EXPECT_EQ(clamped.valuePreview, (std::array<float, 4>{1, 0, 0, 1}));
    const BezierData same(1, 0, 0, 1);
    for (const float x : Grid(20)) EXPECT_EQ(CustomEasingUtility::Evaluate(clamped, x), CustomEasingUtility::Evaluate(same, x));

    BezierData data(0.5f, 0.5f, 0.5f, 0.5f);
    // Set must clamp like the constructor: the x value −4 becomes 0, while the y values 1.6 and
    // −0.25 stay as given.
    data.Set(0.3f, 1.6f, -4, -0.25f);
    EXPECT_EQ(data.valuePreview, (std::array<float, 4>{0.3f, 1.6f, 0, -0.25f}));
}

TEST(BezierEasing, InputsOutsideTheCurveAreClamped) {
    const BezierData overshoot(0.3f, 1.6f, 0.7f, 1.6f);
    // Kept in a variable because the end value is only required to be near 1, yet an input of 3
    // must give exactly the same float as an input of 1.
    const float atEnd = CustomEasingUtility::Evaluate(overshoot, 1.0f);
    EXPECT_NEAR(atEnd, 1, 1e-6);

    // Progress form: the value is clamped before solving.
    EXPECT_EQ(CustomEasingUtility::Evaluate(overshoot, -0.5f), 0.0f);
    EXPECT_EQ(CustomEasingUtility::Evaluate(overshoot, 3.0f), atEnd);

    // Time form: the solved parameter is clamped instead.
    EXPECT_EQ(CustomEasingUtility::Evaluate(overshoot, -1.0f, 2.0f), 0.0f);
    EXPECT_NEAR(CustomEasingUtility::Evaluate(overshoot, 1.0f, 2.0f), 1.325f, 1e-5);
    EXPECT_EQ(CustomEasingUtility::Evaluate(overshoot, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(CustomEasingUtility::Evaluate(overshoot, 1.0f, -2.0f), 0.0f);
}

TEST(SampledEasing, InterpolatesBetweenSamplesAndHoldsTheEnds) {
    std::vector<float> samples(128);  // k² keeps the interpolation exact
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<float>(k * k);

    struct Case { float value; float expected; };
    // The position in the table is value × 128, so the last sample is reached at 127/128 and not
    // at 1. For 10.25/128 the result is 100 + 0.25 × (121 − 100) = 105.25.
    const Case cases[] = {
        {0.5f, 4096},            // p = 64 exactly: sample 64
        {0.999f, 16129},         // past 127/128: held at the last sample
        {127.0f / 128, 16129},
        {126.5f / 128, 16002.5f},
        {10.25f / 128, 105.25f},
        {0, 0},
        {-3, 0},
        {1, 16129},
        {7, 16129},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(CustomEasingUtility::Evaluate(samples, value), expected) << value;
}

TEST(SampledEasing, TimeFormClampsProgressAndGuardsDuration) {
    const std::vector<float> samples{0, 10, 40};  // n = 3: sample k at k/3
    EXPECT_EQ(CustomEasingUtility::Evaluate(samples, 1.0f, 2.0f), 25.0f);  // p = 1.5
    // Progress is clamped to 1, giving p = 3, which is past the last index 2, so the last sample
    // holds.
    EXPECT_EQ(CustomEasingUtility::Evaluate(samples, 9.0f, 2.0f), 40.0f);
    EXPECT_EQ(CustomEasingUtility::Evaluate(samples, -9.0f, 2.0f), 0.0f);
    EXPECT_EQ(CustomEasingUtility::Evaluate(samples, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(CustomEasingUtility::Evaluate(samples, 1.0f, -1.0f), 0.0f);

    // Too few samples to form a curve: the progress itself.
    const std::vector<float> one{5};
    EXPECT_EQ(CustomEasingUtility::Evaluate(one, 0.3f), 0.3f);
    EXPECT_EQ(CustomEasingUtility::Evaluate(std::span<const float>{}, 1.7f), 1.7f);
    // Unlike the progress form above, which returns 1.7 unchanged, the time form clamps 3/2 to 1
    // first.
    EXPECT_EQ(CustomEasingUtility::Evaluate(one, 3.0f, 2.0f), 1.0f);
}
