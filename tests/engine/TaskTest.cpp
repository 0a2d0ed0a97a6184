/*
 * Checks when coroutine tasks resume, how they pass on values and failures, and what ends them. A
 * task runs at once up to its first unmet wait; after that the application resumes it as the test
 * steps frames of a fixed 1/64 s, so the expected frame numbers can be exact. Tasks report back
 * through references to the test's locals, which must therefore outlive them. Some tests build a
 * local application, whose frames then drive the tasks started while it lives.
 */
#include "engine/Task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"

namespace TOVAMI::Engine {
namespace {

// 1/64 s is exact in float: game time after n frames at scale 0.5 is exactly n/128.
constexpr double Frame = 1.0 / 64.0;

// Shared by the suites below through aliases, which give each suite its own name in the test
// output. A fresh application per test makes the frame count start at 0.
struct Fixture : ::testing::Test {
    Application app;
    void Step(int frames = 1) { app.StepFrames(frames, Frame); }
    long long FrameCount() const { return app.GetTime().FrameCount(); }
};

// Records when it is destroyed, to see that a cancelled task's frame is released.
struct Guard {
    // Must point to a flag that outlives the task, as it is written while the task's frame is
    // being destroyed.
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

// Writes the frame number after the wait and not before, so a caller that starts from -1 can tell
// "still waiting" from "resumed".
Task<> RecordAfterGameSeconds(float seconds, const Application& app, long long& frame) {
    co_await WaitSeconds(seconds);
    frame = app.GetTime().FrameCount();
}

Task<> RecordAfterRealtime(int milliseconds, const Application& app, long long& frame) {
    co_await WaitRealtime(milliseconds);
    frame = app.GetTime().FrameCount();
}

using TaskWaits = Fixture;

TEST_F(TaskWaits, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    app.GetTime().SetTimeScale(0.5f);
    long long game = -1, real = -1;
    Task<> a = RecordAfterGameSeconds(1.0f, app, game);
    Task<> b = RecordAfterRealtime(1000, app, real);
    Step(63);
    EXPECT_EQ(real, -1);
    Step();
    EXPECT_EQ(real, 64);  // one real second at 64 frames per second
    // 127 frames in all: game time is 127/128 s, one frame short of the second.
    Step(63);
    EXPECT_EQ(game, -1);
    Step();
    EXPECT_EQ(game, 128);  // one game second takes two real seconds at scale 0.5
    EXPECT_TRUE(a.IsCompleted());
    EXPECT_TRUE(b.IsCompleted());
}

TEST_F(TaskWaits, ZeroTimeScaleFreezesGameTimeWaits) {
    long long game = -1;
    Task<> t = RecordAfterGameSeconds(0.25f, app, game);
    // Set after the wait has begun: a wait already under way must freeze too.
    app.GetTime().SetTimeScale(0);
    Step(100);
    EXPECT_EQ(game, -1);
    app.GetTime().SetTimeScale(1);
    Step(16);
    // 100 frozen frames add nothing, then 16 × 1/64 s makes the 0.25 s: 100 + 16 = 116.
    EXPECT_EQ(game, 116);
}

Task<> Trace(std::vector<std::string>& trace, Application& app) {
    trace.push_back("start " + std::to_string(app.GetTime().FrameCount()));
    co_await NextFrame();
    trace.push_back("next " + std::to_string(app.GetTime().FrameCount()));
    // Awaited from within frame 3, this resumes later in that same frame, where the other waits
    // would go to frame 4.
    co_await EndOfFrame();
    trace.push_back(std::string(app.CurrentPhase() == FramePhase::EndOfFrame ? "end-phase " : "wrong-phase ") +
                    std::to_string(app.GetTime().FrameCount()));
    // A wait of zero seconds still suspends and does not fall through, hence "zero 4" after
    // "end-phase 3".
    co_await WaitSeconds(0);
    trace.push_back("zero " + std::to_string(app.GetTime().FrameCount()));
}

TEST_F(TaskWaits, EveryWaitResumesInALaterFrameExceptEndOfFrame) {
    std::vector<std::string> trace;
    Step(2);
    Task<> t = Trace(trace, app);  // created between frames 2 and 3
    Step(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"start 2", "next 3", "end-phase 3", "zero 4"}));
}

TEST_F(TaskWaits, WaitUntilChecksAtOnceThenOncePerFrame) {
    int checks = 0;
    bool flag = true;
    bool passed = false;
    auto waiter = [](bool& flag, int& checks, bool& passed) -> Task<> {
        // Counts its own calls, which shows how often the condition is evaluated and not merely
        // that the wait ends.
        co_await WaitUntil([&] {
            ++checks;
            return flag;
        });
        passed = true;
    };
    Task<> immediate = waiter(flag, checks, passed);
    EXPECT_TRUE(passed);  // true at once: no suspension
    EXPECT_EQ(checks, 1);

    flag = false;
    passed = false;
    checks = 0;
    Task<> later = waiter(flag, checks, passed);
    Step(3);
    // One check at the co_await itself, then one in each of the three frames: 1 + 3 = 4.
    EXPECT_EQ(checks, 4);
    EXPECT_FALSE(passed);
    flag = true;
    Step();
    EXPECT_TRUE(passed);
}

// ---- composition ---------------------------------------------------------------------------

Task<int> Answer(const bool& ready, int value) {
    // Holds a reference, so the test can flip the flag between frames and the next check sees it.
    co_await WaitUntil([&ready] { return ready; });
    co_return value;
}

// The -1 is never looked at here: the race below asks which task finished, not what it returned.
Task<int> Timeout(int milliseconds) {
    co_await WaitRealtime(milliseconds);
    co_return -1;
}

using TaskComposition = Fixture;

TEST_F(TaskComposition, AwaitingATaskGivesItsValue) {
    bool ready = false;
    int got = 0;
    // The assignment waits for the inner task's value, so got stays 0 until then; one frame is
    // enough for both the inner task and this one to finish.
    auto outer = [](const bool& ready, int& got) -> Task<> { got = co_await Answer(ready, 42); };
    Task<> t = outer(ready, got);
    Step(5);
    EXPECT_EQ(got, 0);
    ready = true;
    Step();
    EXPECT_EQ(got, 42);
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(TaskComposition, WhenAnyGivesTheAnswerOrTheTimeout) {
    struct Case {
        int answerAfterFrames;  // −1: never
        int expectedWinner;
        long long expectedFrame;
    };
    // An answer set before the tenth step wins as index 0 in frame 10. Without an answer the
    // timeout wins as index 1 after 3 s × 64 = 192 frames, within the 200 that are stepped.
    for (const Case c : {Case{10, 0, 10}, Case{-1, 1, 192}}) {
        Application local;
        bool ready = false;
        int winner = -1;
        long long frame = -1;
        auto race = [](const bool& ready, int& winner, long long& frame, Application& app) -> Task<> {
            winner = co_await WhenAny(Answer(ready, 7), Timeout(3000));
            frame = app.GetTime().FrameCount();
        };
        Task<> t = race(ready, winner, frame, local);
        for (int i = 1; i <= 200; ++i) {
            // Set before the step, so frame i itself already sees the answer. With -1 this never
            // matches.
            if (i == c.answerAfterFrames) ready = true;
            local.StepFrame(Frame);
        }
        EXPECT_EQ(winner, c.expectedWinner) << "answer after " << c.answerAfterFrames;
        EXPECT_EQ(frame, c.expectedFrame) << "answer after " << c.answerAfterFrames;
    }
}

// Throws in the frame numbered by the argument, counted from the call; with 0 it would throw
// before any suspension.
Task<> Fails(int afterFrames) {
    for (int i = 0; i < afterFrames; ++i) co_await NextFrame();
    throw std::runtime_error("broken");
}

TEST_F(TaskComposition, AFailureReachesTheAwaitingTask) {
    std::string caught;
    auto outer = [](std::string& caught) -> Task<> {
        try {
            co_await Fails(2);
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    ScopedLogCapture log;
    Task<> t = outer(caught);
    Step(3);
    EXPECT_EQ(caught, "broken");
    EXPECT_TRUE(log.Errors().empty());  // handled, so not logged
}

TEST_F(TaskComposition, AnUnawaitedFailureIsLoggedAndEndsOnlyThatTask) {
    ScopedLogCapture log;
    int ticks = 0;
    auto ticker = [](int& ticks) -> Task<> {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    };
    Task<> other = ticker(ticks);
    // Dropping the returned task does not cancel it: it still resumes in the next frame and throws
    // there, with nobody awaiting it.
    Fails(1);  // fire and forget
    Step(4);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Unhandled exception in a task: broken"});
    // One tick at creation plus one in each of four frames; the other task's failure in the first
    // of them cost it none.
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(other.IsDone());
}

TEST_F(TaskComposition, CancellingAnAwaitedTaskThrowsIntoItsAwaiter) {
    bool destroyed = false;
    bool sawCancel = false;
    auto inner = [](bool& destroyed) -> Task<> {
        Guard guard{&destroyed};
        co_await WaitSeconds(100);
    };
    Task<> child = inner(destroyed);
    // Takes the task by value while the test keeps its own copy; both refer to the same running
    // task, so cancelling through one is felt by the awaiter of the other.
    auto outer = [](Task<> child, bool& sawCancel) -> Task<> {
        try {
            co_await child;
        } catch (const TaskCanceledError&) {
            sawCancel = true;
        }
    };
    Task<> parent = outer(child, sawCancel);
    Step();
    // Takes effect inside the call: the checks below hold without another frame. The parent counts
    // as completed, not cancelled, because it caught the error.
    child.Cancel();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(child.IsCanceled());
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(parent.IsCompleted());
}

// ---- ownership -----------------------------------------------------------------------------

struct Owner final : Component {};

// Ticks at once, then every seventh frame, as 6/64 s falls short of 0.1 s and 7/64 s does not. In
// 20 frames that is the start, frame 7 and frame 14: three ticks.
Task<> Tick(int& ticks, bool& destroyed) {
    Guard guard{&destroyed};
    for (;;) {
        ++ticks;
        co_await WaitSeconds(0.1f);
    }
}

// The inner task is known to this one alone, so stopping it depends on cancellation passing from
// the awaiting task down to the awaited one.
Task<> TickThroughChild(int& ticks, bool& destroyed) { co_await Tick(ticks, destroyed); }

TEST_F(TaskComposition, AnOwnedTaskStopsWithItsOwner) {
    // Directly owned, and owned through the task that awaits it: both must stop.
    for (const bool throughChild : {false, true}) {
        Application local;
        Node& node = local.GetScenes().ActiveScene().CreateNode("owner");
        Owner& owner = node.AddComponent<Owner>();
        int ticks = 0;
        bool destroyed = false;
        owner.Run(throughChild ? TickThroughChild(ticks, destroyed) : Tick(ticks, destroyed));
        local.StepFrames(20, Frame);
        const int before = ticks;
        EXPECT_GT(before, 1);
        Destroy(node);
        EXPECT_FALSE(destroyed);  // the node lives until the end of the frame
        local.StepFrame(Frame);
        EXPECT_TRUE(destroyed) << "through child: " << throughChild;
        // Long enough for several more ticks, so a task that had survived its owner would show up
        // in the count.
        local.StepFrames(40, Frame);
        EXPECT_LE(ticks, before + 1);  // the last frame may still tick before destruction
        EXPECT_EQ(local.GetTasks().WaitingCount(), 0u);
    }
}

TEST_F(TaskComposition, ShuttingDownCancelsWaitingTasks) {
    bool destroyed = false;
    int ticks = 0;
    {
        Application local;
        // Neither kept nor owned by a component, so the application's end is what has to release
        // it. The flag lives outside the block to be readable afterwards.
        Tick(ticks, destroyed);
        local.StepFrames(3, Frame);
    }
    EXPECT_TRUE(destroyed);
}

// Uses no fixture, since that would create an application. The wait throws inside the coroutine,
// where it can be caught, and the task is complete as soon as the call returns.
TEST(TaskWithoutApplication, WaitingOutsideAnApplicationFails) {
    std::string message;
    auto t = [](std::string& message) -> Task<> {
        try {
            co_await NextFrame();
        } catch (const std::logic_error& e) {
            message = e.what();
        }
    }(message);
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(message, "a task can wait only while an application is running");
}

}  // namespace
}  // namespace TOVAMI::Engine
