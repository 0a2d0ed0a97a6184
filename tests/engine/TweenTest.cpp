/*
 * Checks tweens, sequences, timers and animation curves by stepping a TweenManager by hand with
 * fixed frame times and comparing what the setters received with values worked out from elapsed
 * time. A step opens the frame with BeginFrame and then advances with Update; the order matters,
 * because a tween created after BeginFrame is not advanced by that frame's Update. The ease and
 * loop tables build a fresh manager for each case, so no tween carries over. The last test runs a
 * whole Application instead, where destroying a node has to end the tweens bound to it.
 */
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Application.h"

namespace TOVAMI::Engine {
namespace {

// A power of two adds up without rounding: 16 frames are exactly 0.25 s and 64 exactly 1 s, so a
// tween ends on the frame the test counts to.
constexpr float Frame = 1.0f / 64.0f;  // exact in float

// A manager driven by hand, one frame at a time.
struct Tweens : ::testing::Test {
    TweenManager tweens;
    // The two times are independent: a caller that changes only dt still advances unscaled tweens
    // by 1/64 s a frame.
    void Step(int frames = 1, float dt = Frame, float unscaled = Frame) {
        for (int i = 0; i < frames; ++i) {
            tweens.BeginFrame();
            tweens.Update(dt, unscaled);
        }
    }
};

TEST_F(Tweens, ALinearTweenIsAFunctionOfElapsedTime) {
    // Starts outside the range 0 to 10, so a setter that is not called cannot pass for a tween at
    // its start.
    float value = -1;
    int completions = 0;
    tweens.FromTo(0.0f, 10.0f, [&](float v) { value = v; }, 1.0f)
        .SetEase(&Ease::Linear)
        .OnComplete([&] { ++completions; });
    Step(16);
    EXPECT_FLOAT_EQ(value, 2.5f);
    Step(16);
    EXPECT_FLOAT_EQ(value, 5.0f);
    Step(32);
    EXPECT_EQ(value, 10.0f);  // the exact end value
    EXPECT_EQ(completions, 1);
    // Running past the end shows that the finished tween has left the manager and does not
    // complete again.
    Step(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(Tweens, EngineEasesAtHalfTime) {
    struct Case {
        const char* name;
        EaseFunction ease;
        float expected;
    };
    // Expected values are the formulas at 0.5: InSine is 1 - cos(pi/4) = 0.2929, OutSine is
    // sin(pi/4) = 0.7071, and InQuad is 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        {"Linear", &Ease::Linear, 0.5f},        {"InSine", &Ease::InSine, 0.29289323f},
        {"OutSine", &Ease::OutSine, 0.70710677f}, {"InOutSine", &Ease::InOutSine, 0.5f},
        {"InQuad", &Ease::InQuad, 0.25f},       {"OutQuad", &Ease::OutQuad, 0.75f},
        {"InOutQuad", &Ease::InOutQuad, 0.5f},
    };
    for (const Case& c : cases) {
        TweenManager local;
        float value = 0;
        local.FromTo(0.0f, 1.0f, [&](float v) { value = v; }, 1.0f).SetEase(c.ease);
        for (int i = 0; i < 32; ++i) {
            local.BeginFrame();
            local.Update(Frame, Frame);
        }
        EXPECT_NEAR(value, c.expected, 1e-6f) << c.name;
        EXPECT_EQ(c.ease(0.0f), 0.0f) << c.name;
        EXPECT_NEAR(c.ease(1.0f), 1.0f, 1e-6f) << c.name;
    }
}

TEST_F(Tweens, StartValueIsReadWhenTheDelayHasPassed) {
    float value = 0;
    tweens.To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 0.5f).SetEase(&Ease::Linear).SetDelay(0.25f);
    Step(8);
    value = 6;  // changed during the delay
    Step(8);    // delay over: starts from 6
    EXPECT_FLOAT_EQ(value, 6.0f);
    // 16 frames are 0.25 s, half the duration: 6 + (10 - 6) * 0.5 = 8. A start value read at
    // creation would give 5 instead.
    Step(16);
    EXPECT_FLOAT_EQ(value, 8.0f);
}

TEST_F(Tweens, ATweenCreatedDuringAFrameStartsInTheNextOne) {
    float value = 0;
    // Begins the frame by hand because Step leaves no room to create a tween between BeginFrame
    // and Update.
    tweens.BeginFrame();
    tweens.FromTo(0.0f, 1.0f, [&](float v) { value = v; }, 1.0f).SetEase(&Ease::Linear);
    tweens.Update(Frame, Frame);  // same frame: not advanced
    EXPECT_EQ(value, 0.0f);
    // Exactly 32 frames count. Had the creating frame counted too, the value would be 33/64, about
    // 0.516.
    Step(32);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(Tweens, KillCompleteAndKillByTarget) {
    float a = 0, b = 0, c = 0;
    int completed = 0;
    // The address is the id, so two variables that both hold 0 still name different targets.
    const int targetA = 0, targetB = 0;
    Tween ta = tweens.FromTo(0.0f, 1.0f, [&](float v) { a = v; }, 1.0f).SetId(&targetA).OnComplete([&] { ++completed; });
    tweens.FromTo(0.0f, 1.0f, [&](float v) { b = v; }, 1.0f).SetId(&targetB);
    Tween tc = tweens.FromTo(0.0f, 1.0f, [&](float v) { c = v; }, 1.0f).SetId(&targetA);
    Step(8);
    ta.Kill();  // no completion, value stays
    const float aAtKill = a;
    // Completing moves tc to its end value at once, without another Step. The completion count
    // stays 0 because only ta had a handler, and ta was killed without completing.
    EXPECT_EQ(tweens.Kill(&targetA, /*complete=*/true), 1);  // only tc is left with that id
    EXPECT_EQ(c, 1.0f);
    Step(8);
    EXPECT_EQ(a, aAtKill);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tc.IsActive());
    EXPECT_GT(b, aAtKill);  // the other target's tween runs on
    Tween dead = ta;
    // A handle may outlive its tween: the calls still chain, and even a completing kill does not
    // run the old handler.
    dead.SetDelay(5).Kill(true);  // inert handle
    EXPECT_EQ(completed, 0);
}

TEST_F(Tweens, ScaledAndUnscaledTime) {
    float scaled = 0, unscaled = 0;
    tweens.FromTo(0.0f, 1.0f, [&](float v) { scaled = v; }, 1.0f).SetEase(&Ease::Linear);
    tweens.FromTo(0.0f, 1.0f, [&](float v) { unscaled = v; }, 1.0f).SetEase(&Ease::Linear).SetUnscaled();
    Step(32, /*dt=*/0.0f, /*unscaled=*/Frame);  // time scale 0
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(Tweens, LoopsRestartYoyoAndIncremental) {
    struct Case {
        LoopType type;
        int frames;
        float expected;
    };
    // 0 → 1 over 0.5 s (32 frames), linear.
    const Case cases[] = {
        {LoopType::Restart, 40, 0.25f},      // 8 frames into the second loop
        {LoopType::Yoyo, 40, 0.75f},         // on the way back
        {LoopType::Yoyo, 64, 0.0f},          // two loops end at the start value
        {LoopType::Incremental, 40, 1.25f},  // the second loop continues from 1
        {LoopType::Incremental, 64, 2.0f},
    };
    for (const Case& c : cases) {
        TweenManager local;
        float value = -1;
        // One loop is 32 frames. At 40 the second loop is 8/32 = 0.25 through, which Restart gives
        // as it is, Yoyo as 1 - 0.25 and Incremental as 1 + 0.25.
        local.FromTo(0.0f, 1.0f, [&](float v) { value = v; }, 0.5f).SetEase(&Ease::Linear).SetLoops(2, c.type);
        for (int i = 0; i < c.frames; ++i) {
            local.BeginFrame();
            local.Update(Frame, Frame);
        }
        EXPECT_FLOAT_EQ(value, c.expected) << static_cast<int>(c.type) << " after " << c.frames;
    }
}

TEST_F(Tweens, VectorAndColourTweensMoveEveryComponent) {
    Vector3 position(0);
    Color color(1, 1, 1, 0);
    tweens.To([&] { return position; }, [&](const Vector3& p) { position = p; }, Vector3(2, 4, -8), 1.0f)
        .SetEase(&Ease::Linear);
    tweens.To([&] { return color; }, [&](const Color& c) { color = c; }, Color(0, 0.5f, 1, 1), 1.0f).SetEase(&Ease::Linear);
    // A quarter of the way, each component moves by its own distance: red goes from 1 to 0.75,
    // green from 1 to 0.875, alpha from 0 to 0.25, and blue stays at 1.
    Step(16);
    EXPECT_EQ(position, Vector3(0.5f, 1, -2));
    EXPECT_EQ(color, Color(0.75f, 0.875f, 1, 0.25f));
}

TEST_F(Tweens, ASequencePlacesItsItemsOnOneTimeline) {
    float x = 0, y = 0;
    std::vector<std::string> events;
    // Append starts where the timeline ends so far, Join where the previous item starts. So x runs
    // 0 to 0.25 s, y 0 to 0.5 s, the callback sits at 0.5 s, the gap lasts until 0.75 s and the
    // last tween ends at 1 s.
    Sequence s = tweens.NewSequence();
    s.Append(tweens.FromTo(0.0f, 1.0f, [&](float v) { x = v; }, 0.25f).SetEase(&Ease::Linear))
        .Join(tweens.FromTo(0.0f, 2.0f, [&](float v) { y = v; }, 0.5f).SetEase(&Ease::Linear))
        .AppendCallback([&] { events.push_back("after both " + std::to_string(x) + " " + std::to_string(y)); })
        .AppendInterval(0.25f)
        .Append(tweens.FromTo(1.0f, 0.0f, [&](float v) { x = v; }, 0.25f).SetEase(&Ease::Linear))
        .OnComplete([&] { events.push_back("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    EXPECT_EQ(tweens.ActiveCount(), 1);  // the members run only through the sequence
    Step(8);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    Step(24);  // 0.5 s
    // One entry proves that the callback ran once, and its text that both tweens had written their
    // end values before it ran.
    EXPECT_EQ(events, std::vector<std::string>{"after both 1.000000 2.000000"});
    Step(24);  // 0.875 s: halfway through the last tween
    EXPECT_FLOAT_EQ(x, 0.5f);
    Step(8);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(events.back(), "done");
    EXPECT_FALSE(s.IsActive());
}

TEST_F(Tweens, ATimerOnlyCompletes) {
    int fired = 0;
    tweens.Timer(0).OnComplete([&] { ++fired; });
    Step();
    EXPECT_EQ(fired, 1);
}

TEST(AnimationCurves, EvaluateBetweenAndBeyondKeys) {
    const AnimationCurve linear = AnimationCurve::FromPoints({{0, 0}, {1, 10}, {2, 0}}, AnimationCurve::TangentMode::Linear);
    const AnimationCurve smooth = AnimationCurve::FromPoints({{0, 0}, {1, 10}, {2, 0}}, AnimationCurve::TangentMode::Smooth);
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    struct Case {
        const AnimationCurve* curve;
        float time, expected;
    };
    // Outside the keys the nearest end key's value holds. The ease follows 3t² - 2t³: at 0.25 that
    // is 0.1875 - 0.03125 = 0.15625.
    const Case cases[] = {
        {&linear, -1, 0},   {&linear, 0.5f, 5},   {&linear, 1.5f, 5},  {&linear, 3, 0},
        {&smooth, 1, 10},   {&smooth, 0.5f, 5},   // flat start, flat peak: symmetric S
        {&ease, 0.5f, 0.5f}, {&ease, 0.25f, 0.15625f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.time), c.expected, 1e-5f) << c.time;
    // Smooth: flat at the ends and at the peak, so slower than linear near the start.
    EXPECT_LT(smooth.Evaluate(0.25f), linear.Evaluate(0.25f));
    // A curve without keys evaluates to 0, so there is no first or last key to fall back on here.
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
}

TEST_F(Tweens, ACurveEaseMapsTheDurationOntoTheCurvesTimeRange) {
    // An authored curve over 0 … 2 s that overshoots: the tween of 1 s reads it at twice the rate.
    auto curve = std::make_shared<const AnimationCurve>(
        AnimationCurve::FromPoints({{0, 0}, {1, 1.5f}, {2, 1}}, AnimationCurve::TangentMode::Linear));
    float value = 0;
    tweens.FromTo(0.0f, 10.0f, [&](float v) { value = v; }, 1.0f).SetEase(curve);
    // Half of the tween's second is curve time 1, where the key 1.5 gives 10 * 1.5 = 15: an ease
    // result above 1 is not clamped.
    Step(32);
    EXPECT_FLOAT_EQ(value, 15.0f);
    Step(32);
    EXPECT_EQ(value, 10.0f);
}

struct Probe final : Component {};

TEST(TweenTargets, ATweenDiesSilentlyWithItsTargetObject) {
    Application app;
    Node& node = app.GetScenes().ActiveScene().CreateNode("moving");
    int writes = 0;
    bool killedHandler = false;
    Tween t = app.GetTweens()
                  .To(node, &Node::LocalScale, &Node::SetLocalScale, Vector3(2), 1.0f)
                  .OnKill([&] { killedHandler = true; });
    // A plain setter lambda names no object, so SetTarget has to tie this tween to the node. The
    // tween above is tied by passing the node to To.
    Tween counting = app.GetTweens().FromTo(0.0f, 1.0f, [&](float) { ++writes; }, 1.0f).SetTarget(node);
    app.StepFrames(8, Frame);
    EXPECT_GT(node.LocalScale().x, 1.0f);
    EXPECT_EQ(writes, 8);
    Destroy(node);
    app.StepFrames(8, Frame);
    EXPECT_EQ(writes, 9);  // the frame of destruction still ran its update phase
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(counting.IsActive());
    // OnKill stays silent when the target dies, so cleanup that must follow a node's destruction
    // cannot rely on it.
    EXPECT_FALSE(killedHandler);
}

}  // namespace
}  // namespace TOVAMI::Engine
