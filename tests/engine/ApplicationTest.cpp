/*
 * Steps a whole Application by hand and checks what components, a coroutine, a tween and frame
 * hooks see in each frame, then tests the stopwatch and the frame limiter alone. Callbacks append
 * words to a trace vector that is compared with a complete expected list, so a missing, extra or
 * misplaced call fails. Times are passed in as steps, set on a ManualClock or given as plain
 * numbers, so the results do not depend on the speed of the machine.
 */
#include "engine/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace TOVAMI::Engine {
namespace {

// Keeps a pointer to the caller's vector, so the vector has to outlive the component and the
// application that owns it.
struct Recorder final : Component {
    std::vector<std::string>* trace;
    bool throwInUpdate = false;
    explicit Recorder(std::vector<std::string>& t) : trace(&t) {}
    void Start() override { trace->push_back("start"); }
    // The word is pushed before the throw, so the trace shows that the update was reached even
    // when it fails.
    void Update() override {
        trace->push_back("update");
        if (throwInUpdate) throw std::runtime_error("update failed");
    }
    void LateUpdate() override { trace->push_back("late"); }
    void OnApplicationFocus(bool focus) override { trace->push_back(focus ? "focus" : "blur"); }
    void OnApplicationQuit() override { trace->push_back("quit"); }
};

Task<> FrameTasks(std::vector<std::string>& trace) {
    for (int i = 0; i < 2; ++i) {
        co_await NextFrame();
        trace.push_back("task");
        co_await EndOfFrame();
        trace.push_back("end of frame");
    }
}

TEST(ApplicationFrames, PhasesRunInTheirFixedOrder) {
    std::vector<std::string> trace;
    {
        // The inner block destroys the application before the comparison, because "quit" is only
        // traced during its destruction.
        Application app;
        app.GetScenes().ActiveScene().CreateNode("n").AddComponent<Recorder>(trace);
        // A timer of length 0 still completes inside a frame, between the tasks and LateUpdate,
        // and only once.
        app.GetTweens().Timer(0).OnComplete([&] { trace.push_back("tween"); });
        app.AddFrameHook(FramePhase::Render, [&] { trace.push_back("render hook"); });
        app.AddFrameHook(FramePhase::EndOfFrame, [&] { trace.push_back("frame end hook"); });
        // Started before the first step, the task resumes from NextFrame in that very first frame.
        FrameTasks(trace);
        app.StepFrames(2, 0.01);
        app.NotifyFocus(false);
    }
    const std::vector<std::string> expected = {
        "start", "update", "task", "tween", "late", "render hook", "end of frame", "frame end hook",
        "update", "task", "late", "render hook", "end of frame", "frame end hook",
        "blur", "quit",
    };
    EXPECT_EQ(trace, expected);
}

TEST(ApplicationFrames, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    ScopedLogCapture log;
    std::vector<std::string> trace;
    Application app;
    Recorder& r = app.GetScenes().ActiveScene().CreateNode("faulty").AddComponent<Recorder>(trace);
    r.throwInUpdate = true;
    app.StepFrame(0.01);
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "update", "late"}));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Exception in Update of 'faulty': update failed"});
}

TEST(ApplicationFrames, TimeValuesPerFrame) {
    Application app;
    Time& time = app.GetTime();
    app.StepFrame(0.25);
    EXPECT_EQ(time.FrameCount(), 1);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.25f);  // the first frame measures from start-up
    time.SetTimeScale(0.5f);
    app.StepFrame(0.25);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.25f);
    // Game time adds scaled steps, 0.25 + 0.125 = 0.375, while real time adds the raw ones to 0.5.
    EXPECT_FLOAT_EQ(time.GameTime(), 0.375f);
    EXPECT_DOUBLE_EQ(time.RealtimeSinceStartup(), 0.5);
    EXPECT_FLOAT_EQ(time.SmoothDeltaTime(), 0.25f + (0.125f - 0.25f) * 0.2f);
    app.StepFrame(2.0);  // a stall: the scaled step is capped
    EXPECT_FLOAT_EQ(time.DeltaTime(), time.MaximumDeltaTime() * 0.5f);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 2.0f);
}

TEST(Clocks, StopwatchCountsWholeMilliseconds) {
    ManualClock clock(100);
    Stopwatch watch(clock);
    watch.Start();
    clock.Advance(0.0019);
    EXPECT_EQ(watch.ElapsedMilliseconds(), 1);
    watch.Stop();
    clock.Advance(5);
    EXPECT_EQ(watch.ElapsedMilliseconds(), 1);
    watch.Start();  // continues
    clock.Advance(0.0011);
    // The fraction survives the stop: 1.9 ms + 1.1 ms = 3 ms, where adding whole milliseconds
    // would give 2.
    EXPECT_EQ(watch.ElapsedMilliseconds(), 3);
    watch.Reset();
    EXPECT_EQ(watch.ElapsedMilliseconds(), 0);
    EXPECT_FALSE(watch.IsRunning());
}

TEST(Clocks, FrameLimiterKeepsTheRateWithoutDrift) {
    FrameLimiter limiter;
    EXPECT_EQ(limiter.NextFrameStart(1.0), 1.0);  // uncapped
    // At 50 frames per second the slots are 0.02 s apart, and a slot follows from the previous
    // one.
    limiter.SetTargetFrameRate(50);
    EXPECT_DOUBLE_EQ(limiter.NextFrameStart(0.0), 0.02);
    EXPECT_DOUBLE_EQ(limiter.NextFrameStart(0.021), 0.04);  // a late start does not shift the grid
    EXPECT_DOUBLE_EQ(limiter.NextFrameStart(0.5), 0.52);    // after a stall it restarts
}

}  // namespace
}  // namespace TOVAMI::Engine
