// The mixer callback under a heavy load: looping music through a gliding low-pass and high-pass,
// plus 32 hit-sound voices, at 48 kHz, through the master limiter (the sum peaks far above full
// scale, so the limiter works on every frame: its dearest case). Prints the callback's CPU time as
// a share of the buffer's duration and counts heap allocations made inside Render (there must be
// none); limiter=0 shows the same load without the limiter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "AllocationCounter.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HitSoundPlayer.h"
#include "engine/audio/Mixer.h"

namespace {
using TOVAMI::Bench::Allocations;
}  // namespace

namespace {

using namespace TOVAMI::Engine::Audio;

constexpr int Rate = 48000;

ClipPtr Noise(double seconds, float amplitude, unsigned seed) {
    const auto frames = static_cast<std::size_t>(seconds * Rate);
    std::vector<float> data(frames * 2);
    unsigned state = seed;
    for (float& sample : data) {
        state = state * 1664525u + 1013904223u;
        sample = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return std::make_shared<const AudioClip>("noise", Rate, std::move(data));
}

void BM_MixerCallback(benchmark::State& state) {
    const int bufferFrames = static_cast<int>(state.range(0));
    const int hitVoices = static_cast<int>(state.range(1));
    MixerLimits limits;
    limits.MasterLimiter = state.range(2) != 0;
    Mixer mixer(Rate, limits);
    AudioSource music(mixer);
    music.SetClip(Noise(20.0, 0.3f, 1));
    music.SetLoop(true);
    music.SetFilter(FilterKind::LowPass, {true, 22000, 1});
    music.SetFilter(FilterKind::HighPass, {true, 10, 1});
    music.Play();

    HitSoundPlayer hits(mixer, nullptr, 48);
    std::vector<int> sounds;
    for (unsigned i = 0; i < 3; ++i) sounds.push_back(hits.Load(Noise(0.25 + 0.1 * i, 0.1f, 7 + i)));
    for (int v = 0; v < hitVoices; ++v) hits.Play(sounds[static_cast<std::size_t>(v) % 3], {0.8f, 0, 0, true});

    std::vector<float> out(static_cast<std::size_t>(bufferFrames) * 2);

    // The counter must see an allocation made while counting, or its zero would prove nothing.
    const long long probeBefore = Allocations();
    int* probe = new int(1);
    benchmark::DoNotOptimize(probe);
    delete probe;
    state.counters["counter_works"] = Allocations() - probeBefore == 1 ? 1 : 0;
    long long allocationsInRender = 0;

    long iteration = 0;
    double seconds = 0;
    double peak = 0;
    for (auto _ : state) {
        // Keep both filters gliding all the time: the costliest path (coefficients every 32 frames).
        if (iteration % 16 == 0) {
            const bool down = (iteration / 16) % 2 == 0;
            music.SetFilterCutoff(FilterKind::LowPass, down ? 300.0f : 22000.0f, 0.5f);
            music.SetFilterCutoff(FilterKind::HighPass, down ? 2000.0f : 10.0f, 0.5f);
            mixer.Update();
        }
        ++iteration;
        const auto start = std::chrono::steady_clock::now();
        const long long before = Allocations();
        mixer.Render(out.data(), bufferFrames);
        allocationsInRender += Allocations() - before;
        const auto end = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(end - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        benchmark::DoNotOptimize(out.data());
        for (const float sample : out) peak = std::max(peak, static_cast<double>(std::abs(sample)));
    }
    const double bufferSeconds = static_cast<double>(bufferFrames) / Rate;
    state.counters["cpu_%_of_buffer"] = 100.0 * (seconds / static_cast<double>(iteration)) / bufferSeconds;
    state.counters["voices"] = mixer.ActiveVoiceCount();
    state.counters["peak"] = peak;
    state.counters["allocs_in_render"] = static_cast<double>(allocationsInRender);
}

BENCHMARK(BM_MixerCallback)
    ->ArgNames({"frames", "hits", "limiter"})
    ->Args({512, 32, 1})
    ->Args({512, 32, 0})
    ->Args({64, 32, 1})
    ->Args({4096, 32, 1})
    ->Args({512, 0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
