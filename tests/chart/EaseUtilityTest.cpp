/*
 * Tests the numbered easing curves against double-precision equations written out separately, then
 * the rules around them. A curve number picks both the function under test and an entry of the
 * reference vector, so the two must stay in the same order. Further tests cover the clamping of
 * time over duration, curves that leave the range 0 to 1, cutting out part of a curve and
 * rescaling it, and the exact float thresholds of the bounce. Where a result must match to the
 * last bit the tests use EXPECT_EQ, and elsewhere a small tolerance.
 */
#include "chart/EaseUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using TOVAMI::Utils::EaseUtility;
using Ease = EaseUtility::Ease;

namespace {

// The curves in double precision with constants derived from their definitions, as an
// independent reference for shape, branches and constants.
double RefOutBounce(double x) {
    // Since 7.5625 = 2.75², the first piece is (2.75x)² and reaches 1 at x = 1/d1. Each later
    // piece is the same parabola moved right and up so that it starts at 1 again: at 1/d1 the
    // second gives 0.5² + 0.75 = 1.
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) return n1 * (x - 1.5 / d1) * (x - 1.5 / d1) + 0.75;
    if (x < 2.5 / d1) return n1 * (x - 2.25 / d1) * (x - 2.25 / d1) + 0.9375;
    return n1 * (x - 2.625 / d1) * (x - 2.625 / d1) + 0.984375;
}

std::vector<std::function<double(double)>> ReferenceCurves() {
    using std::cos, std::pow, std::sin, std::sqrt;
    const double pi = std::numbers::pi;
    const double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1, c4 = 2 * pi / 3, c5 = 2 * pi / 4.5;
    // Joins two halves into one curve, with t = 0.5 itself going to the second half. The halves
    // are captured by value because the returned function outlives this call.
    auto inOut = [](auto in, auto out) {
        return [=](double t) { return t < 0.5 ? in(t) : out(t); };
    };
    // The index in this list is the curve number, so inserting or moving an entry shifts the
    // comparison for those after it. The identity comes first, followed by groups of three: in,
    // out and in-out.
    return {
        [](double t) { return t; },
        [=](double t) { return 1 - cos(t * pi / 2); },
        [=](double t) { return sin(t * pi / 2); },
        [=](double t) { return -(cos(pi * t) - 1) / 2; },
        [](double t) { return t * t; },
        [](double t) { return 1 - pow(1 - t, 2); },
        inOut([](double t) { return 2 * t * t; }, [](double t) { return 1 - pow(2 - 2 * t, 2) / 2; }),
        [](double t) { return pow(t, 3); },
        [](double t) { return 1 - pow(1 - t, 3); },
        inOut([](double t) { return 4 * pow(t, 3); }, [](double t) { return 1 - pow(2 - 2 * t, 3) / 2; }),
        [](double t) { return pow(t, 4); },
        [](double t) { return 1 - pow(1 - t, 4); },
        inOut([](double t) { return 8 * pow(t, 4); }, [](double t) { return 1 - pow(2 - 2 * t, 4) / 2; }),
        [](double t) { return pow(t, 5); },
        [](double t) { return 1 - pow(1 - t, 5); },
        inOut([](double t) { return 16 * pow(t, 5); }, [](double t) { return 1 - pow(2 - 2 * t, 5) / 2; }),
        [](double t) { return t <= 0 ? 0 : pow(2, 10 * t - 10); },
        [](double t) { return t >= 1 ? 1 : 1 - pow(2, -10 * t); },
        [=](double t) {
            // The ends need their own branch: the formula alone would give 2⁻¹⁰ / 2 ≈ 0.00049 at t
            // = 0, far outside the tolerance of 2e-6.
            if (t == 0 || t == 1) return t;
            return t < 0.5 ? pow(2, 20 * t - 10) / 2 : (2 - pow(2, 10 - 20 * t)) / 2;
        },
        [](double t) { return 1 - sqrt(1 - t * t); },
        [](double t) { return sqrt(1 - (t - 1) * (t - 1)); },
        inOut([](double t) { return (1 - sqrt(1 - 4 * t * t)) / 2; },
              [](double t) { return (sqrt(1 - pow(2 - 2 * t, 2)) + 1) / 2; }),
        [=](double t) { return t == 0 || t == 1 ? t : -pow(2, 10 * t - 10) * sin((10 * t - 10.75) * c4); },
        [=](double t) { return t == 0 || t == 1 ? t : pow(2, -10 * t) * sin((10 * t - 0.75) * c4) + 1; },
        [=](double t) {
            if (t == 0 || t == 1) return t;
            // Both halves give 0.5 at the switch, where the sine's argument is −1.125 × c5, or
            // −90°, so the curve has no jump there.
            return t < 0.5 ? -pow(2, 20 * t - 10) * sin((20 * t - 11.125) * c5) / 2
                           : pow(2, 10 - 20 * t) * sin((20 * t - 11.125) * c5) / 2 + 1;
        },
        [=](double t) { return c3 * pow(t, 3) - c1 * t * t; },
        [=](double t) { return 1 + c3 * pow(t - 1, 3) + c1 * pow(t - 1, 2); },
        inOut([=](double t) { return pow(2 * t, 2) * ((c2 + 1) * 2 * t - c2) / 2; },
              [=](double t) { return (pow(2 * t - 2, 2) * ((c2 + 1) * (2 * t - 2) + c2) + 2) / 2; }),
        [](double t) { return 1 - RefOutBounce(1 - t); },
        [](double t) { return RefOutBounce(t); },
        inOut([](double t) { return (1 - RefOutBounce(1 - 2 * t)) / 2; },
              [](double t) { return (1 + RefOutBounce(2 * t - 1)) / 2; }),
    };
}

