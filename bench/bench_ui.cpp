// The UI kit on the widget demo (every widget in glass panels, a scrolled song list, the popup
// manager) in the headless host, which records every draw: the cost of a frame when nothing
// changes (layout checks, state looks, scroll views, drawing), which must allocate nothing, and
// of frames whose layout is redone (a row of the song list shown and hidden in turn); and a still
// frame without a renderer, which is the layout checks and state looks alone. The empty host is
// the baseline. Allocations are counted by replacing the global operator new.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "app/UiDemo.h"
#include "common/GameTheme.h"
#include "engine/Application.h"
#include "engine/headless/HeadlessHost.h"

namespace {

using namespace TOVAMI;
using Engine::Headless::HeadlessHost;

void RunFrames(benchmark::State& state, bool demo, bool relayout) {
    GameUI::InstallGameTheme("en");
    HeadlessHost host;
    Engine::Node* row = nullptr;
    if (demo) {
        const App::UiDemoView view = App::BuildUiDemo(host.App().GetScenes().ActiveScene());
        row = &view.Songs.Content()->GetNode().Child(3);
    }
    host.StepSeconds(2);  // settled: laid out, every fade done
    if (relayout) {  // the first hide and show grow what they touch to its working size
        for (int i = 0; i < 4; ++i) {
            row->SetActive(!row->ActiveSelf());
            host.Step();
        }
    }
    const long long before = Bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        if (relayout) row->SetActive(!row->ActiveSelf());
        host.Step();
        ++frames;
    }
    const long long allocated = Bench::Allocations() - before;
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.counters["draws"] = static_cast<double>(host.Renderer().LastFrame().size());
}

// The same demo in a bare application: no drawing, so what is left is layout and looks.
void BM_UiDemo_Still_NoDrawing(benchmark::State& state) {
    GameUI::InstallGameTheme("en");
    Engine::Application app;
    App::BuildUiDemo(app.GetScenes().ActiveScene());
    app.StepFrames(120, 1.0 / 60);
    const long long before = Bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        app.StepFrame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? static_cast<double>(Bench::Allocations() - before) / static_cast<double>(frames) : 0;
}

void BM_EmptyHost(benchmark::State& state) { RunFrames(state, false, false); }
void BM_UiDemo_Still(benchmark::State& state) { RunFrames(state, true, false); }
void BM_UiDemo_RelayoutEveryFrame(benchmark::State& state) { RunFrames(state, true, true); }

BENCHMARK(BM_EmptyHost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiDemo_Still)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiDemo_RelayoutEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiDemo_Still_NoDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
