// The level column of "All Songs" on the desktop's terms (real clock, loads complete when their
// workers are done, no frame waits, frames paced at 60 fps): the down arrow moves the selection
// through every level and back up, so each step starts that level's preview and illustration
// loads while the column eases. Prints the longest frame of the whole scroll and how many frames
// took longer than 1/60 s.
//
//   bench_selection [--passes N] [--content DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/SelectionDemo.h"
#include "screens/ChapterPanel.h"
#include "screens/LevelPanel.h"
#include "screens/TransitionManager.h"
#include "screens/UIScrollGetter.h"

#include "common/GameTheme.h"
#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/headless/HeadlessAudio.h"
#include "engine/headless/HeadlessImageDecoder.h"
#include "engine/headless/RecordingRenderer.h"
#include "engine/headless/ScriptedInput.h"
#include "app/GameServices.h"

namespace {

using namespace TOVAMI;
using Clock = std::chrono::steady_clock;
using GameUI::Central::SelectLevelPanel;

double Millis(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Frames paced at 60 fps; records how long each took.
class Pacer {
public:
    // The first deadline counts from construction, so build the pacer just before the first frame.
    explicit Pacer(Engine::Application& app) : app_(app), next_(Clock::now()) {}
    // Runs one frame and then sleeps to a fixed schedule. Only RunFrame is timed, not the sleep.
    // The deadline moves on by a constant 16,667 microseconds, so after a 40 ms frame the next
    // ones start without a wait until the schedule is caught up.
    void Frame() {
        const Clock::time_point before = Clock::now();
        app_.RunFrame();
        frames_.push_back(Millis(before, Clock::now()));
        next_ += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next_);
    }
    // Tests the condition before each frame and once more after the last, so a condition that
    // already holds costs no frame and one met by the final frame still counts. Returns false
    // after maxFrames frames without success.
    template <class Done>
    bool Until(Done done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Drops the recorded times but leaves the schedule alone, so pacing goes on without a jump.
    void Forget() { frames_.clear(); }
    const std::vector<double>& Frames() const { return frames_; }

private:
    Engine::Application& app_;
    Clock::time_point next_;
    std::vector<double> frames_;
};

}  // namespace

int main(int argc, char** argv) {
    int passes = 1;
    std::filesystem::path content;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--passes" && i + 1 < argc) {
            // Text that is not a number reads as 0 and is raised to one pass.
            passes = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_selection [--passes N] [--content DIR]\n");
            return 2;
        }
    }
    // By default the content is looked up from the program's own place:
    // <build>/bench/bench_selection leads to <build>/content. If the link can't be resolved, the
    // path stays empty and the check below looks in the working directory.
    if (content.empty()) {
        std::error_code error;
        const auto self = std::filesystem::canonical("/proc/self/exe", error);
        if (!error) content = self.parent_path().parent_path() / "content";
    }
    if (!std::filesystem::exists(content / "DataAssets")) {
        std::fprintf(stderr, "bench_selection: no built content in '%s'\n", content.c_str());
        return 2;
    }
    const std::filesystem::path profile = std::filesystem::temp_directory_path() / "tovami-bench-selection";
    // Clears what an interrupted run may have left, so each run starts from an empty profile and
    // not from stored selections or settings.
    std::filesystem::remove_all(profile);
    Engine::PlayerPrefs::Open(profile);

    // The services hold plain pointers to these four objects. They are declared outside the block
    // below so that they outlive the application; the audio device is handed over instead.
    Engine::SteadyClock clock;
    Engine::Headless::RecordingRenderer renderer;
    Engine::Headless::HeadlessImageDecoder decoder;
    Engine::Headless::ScriptedInput input;
    Engine::EngineServices services;
    services.Clock = &clock;
    services.Renderer = &renderer;
    services.ImageDecoder = &decoder;
    services.InputSource = &input;
    services.ContentDirectory = content;
    services.AudioOutput = std::make_unique<Engine::Headless::HeadlessAudioDevice>(60);
    int code = 0;
    {
        Engine::Application app(std::move(services));
        Global::GameServices::Install(app);
        GameUI::InstallGameTheme("en");
        App::RegisterSelectionScenes(app.GetScenes());
        Pacer pacer(app);

        GameUI::TransitionManager::DoScene(Global::SceneDatabase::SelectChapter,
                                           GameUI::TransitionType::Loading);
        // Up to 600 frames, about 10 seconds at this pace, because loads here finish in real time
        // and not after a set number of frames.
        pacer.Until([] { return GameUI::Central::SelectChapterPanel::Instance() != nullptr; }, 600);
        for (int i = 0; i < 40; ++i) pacer.Frame();
        // The chapter is handed over before the level scene is requested, so the level panel finds
        // its data when it starts.
        SelectLevelPanel::SetChapterData(GameUI::Central::SelectChapterPanel::Instance()->AllSongsChapter());
        GameUI::TransitionManager::DoScene(Global::SceneDatabase::SelectLevel,
                                           GameUI::TransitionType::Loading);
        SelectLevelPanel* panel = nullptr;
        // The panel pointer is fetched again on each test, as it is null until the scene has
        // created it. The level list counts as ready once it is open and its first preview has
        // loaded.
        pacer.Until(
            [&] {
                panel = SelectLevelPanel::Instance();
                return panel && panel->isOpened() && !panel->IsLoadingPreviewClip();
            },
            600);
        for (int i = 0; i < 60; ++i) pacer.Frame();
        const int count = static_cast<int>(SelectLevelPanel::LevelData().size());
        // Scene loading and the settling second before it are dropped here, so the figures cover
        // the scroll alone.
        pacer.Forget();

        // Each key press moves the selection one level on; the next one waits until the preview of
        // this one has started loading and the column stands still.
        const Clock::time_point start = Clock::now();
        int steps = 0;
        double released = 0;  // a press starts after the previous one's release
        for (int pass = 0; pass < passes; ++pass) {
            for (const Engine::KeyCode key : {Engine::KeyCode::DownArrow, Engine::KeyCode::UpArrow}) {
                // One press fewer than there are levels takes the selection from one end to the
                // other. Ten levels give 9 presses down and 9 up, 18 selections a pass.
                for (int i = 1; i < count; ++i) {
                    const int from = panel->LastIndex();
                    // Times are on the same clock the application reads. A press comes at least 20
                    // ms after the last release: with a release at 3.05 s, the next press is at
                    // 3.07 s or later, so two presses can't merge into one.
                    const double now = std::max(clock.NowSeconds(), released + 0.02);
                    input.Key(now, key, true);
                    // The release is scheduled 50 ms ahead, about three frames, so the key is seen
                    // held before it goes up.
                    released = now + 0.05;
                    input.Key(released, key, false);
                    // Allows 120 frames, about two seconds, for the selection to change. On
                    // failure the break ends this direction only; the exit code stays 1 while the
                    // figures are still printed.
                    if (!pacer.Until([&] { return panel->LastIndex() != from; }, 120)) {
                        std::fprintf(stderr, "bench_selection: the selection did not move from level %d\n",
                                     from);
                        code = 1;
                        break;
                    }
                    ++steps;
                    // Running out of frames here is not an error: the next press then simply comes
                    // while the column or the preview is still busy.
                    pacer.Until(
                        [&] {
                            return panel->Part().scrollGetter.IsAtRest() && !panel->IsLoadingPreviewClip();
                        },
                        120);
                }
            }
        }
        const double seconds = Millis(start, Clock::now()) / 1000;
        std::vector<double> frames = pacer.Frames();
        std::sort(frames.begin(), frames.end());
        const auto over =
            std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 1000.0 / 60; });
        // Takes the sorted value at position q * (n - 1), rounded down: with 1,000 frames, 0.99
        // gives index 989. With no frames it returns 0.
        const auto at = [&](double q) {
            return frames.empty()
                       ? 0.0
                       : frames[static_cast<std::size_t>(q * static_cast<double>(frames.size() - 1))];
        };
        std::printf("All Songs: %d levels, %d selections in %.1f s, %zu frames paced at 60 fps\n", count,
                    steps, seconds, frames.size());
        std::printf(
            "  frame time: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms (goal <= 16.67)\n",
            at(0.5), at(0.99), frames.empty() ? 0.0 : frames.back());
        std::printf("  frames over 1/60 s: %td\n", over);
    }
    // The application is gone by now, so nothing uses the store when it closes, and the directory
    // goes last.
    Engine::PlayerPrefs::Close();
    std::filesystem::remove_all(profile);
    return code;
}