// Valid curve numbers run from 0 to 30. A new curve needs this count raised and a reference entry
// added.
constexpr int CurveCount = 31;

// Takes a plain int so that tests can pass numbers that name no curve. With the default duration
// of 1, time is the progress itself.
float Eval(int type, float time, float duration = 1) { return EaseUtility::Evaluate(type, time, duration); }

}  // namespace

TEST(EaseUtility, EveryCurveMatchesItsEquation) {
    const auto reference = ReferenceCurves();
    // ASSERT stops the test here, because the loop below indexes the vector up to CurveCount and
    // would read past the end of a shorter one.
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(CurveCount));
    std::vector<float> grid;
    // Multiples of 1/64 are exact in float, so these inputs carry no rounding error of their own.
    for (int k = 0; k <= 64; ++k) grid.push_back(static_cast<float>(k) / 64);
    // Points beside the in-out switch and the bounce pieces.
    for (float t : {0.49999997f, 0.5f, 0.50000006f, 0.1f, 0.3f, 0.7f, 0.9f, 0.99f}) grid.push_back(t);

    for (int type = 0; type < CurveCount; ++type) {
        for (const float t : grid) {
            // The reference receives the float widened to double, so the rounding of a literal
            // such as 0.1f is not counted as an error of the curve.
            const double expected = reference[static_cast<std::size_t>(type)](static_cast<double>(t));
            EXPECT_NEAR(Eval(type, t), expected, 2e-6) << "type " << type << " at t = " << t;
        }
    }
}

TEST(EaseUtility, ProgressIsTimeOverDurationAndClampedOutsideTheEvent) {
    for (int type = -1; type <= CurveCount; ++type) {  // -1 and 31 name no curve
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_EQ(Eval(type, -1, 1), 0.0f);
        EXPECT_EQ(Eval(type, 2, 1), 1.0f);
        EXPECT_EQ(Eval(type, 5, 4), 1.0f);
        EXPECT_EQ(Eval(type, -0.001f, 4), 0.0f);
    }
    EXPECT_EQ(Eval(static_cast<int>(Ease::InQuad), 1, 4), 0.0625f);
    EXPECT_EQ(Eval(static_cast<int>(Ease::InCubic), 3, 6), 0.125f);
    // A number that names no curve is linear.
    EXPECT_EQ(Eval(31, 0.3f), 0.3f);
    EXPECT_EQ(Eval(-5, 0.7f), 0.7f);
}

