// How long a level takes to start, for the shipped level with the longest song, against the time
// libsndfile needs to decode that song once at its own rate (the floor: what loading the whole song
// before play would cost at the very least). Also the main thread's longest frame while a loading
// transition's content (music, chart, illustration) loads on the workers, frames paced at 60 fps.
//
//   bench_level_start [--runs N] [--content DIR]
//
// Level start = from the request (the program's way: chart and music loaded at once, the game scene
// loaded) to the end of the first frame of play (the game scene's tracks built). Run on the
// desktop's terms: real clock, loads complete when their workers are done, no frame waits.

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/headless/HeadlessImageDecoder.h"
#include "engine/headless/RecordingRenderer.h"
#include "gameplay/GameScene.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlaySession.h"
#include "profile/CatalogueIndex.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"

namespace {

using namespace TOVAMI;
using Gameplay::Managers::LevelManager;
using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Song {
    std::shared_ptr<Data::LevelData> Level;
    std::filesystem::path File;
    double Seconds = 0;
    int Rate = 0;
};

// The level whose music file is longest.
Song FindLongestSong(const Global::GameManager& manager, const std::filesystem::path& content) {
    Song best;
    for (const auto& [chapter, name] : manager.AllChaptersName) {
        const auto asset = Data::ChapterDataObject::Load(chapter);
        if (!asset) continue;
        for (const auto& object : asset->levelDataObjects) {
            if (!object || !object->levelData) continue;
            const auto level = object->CurrentData();
            const auto file = content / (level->PathBase() + "/Music.ogg");
            SF_INFO info{};
            SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
            if (!sound) continue;
            sf_close(sound);
            const double seconds = static_cast<double>(info.frames) / info.samplerate;
            if (seconds > best.Seconds) best = {level, file, seconds, info.samplerate};
        }
    }
    return best;
}

// The floor: the whole song decoded once by libsndfile at its own rate, nothing else.
double DecodeOnce(const std::filesystem::path& file) {
    const Clock::time_point start = Clock::now();
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound) return -1;
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t done = 0;
    while (done < info.frames) {
        const sf_count_t got = sf_readf_float(sound, samples.data() + done * info.channels, std::min<sf_count_t>(8192, info.frames - done));
        if (got <= 0) break;
        done += got;
    }
    sf_close(sound);
    return Millis(start, Clock::now());
}

bool Started() { return LevelManager::Instance() && !LevelManager::Instance()->Tracks().empty(); }

// Leaves the game scene and lets the decoding that went on behind it finish, so runs do not overlap.
void Reset(Engine::Application& app) {
    app.GetScenes().LoadScene("Scenes/Empty");
    app.RunFrame();
    while (app.GetResources().PendingCount() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        app.RunFrame();
    }
    app.GetResources().ReleaseAll();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::filesystem::path content;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_level_start [--runs N] [--content DIR]\n");
            return 2;
        }
    }
    if (content.empty()) {
        std::error_code error;
        const auto self = std::filesystem::canonical("/proc/self/exe", error);
        if (!error) content = self.parent_path().parent_path() / "content";
    }
    if (!std::filesystem::exists(content / "DataAssets")) {
        std::fprintf(stderr, "bench_level_start: no built content in '%s'\n", content.c_str());
        return 2;
    }

    Global::GlobalSettings::UseSettings(Global::GlobalSettings{});
    Engine::SteadyClock clock;
    Engine::Headless::RecordingRenderer renderer;
    Engine::Headless::HeadlessImageDecoder decoder;
    Engine::EngineServices services;
    services.Clock = &clock;
    services.Renderer = &renderer;
    services.ImageDecoder = &decoder;
    services.ContentDirectory = content;
    Engine::Application app(std::move(services));
    Engine::Node& managerNode = app.GetScenes().KeptScene().CreateNode("GameManager");
    auto& manager = managerNode.AddComponent<Global::GameManager>();
    Data::CatalogueIndex::LoadInto(manager);
    Gameplay::RegisterGameScene(app.GetScenes());
    app.GetScenes().Register("Scenes/Empty", nullptr);
    LevelManager::SceneRequest = [](const Global::SceneName&) {};

    const Song song = FindLongestSong(manager, content);
    if (!song.Level) {
        std::fprintf(stderr, "bench_level_start: no level with music found\n");
        return 2;
    }
    const Data::LevelHarder harder = Data::LevelDataHelper::Max(song.Level->levelHarder);
    song.Level->UsingLevelHarder = harder;

    std::vector<double> floors, starts, longest, activation, ready;
    int loadingFrames = 0;
    for (int run = 0; run < runs; ++run) {
        floors.push_back(DecodeOnce(song.File));

        // The program's level start.
        Clock::time_point start = Clock::now();
        song.Level->UsingChart = nullptr;
        Data::LevelDataHelper::LoadChart(*song.Level, harder);
        Data::LevelDataHelper::LoadMusicClipImmediate(*song.Level);
        Gameplay::PlayHandOff::RequestPlay(song.Level);
        app.GetScenes().LoadScene(Gameplay::GameSceneName);
        while (!Started()) app.RunFrame();
        starts.push_back(Millis(start, Clock::now()));
        Reset(app);

        // A loading transition: the content loads on the workers while frames run at 60 fps;
        // the scene activates once it is all in.
        song.Level->UsingChart = nullptr;
        song.Level->UsingMusicClip = nullptr;
        start = Clock::now();
        Gameplay::PlayHandOff::RequestPlay(song.Level);
        auto scene = app.GetScenes().LoadSceneAsync(Gameplay::GameSceneName);
        scene->SetAllowSceneActivation(false);
        scene->WaitFor(Data::LevelDataHelper::LoadMusicClip(song.Level));
        scene->WaitFor(Data::LevelDataHelper::LoadChartAsync(song.Level, harder));
        scene->WaitFor(app.GetResources().LoadAsync<Engine::Texture>(song.Level->PathBase() + "/Illustration"));
        double worst = 0;
        int frames = 0;
        Clock::time_point next = Clock::now();
        while (!scene->IsDone()) {
            if (scene->Progress() >= 0.9f) scene->SetAllowSceneActivation(true);
            const Clock::time_point before = Clock::now();
            app.RunFrame();
            const double took = Millis(before, Clock::now());
            if (scene->IsDone()) {
                activation.push_back(took);
            } else {
                worst = std::max(worst, took);
                ++frames;
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        while (!Started()) app.RunFrame();
        ready.push_back(Millis(start, Clock::now()));
        longest.push_back(worst);
        loadingFrames = frames;
        Reset(app);
    }

    std::printf("level: %s (%s), song %.1f s at %d Hz, %d runs, medians\n", song.Level->identifier.c_str(),
                std::string(Data::LevelDataHelper::Abbr(harder)).c_str(), song.Seconds, song.Rate, runs);
    std::printf("  floor: one libsndfile decode of the song at its rate  %8.1f ms\n", Median(floors));
    std::printf("  level start: request -> first frame of play          %8.1f ms\n", Median(starts));
    std::printf("  loading transition: longest frame while loading       %8.2f ms (%d frames; goal <= 16.67)\n",
                Median(longest), loadingFrames);
    std::printf("  loading transition: the frame that builds the scene   %8.2f ms\n", Median(activation));
    std::printf("  loading transition: request -> first frame of play   %8.1f ms (frames paced at 60 fps)\n", Median(ready));
    return 0;
}
