// Per-frame cost of the engine core: 10,000 running tweens and 1,000 suspended tasks stepped every
// frame, and whether a steady frame allocates. Allocations are counted by replacing the global
// operator new; the "allocs/frame" counter must read 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "AllocationCounter.h"
#include "engine/Application.h"


namespace {
using namespace TOVAMI::Engine;

// A fixed step makes every frame advance the same simulated time, however long it really took to
// run.
constexpr double FrameSeconds = 1.0 / 60.0;

// The coroutine keeps a reference to the caller's counter, so the counter must outlive it.
// RunFrames declares `resumes` before the task vector, so the tasks are destroyed first.
Task<> EveryFrame(long long& resumes) {
    for (;;) {
        co_await NextFrame();
        ++resumes;
    }
}

// At 1/60 s per frame this wait comes due only after about 60 million frames, so the task stays
// suspended during a normal run.
Task<> LongWait() { co_await WaitSeconds(1e6f); }

// The benchmarks below fill this by position, so the field order matters: {0, 0, 1000} means
// sleepers only.
struct Load {
    int Tweens = 0;
    int FrameTasks = 0;  // resumed every frame
    int Sleepers = 0;    // suspended on a far timer
};

void RunFrames(benchmark::State& state, const Load& load) {
    Application app;
    // Sized once and not resized afterwards: each tween writes through a raw pointer to its own
    // element, which a reallocation would leave dangling.
    std::vector<float> values(static_cast<std::size_t>(load.Tweens));
    app.GetTweens().Reserve(static_cast<std::size_t>(load.Tweens));
    app.GetTasks().Reserve(static_cast<std::size_t>(load.FrameTasks + load.Sleepers));
    for (int i = 0; i < load.Tweens; ++i) {
        float* slot = &values[static_cast<std::size_t>(i)];
        // Durations cycle through seven values from 1 to 2.5 seconds, so the tweens do not all
        // turn round on the same frame.
        app.GetTweens()
            .FromTo(0.0f, 1.0f, [slot](float v) { *slot = v; }, 1.0f + static_cast<float>(i % 7) * 0.25f)
            .SetLoops(-1, LoopType::Yoyo);
    }
    long long resumes = 0;
    std::vector<Task<>> tasks;
    for (int i = 0; i < load.FrameTasks; ++i) tasks.push_back(EveryFrame(resumes));
    for (int i = 0; i < load.Sleepers; ++i) tasks.push_back(LongWait());
    app.StepFrames(10, FrameSeconds);  // warm up: every queue at its working size

    // Taken after the warm-up, so allocations made while creating the load and settling the queues
    // are left out.
    const long long before = TOVAMI::Bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        app.StepFrame(FrameSeconds);
        ++frames;
    }
    const long long allocated = TOVAMI::Bench::Allocations() - before;
    benchmark::DoNotOptimize(values.data());
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.counters["tweens"] = app.GetTweens().ActiveCount();
    state.counters["waiting tasks"] = static_cast<double>(app.GetTasks().WaitingCount());
    // Catches a run whose tasks never resumed, which would otherwise report a flatteringly cheap
    // frame. Loads without per-frame tasks are exempt, as zero resumes is right for them.
    if (resumes == 0 && load.FrameTasks > 0) state.SkipWithError("tasks did not run");
}

void BM_Frame_10kTweens_1kTasks(benchmark::State& state) { RunFrames(state, {10000, 1000, 0}); }
void BM_Frame_10kTweens(benchmark::State& state) { RunFrames(state, {10000, 0, 0}); }
void BM_Frame_1kTasksEveryFrame(benchmark::State& state) { RunFrames(state, {0, 1000, 0}); }
void BM_Frame_1kTasksOnTimers(benchmark::State& state) { RunFrames(state, {0, 0, 1000}); }
void BM_Frame_Empty(benchmark::State& state) { RunFrames(state, {0, 0, 0}); }

BENCHMARK(BM_Frame_10kTweens_1kTasks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_10kTweens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_1kTasksEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_1kTasksOnTimers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Empty)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