TEST(EaseUtility, ElasticAndBackCurvesLeaveTheUnitIntervalInsideTheEvent) {
    // By hand: −2⁻⁵ × sin(−5.75 × 120°) = −0.03125 × 0.5 = −0.015625. InBack gives 2.70158 / 8 −
    // 1.70158 / 4 = −0.0876975.
    EXPECT_NEAR(EaseUtility::Evaluate(Ease::InElastic, 0.5f, 1), -0.015625f, 1e-7);
    EXPECT_NEAR(EaseUtility::Evaluate(Ease::OutElastic, 0.5f, 1), 1.015625f, 1e-6);
    EXPECT_NEAR(EaseUtility::Evaluate(Ease::InBack, 0.5f, 1), -0.0876975f, 1e-6);
    EXPECT_NEAR(EaseUtility::Evaluate(Ease::OutBack, 0.5f, 1), 1.0876975f, 1e-6);

    struct Excursion { Ease type; bool below; bool above; };
    for (const auto& [type, below, above] : {Excursion{Ease::InElastic, true, false}, Excursion{Ease::OutElastic, false, true},
                                              Excursion{Ease::InOutElastic, true, true}, Excursion{Ease::InBack, true, false},
                                              Excursion{Ease::OutBack, false, true}, Excursion{Ease::InOutBack, true, true}}) {
        // Starting from 0 and 1 means that only a value strictly outside the unit interval can
        // move either bound past its limit.
        float lowest = 0, highest = 1;
        for (int k = 1; k < 1000; ++k) {
            const float v = EaseUtility::Evaluate(type, static_cast<float>(k) / 1000, 1);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_EQ(lowest < 0, below) << static_cast<int>(type);
        EXPECT_EQ(highest > 1, above) << static_cast<int>(type);
    }
}

TEST(EaseUtility, RangeCutRescalesThePartOfTheCurve) {
    // a = InQuad(0.5) = 0.25, b = 1, input 0.75 → (0.5625 − 0.25) / 0.75.
    EXPECT_EQ(EaseUtility::Evaluate(Ease::InQuad, 0.5f, 1, 0.5f, 1), 0.41666666f);
    // The first half of InQuad: input 0.25 → 0.0625 / 0.25; the cut still ends at 1.
    EXPECT_EQ(EaseUtility::Evaluate(Ease::InQuad, 0.5f, 1, 0, 0.5f), 0.25f);
    // At full progress the input is the range's end, 0.5, and the rescaled value is 0.25 / 0.25 =
    // 1.
    EXPECT_EQ(EaseUtility::Evaluate(Ease::InQuad, 1, 1, 0, 0.5f), 1.0f);
    // Over a longer event the input is scaled with it.
    EXPECT_EQ(EaseUtility::Evaluate(Ease::InQuad, 2, 4, 0.5f, 1), 0.41666666f);

    // The rescaling divides by the curve's own rise over the range, so even OutBack, which is
    // already above 1 at 0.8, must run from 0 to 1 here.
    for (const Ease type : {Ease::InCubic, Ease::OutBack, Ease::InOutSine}) {
        EXPECT_NEAR(EaseUtility::Evaluate(type, 0, 3, 0.2f, 0.8f), 0, 1e-6);
        EXPECT_NEAR(EaseUtility::Evaluate(type, 3, 3, 0.2f, 0.8f), 1, 1e-6);
    }
}

TEST(EaseUtility, RangeCutIsSkippedWhereItCannotApply) {
    struct Case { Ease type; float start; float end; };
    // A range leaves the plain curve in place when it covers the whole curve, is reversed or is
    // empty. An empty one would make the rescaling divide by zero, and a cut from a straight line
    // is the same line again.
    const Case skipped[] = {
        {Ease::InQuad, 0, 1},       {Ease::InQuad, -0.5f, 1.5f}, {Ease::InQuad, 0.6f, 0.4f},
        {Ease::InQuad, 0.5f, 0.5f}, {Ease::Linear, 0.5f, 1},     {Ease::OutBounce, 0.9f, 0.2f},
    };
    for (const auto& [type, start, end] : skipped) {
        // With a duration of 2 these are the progress values 0.125, 0.5 and 0.75.
        for (const float time : {0.25f, 1.0f, 1.5f}) {
            EXPECT_EQ(EaseUtility::Evaluate(type, time, 2, start, end), EaseUtility::Evaluate(type, time, 2))
                << static_cast<int>(type) << " [" << start << ", " << end << "] at " << time;
        }
    }
    // A zero or negative duration yields 0 (no division) whatever the range.
    EXPECT_EQ(EaseUtility::Evaluate(Ease::InQuad, 1, 0, 0.5f, 1), 0.0f);
    EXPECT_EQ(EaseUtility::Evaluate(Ease::Linear, 1, -1, 0, 1), 0.0f);
}

TEST(EaseUtility, BounceSwitchesPiecesAtTheFloatQuotients) {
    // The quotients are compared exactly because an input equal to a threshold, or one float step
    // beside it, picks its piece by the last bit.
    EXPECT_EQ(1 / EaseUtility::D1, 0.36363637f);
    EXPECT_EQ(2 / EaseUtility::D1, 0.72727275f);
    EXPECT_EQ(2.5f / EaseUtility::D1, 0.90909094f);

    struct Case { float x; float expected; };
    const Case cases[] = {
        {0, 0},
        {0.2f, 0.3025f},          // 7.5625 · 0.04
        {0.6f, 0.7725f},          // 7.5625 · (0.6 − 0.54545456)² + 0.75
        {0.85f, 0.94515625f},     // third piece
        {0.95f, 0.98453125f},     // fourth piece
        // At 2/D1 the second piece would give exactly 1; the third piece's float result shows
        // the threshold belongs to the later piece.
        {0.72727275f, 0.99999994f},
        {1, 1},
    };
    for (const auto& [x, expected] : cases) EXPECT_NEAR(EaseUtility::EaseOutBounce(x), expected, 2e-7) << x;
    // The tolerance of 2e-7 in the loop would accept 1 as well, so only this exact comparison
    // tells which piece handled the threshold.
    EXPECT_EQ(EaseUtility::EaseOutBounce(0.72727275f), 0.99999994f);
}
