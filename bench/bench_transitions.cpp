// The loading screen into the central scene on the desktop's terms: real clock, pictures decoded
// by the desktop's image decoder on the workers, frames paced at 60 fps. Prints the main thread's
// longest frame while the overlay shows, and the frame that builds the central scene, with the
// scene's pictures and music loaded behind the overlay (the game's way) and without (everything
// decoded by the builder in the activation frame).
//
//   bench_transitions [--runs N] [--content DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/GameTheme.h"
#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/headless/RecordingRenderer.h"
#include "engine/sdl/SdlImage.h"
#include "app/GameServices.h"
#include "profile/TovPrefs.h"
#include "screens/CentralScene.h"
#include "screens/TransitionManager.h"
#include "screens/TransitionOverlay.h"

namespace {

using namespace TOVAMI;
using Clock = std::chrono::steady_clock;
using TOVAMI::Global::SceneDatabase;

double Millis(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Takes its own copy to sort, so the caller's list keeps its run order. An even count gives the
// upper of the two middle values, not their average: for {1, 2, 3, 4} the index is 2 and the
// result 3. The list must not be empty; main ensures that by doing at least one run.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    double Longest = 0;     // ms: the longest frame but the one that builds the scene
    double Activation = 0;  // ms: the frame that builds the scene
};

// Plays the transition once in a newly built application and times each RunFrame call until the
// scene is loaded and the overlay is gone.
Figures Run(const std::filesystem::path& content, bool preload) {
    Engine::SteadyClock clock;
    Engine::Headless::RecordingRenderer renderer;
    Engine::Sdl::SdlImageDecoder decoder;
    Engine::EngineServices services;
    // The services take plain addresses of these locals, which are declared before app and
    // therefore destroyed after it.
    services.Clock = &clock;
    services.Renderer = &renderer;
    services.ImageDecoder = &decoder;
    services.ContentDirectory = content;
    Engine::Application app(std::move(services));
    Global::GameServices::Install(app);
    GameUI::BuildTransitionManager(app);
    app.GetScenes().Register(SceneDatabase::Home.Name, GameUI::Central::BuildCentralScene);
    // Set in both cases, so the run without preloading passes an empty Preload explicitly instead
    // of relying on what was set earlier.
    GameUI::TransitionManager::SetPreload(
        SceneDatabase::Home.Name,
        preload ? GameUI::TransitionManager::Preload(GameUI::Central::PreloadCentralScene)
                : GameUI::TransitionManager::Preload());
    // This frame runs before the handler is added and the timing starts, so its cost enters
    // neither figure.
    app.RunFrame();

    bool built = false;
    app.GetScenes().SceneLoaded().Add([&](Engine::Scene&) { built = true; });
    GameUI::TransitionManager::ResetSceneName();
    GameUI::TransitionManager::DoScene(SceneDatabase::Home, GameUI::TransitionType::Loading);
    Figures figures;
    Clock::time_point next = Clock::now();
    bool measured = false;
    // Until the scene has loaded, measured keeps the loop going even in frames where the screen is
    // not covered yet.
    while (!measured || app.GetScenes().IsScreenCovered()) {
        const bool before = built;
        const Clock::time_point start = Clock::now();
        app.RunFrame();
        const double took = Millis(start, Clock::now());
        // Only the frame in which built turns true counts as the activation; built is never reset,
        // so this branch is taken once.
        if (built && !before) {
            figures.Activation = took;
            measured = true;
        } else {
            figures.Longest = std::max(figures.Longest, took);
        }
        // Deadlines advance from a fixed start, not from the end of the last frame. After a 50 ms
        // first frame the 16.7 and 33.3 ms deadlines have passed, so the next frames follow
        // without sleeping until the schedule is caught up. The sleep itself is not in took.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::filesystem::path content;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which becomes one run.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_transitions [--runs N] [--content DIR]\n");
            return 2;
        }
    }
    if (content.empty()) {
        std::error_code error;
        const auto self = std::filesystem::canonical("/proc/self/exe", error);
        // Two levels up from the program: /a/bin/bench gives /a/content. If the link can't be
        // resolved, content stays empty and the check below looks under the current directory.
        if (!error) content = self.parent_path().parent_path() / "content";
    }
    if (!std::filesystem::exists(content / "Textures/Loading")) {
        std::fprintf(stderr, "bench_transitions: no built content in '%s'\n", content.c_str());
        return 2;
    }
    const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "tovami-bench-transitions";
    // The directory name is fixed, so leftovers of an interrupted run are cleared first.
    std::filesystem::remove_all(prefs);
    std::filesystem::create_directories(prefs);
    Engine::PlayerPrefs::Open(prefs);
    GameUI::InstallGameTheme("en");

    for (const bool preload : {true, false}) {
        std::vector<double> longest, activation;
        for (int run = 0; run < runs; ++run) {
            const Figures figures = Run(content, preload);
            longest.push_back(figures.Longest);
            activation.push_back(figures.Activation);
        }
        std::printf(
            "loading screen into the central scene, %s, %d runs, medians\n",
            preload ? "pictures and music loaded behind the overlay" : "everything loaded by the builder",
            runs);
        // Each median is taken on its own, so the two printed figures may come from different
        // runs.
        std::printf("  longest frame while the overlay shows         %8.2f ms (goal <= 16.67)\n",
                    Median(longest));
        std::printf("  the frame that builds the central scene       %8.2f ms\n", Median(activation));
    }
    // The store is closed before its directory is deleted.
    Engine::PlayerPrefs::Close();
    std::filesystem::remove_all(prefs);
    return 0;
}
