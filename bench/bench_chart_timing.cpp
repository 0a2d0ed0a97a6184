// Per-call cost of the per-frame chart evaluation: easing curves, custom curves, event values
// and travelled distances. Each benchmark also reports the heap allocations per call, which must
// be zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "chart/ChartData.h"
#include "chart/ChartUtility.h"
#include "chart/CustomEasingUtility.h"
#include "chart/EaseUtility.h"
#include "chart/GameplayUtility.h"


namespace {

using namespace TOVAMI::Data;
using namespace TOVAMI::Utils;

constexpr std::size_t InputCount = 4096;  // a power of two: inputs cycle with a mask

// Inputs are drawn ahead of time so the random generator's cost stays out of the timed loop. The
// fixed seed repeats the same values on each run.
std::vector<float> UniformInputs(float from, float to, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(from, to);
    std::vector<float> values(InputCount);
    for (float& v : values) v = dist(rng);
    return values;
}

// Runs `call(input)` once per iteration and reports allocations per call.
template <class Call>
void Measure(benchmark::State& state, const std::vector<float>& inputs, Call call) {
    // `call` is a template parameter, so the compiler can inline it without an indirect call
    // adding to the small times measured here.
    std::size_t i = 0;
    // Read after the caller has built its inputs and data, so setup allocations do not count. The
    // counter covers the whole program, so an allocation on another thread during the loop would
    // show up too.
    const long long before = TOVAMI::Bench::Allocations();
    for (auto _ : state) {
        // The mask wraps the index without a division: 4096 & 4095 is 0 and 4097 & 4095 is 1.
        benchmark::DoNotOptimize(call(inputs[i++ & (InputCount - 1)]));
    }
    const long long after = TOVAMI::Bench::Allocations();
    // This is an average, so a rare allocation shows as a small fraction: one in 1000 calls reads
    // 0.001, not 0.
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}

void BM_Ease(benchmark::State& state) {
    const auto type = static_cast<std::int32_t>(state.range(0));
    const std::vector<float> times = UniformInputs(0, 1, 1);
    Measure(state, times, [type](float t) { return EaseUtility::Evaluate(type, t, 1.0f); });
}
// DenseRange includes both ends, giving 31 separate benchmarks, one for each type number that
// MixedEvents also cycles through with k % 31.
BENCHMARK(BM_Ease)->DenseRange(0, 30);

void BM_EaseRangeCut(benchmark::State& state) {
    // Times spread over 0 to 2, the same span as the 2.0f passed to Evaluate.
    const std::vector<float> times = UniformInputs(0, 2, 2);
    Measure(state, times, [](float t) { return EaseUtility::Evaluate(EaseUtility::Ease::OutBack, t, 2.0f, 0.2f, 0.9f); });
}
BENCHMARK(BM_EaseRangeCut);

// Arg 0: a typical smooth curve; arg 1: a curve with flat stretches (table guess and bisection).
void BM_Bezier(benchmark::State& state) {
    // Constructed once before the loop, so only evaluation is timed. The lambda holds a reference,
    // which stays valid because Measure finishes before `data` goes away.
    const CustomEasingUtility::BezierData data =
        state.range(0) == 0 ? CustomEasingUtility::BezierData(0.25f, 0.1f, 0.25f, 1)
                            : CustomEasingUtility::BezierData(1, 0, 0, 1);
    const std::vector<float> xs = UniformInputs(0, 1, 3);
    Measure(state, xs, [&data](float x) { return CustomEasingUtility::Evaluate(data, x); });
}
BENCHMARK(BM_Bezier)->Arg(0)->Arg(1);

void BM_SampledCurve(benchmark::State& state) {
    std::vector<float> samples(128);
    // A square curve from exactly 0 at k = 0 to exactly 1 at k = 127; k = 64 gives 4096 / 16129,
    // about 0.254.
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<float>(k * k) / (127.0f * 127.0f);
    const std::vector<float> xs = UniformInputs(0, 1, 4);
    Measure(state, xs, [&samples](float x) { return CustomEasingUtility::Evaluate(samples, x); });
}
BENCHMARK(BM_SampledCurve);

// 10,000 sorted events of mixed easings, a fifth of them shaped by custom curves.
std::vector<TrackEvent> MixedEvents(int count) {
    std::vector<TrackEvent> list(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        TrackEvent& e = list[static_cast<std::size_t>(k)];
        // Events start every 0.05 and last 0.04, so event 10 runs from 0.5 to 0.54 and a gap of
        // 0.01 follows. About a fifth of uniformly drawn times therefore fall between events.
        e.StartTime = static_cast<float>(k) * 0.05f;
        e.EndTime = e.StartTime + 0.04f;
        e.StartValue = static_cast<float>(k % 7);
        e.EndValue = static_cast<float>(k % 5);
        e.EasingType = k % 31;
        // Every fifth event alternates between curves 0 and 1: k = 0 gives 0, k = 5 gives 1, k =
        // 10 gives 0. The rest carry -1. A caller that passes a curve list needs at least two
        // entries in it.
        e.CustomEasingIndex = k % 5 == 0 ? (k / 5) % 2 : -1;
    }
    return list;
}

// The lookup alone, without evaluating the found event.
void BM_EventLookup(benchmark::State& state) {
    constexpr int count = 10000;
    const std::vector<TrackEvent> events = MixedEvents(count);
    // Times cover the whole list, 0 to 10000 * 0.05 = 500, in random order, so successive lookups
    // land far apart rather than on neighbouring events.
    const std::vector<float> nows = UniformInputs(0, count * 0.05f, 5);
    Measure(state, nows, [&](float now) { return GameplayUtility::FindEventIndex(now, events); });
}
BENCHMARK(BM_EventLookup);

void BM_EventValue(benchmark::State& state) {
    constexpr int count = 10000;
    // The order of insertion matters: MixedEvents refers to these curves by position, 0 for the
    // Bezier and 1 for the sampled one.
    CustomEasingList curves;
    auto bezier = std::make_unique<CustomEasingDataBezier>();
    bezier->CurrentData.emplace(0.42f, 0, 0.58f, 1);
    curves.push_back(std::move(bezier));
    auto sampled = std::make_unique<CustomEasingDataMathExp>();
    sampled->CurrentData = std::vector<float>(128, 0.5f);
    curves.push_back(std::move(sampled));

    std::vector<TrackEvent> list = MixedEvents(count);
    // Made once, by move, before measuring, so building the list is not part of the counted calls.
    const EventList events = std::move(list);
    // Same range and seed as BM_EventLookup, so both run over identical times and their difference
    // shows the cost beyond the lookup.
    const std::vector<float> nows = UniformInputs(0, count * 0.05f, 5);
    Measure(state, nows, [&](float now) { return GameplayUtility::GetValueFromTrackEvent(now, events, 0, &curves); });
}
BENCHMARK(BM_EventValue);

// A layer prepared from 10,000 speed events (a timeline of about 20,000 segments).
void BM_LayerDistance(benchmark::State& state) {
    constexpr int count = 10000;
    ChartData chart;
    TrackData track;
    track.Notes.emplace();
    track.EventLayers = std::vector<EventLayerData>(1);
    std::vector<TrackEvent> speeds(count);
    for (int k = 0; k < count; ++k) {
        TrackEvent& e = speeds[static_cast<std::size_t>(k)];
        e.StartTime = static_cast<float>(k) * 0.05f;
        // Each event lasts 0.03 and leaves a gap of 0.02 before the next. Events and gaps together
        // account for the roughly 20,000 segments.
        e.EndTime = e.StartTime + 0.03f;
        e.StartValue = static_cast<float>(k % 9);
        e.EndValue = static_cast<float>(k % 4);
        e.EasingType = k % 31;
    }
    (*track.EventLayers)[0].SpeedEvent = std::move(speeds);
    chart.Tracks = std::vector<TrackData>{std::move(track)};
    // Must run once the speed events are inside the chart and before any distance is asked for,
    // since the benchmark measures the prepared layer. Doing it here keeps the preparation out of
    // the timing.
    ChartUtility::InitSpeedEvents(chart);
    const EventLayerData& layer = (*chart.Tracks)[0].EventLayers->front();

    // The range of -5 to 505 also exercises times before the first event and after the last one,
    // which ends at about 499.98.
    const std::vector<float> times = UniformInputs(-5, count * 0.05f + 5, 6);
    Measure(state, times, [&layer](float t) { return GameplayUtility::GetLayerDistance(t, layer); });
}
BENCHMARK(BM_LayerDistance);

}  // namespace

BENCHMARK_MAIN();
