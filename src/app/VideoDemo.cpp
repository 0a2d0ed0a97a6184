#include "app/VideoDemo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Task.h"
#include "engine/Video.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::App {

namespace {
using namespace TOVAMI::Engine;
using Clock = std::chrono::steady_clock;

// The splash clips the content builder makes.
const char* const Clips[] = {"Video/Splash_Logo",          "Video/Splash_Advisory_zh_cn", "Video/Splash_Logo",
                             "Video/Splash_Advisory_zh_tw", "Video/Splash_Logo",          "Video/Splash_Advisory_en",
                             "Video/Splash_Logo",          "Video/Splash_Advisory_jp"};

struct Timings {
    Clock::time_point PlayerStart, FrameStart;
    double LongestFrame = 0;  // seconds, from the input phase to the end of the frame
};

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Made before the player, so it updates just before it (components update in the order they
// were made); the queue, made after, takes the time.
class PlayerStopwatch final : public Component {
public:
    explicit PlayerStopwatch(std::shared_ptr<Timings> timings) : timings_(std::move(timings)) {}

protected:
    void Update() override { timings_->PlayerStart = Clock::now(); }

private:
    std::shared_ptr<Timings> timings_;
};

class SplashQueue final : public Component {
public:
    SplashQueue(VideoPlayer& player, UI::Image& screen, std::shared_ptr<Timings> timings)
        : player_(&player), screen_(&screen), timings_(std::move(timings)) {}

protected:
    void Start() override {
        hooks_[0] = App().AddFrameHook(FramePhase::Input, [t = timings_] { t->FrameStart = Clock::now(); });
        hooks_[1] = App().AddFrameHook(FramePhase::EndOfFrame, [t = timings_] {
            if (t->FrameStart != Clock::time_point{}) t->LongestFrame = std::max(t->LongestFrame, Since(t->FrameStart));
        });
        player_->LoopPointReached += [this](VideoPlayer&) { PlayNext(); };
        Run(LoadAndPlay());
    }
    void Update() override {
        const double seconds = Since(timings_->PlayerStart);
        longestPlayer_ = std::max(longestPlayer_, seconds);
        ++histogram_[std::min(histogram_.size() - 1, static_cast<std::size_t>(seconds * 1e5))];
        VideoPlayer* player = player_.Get();
        if (player && player->ShownFrame() != lastShown_) {
            lastShown_ = player->ShownFrame();
            ++shown_;
        }
        // Black until the first picture is there, rather than the image's plain white.
        if (UI::Image* screen = screen_.Get(); screen && player && player->OutputTexture()) screen->SetColor(Colors::White);
        if (App().GetInput().GetKeyDown(KeyCode::Escape)) App().Quit();
    }
    void OnDestroy() override {
        for (const int hook : hooks_) App().RemoveFrameHook(hook);
        if (VideoPlayer* player = player_.Get()) dropped_ += player->DroppedFrames();
        // Percentiles from the histogram, to the bucket's upper edge.
        long long frames = 0;
        for (const int count : histogram_) frames += count;
        const auto at = [&](double share) {
            long long seen = 0;
            for (std::size_t i = 0; i < histogram_.size(); ++i)
                if ((seen += histogram_[i]) > static_cast<long long>(share * static_cast<double>(frames))) return static_cast<double>(i + 1) / 100;
            return longestPlayer_ * 1000;
        };
        char line[320];
        std::snprintf(line, sizeof line,
                      "Video demo: %lld pictures shown, %lld dropped; the player's main-thread work per frame: median %.2f ms, "
                      "99th percentile %.2f ms, longest %.2f ms; longest frame %.2f ms",
                      shown_, dropped_, at(0.5), at(0.99), longestPlayer_ * 1000, timings_->LongestFrame * 1000);
        Log::Info(line);
    }

private:
    // The clips load on the workers, beside the frames.
    Task<> LoadAndPlay() {
        for (const char* path : Clips) clips_.push_back(co_await Resources::LoadAsync<VideoClip>(path));
        PlayNext();
    }

    void PlayNext() {
        VideoPlayer* player = player_.Get();
        if (!player) return;
        dropped_ += player->DroppedFrames();
        // A clip that did not load is skipped; with none at all the screen stays black.
        for (std::size_t tries = 0; tries < clips_.size(); ++tries) {
            const auto& clip = clips_[next_++ % clips_.size()];
            if (!clip) continue;
            player->SetClip(clip);
            player->Play();
            return;
        }
    }

    WeakRef<VideoPlayer> player_;
    WeakRef<UI::Image> screen_;
    std::shared_ptr<Timings> timings_;
    std::vector<std::shared_ptr<VideoClip>> clips_;
    std::array<int, 2000> histogram_{};  // frames by the player's time, in 10 µs steps up to 20 ms
    double longestPlayer_ = 0;
    std::size_t next_ = 0;
    long long shown_ = 0;
    long long dropped_ = 0;
    std::int64_t lastShown_ = -1;
    int hooks_[2] = {0, 0};
};

}  // namespace

void BuildVideoDemo(Scene& scene, const DemoSettings&) {
    UI::Canvas& canvas = UI::Build::CreateCanvas(scene, "VideoDemo");
    UI::Build::AddImage(canvas.GetNode(), "Black", Colors::Black).GetRect().Stretch();
    UI::Image& screen = UI::Build::AddImage(canvas.GetNode(), "Splash", Colors::Black);
    screen.GetRect().Stretch();
    screen.SetPreserveAspect(true);
    auto timings = std::make_shared<Timings>();
    screen.GetNode().AddComponent<PlayerStopwatch>(timings);
    VideoPlayer& player = screen.GetNode().AddComponent<VideoPlayer>();
    player.SetTargetImage(&screen);
    screen.GetNode().AddComponent<SplashQueue>(player, screen, timings);
}

}  // namespace TOVAMI::App
