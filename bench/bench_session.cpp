// Per-frame cost of a play on a stress chart: 32 tracks of 4 event layers, 20,000 notes, 200,000
// events, stepped headless at 144 fps with 10 fingers circling on tracks. Prints the percentiles
// of the session's own steps and of the whole frame, and the heap allocations per frame.
//
//   bench_session [--frames N] [--warmup SECONDS] [--fingers N] [--content DIR]
//
// How the session steps are timed: once the scene has started, the clock, level and judgement
// managers are disabled and a hook at the end of the input phase calls their OnFrame() in their
// own order, timing each. Nothing runs between the input phase and those three in the real frame
// except the kept scene's game manager, which does no per-frame work, so the frame stays the same.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "AllocationCounter.h"
#include "chart/ChartData.h"
#include "chart/ChartUtility.h"
#include "chart/GameplayUtility.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/KeyValueStore.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/audio/AudioClip.h"
#include "engine/headless/HeadlessHost.h"
#include "gameplay/GameScene.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/PlaySession.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/TrackControl.h"
#include "profile/CatalogueIndex.h"
#include "profile/GameManager.h"
#include "profile/GlobalSettings.h"

namespace {

using namespace TOVAMI;
using Gameplay::Managers::JudgementManager;
using Gameplay::Managers::LevelManager;
using Gameplay::Managers::ProgressManager;

constexpr int Fps = 144;
constexpr int TrackCount = 32;
constexpr int LayerCount = 4;
constexpr int NoteTotal = 20000;
constexpr int EventTotal = 200000;
// Each pair adds two notes, so 1,200 of the 20,000 notes are double flicks and 18,800 are left for
// the other kinds.
constexpr int DFlickPairs = 600;
constexpr float ChartStart = -5.0f;  // events cover the lead-in too
constexpr float ChartEnd = 125.0f;
constexpr float FirstNote = 2.0f;
// The longest hold is 2 seconds, so even the last note ends by 124 s, before the events and the
// music end at 125 s.
constexpr float LastNote = 122.0f;
constexpr float MusicSeconds = 125.0f;

// ---- the stress chart -------------------------------------------------------------------------

// Deterministic numbers: the standard engine, mapped by hand (the library's distributions differ
// between implementations).
class Numbers {
public:
    // The same seed yields the same chart on each run, but only while the draws keep their order.
    // One added or removed call changes every value after it, and timings from before and after
    // are then for different charts.
    explicit Numbers(std::uint32_t seed) : engine_(seed) {}
    // Keeps the top 24 of 32 bits, which is as many as a float holds exactly. The largest result
    // is 16777215 / 16777216, so rounding can't produce 1.
    float Unit() { return static_cast<float>(engine_() >> 8) / 16777216.0f; }  // [0, 1)
    float Range(float low, float high) { return low + (high - low) * Unit(); }
    // Gives 0 to n - 1. n must be above zero, as it is the divisor.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }

private:
    std::mt19937 engine_;
};

// Kinds of a layer's event lists, in the order the budget is spread over them.
constexpr int KindCount = 10;
// KindCount must match this list. ListOf and BandOf both treat GlobalScale as their default case,
// so a new kind needs its own case in each, or it would overwrite the global scale events.
enum Kind { MoveX, MoveY, MoveZ, RotateX, RotateY, RotateZ, Alpha, Scale, Speed, GlobalScale };

Data::EventList& ListOf(Data::EventLayerData& layer, int kind) {
    switch (kind) {
        case MoveX: return layer.MoveXEvent;
        case MoveY: return layer.MoveYEvent;
        case MoveZ: return layer.MoveZEvent;
        case RotateX: return layer.RotateXEvent;
        case RotateY: return layer.RotateYEvent;
        case RotateZ: return layer.RotateZEvent;
        case Alpha: return layer.AlphaEvent;
        case Scale: return layer.ScaleEvent;
        case Speed: return layer.SpeedEvent;
        default: return layer.GlobalScaleEvent;
    }
}

// Grid placement: 8 columns × 4 rows, seen from the camera 60 units away.
float BaseX(int track) { return -52.5f + 15.0f * static_cast<float>(track % 8); }
float BaseY(int track) { return -30.0f + 16.0f * static_cast<float>(track / 8); }

// The value band of one event list: the first layer places the track, the others wobble it.
struct Band {
    // Values are drawn from Centre - Spread to Centre + Spread.
    float Centre;
    float Spread;
};

// The bands are chosen so that the four layers together stay in a playable range. Added kinds have
// a centre of zero in the later layers and multiplied kinds a centre of one, so those layers only
// wobble the first.
Band BandOf(int track, int layer, int kind) {
    const bool first = layer == 0;
    switch (kind) {
        // At the extremes the layers add up to 1 + 3 * 0.4 = 2.2 units off the base position, well
        // under half the 15 units between columns.
        case MoveX: return {first ? BaseX(track) : 0.0f, first ? 1.0f : 0.4f};
        case MoveY: return {first ? BaseY(track) : 0.0f, first ? 1.0f : 0.4f};
        case MoveZ: return {0.0f, first ? 2.0f : 0.5f};
        case RotateX: return {0.0f, first ? 12.0f : 3.0f};
        case RotateY: return {0.0f, first ? 12.0f : 3.0f};
        case RotateZ: return {0.0f, first ? 8.0f : 2.0f};
        case Alpha: return {first ? 0.9f : 0.0f, first ? 0.1f : 0.05f};  // summed over the layers
        case Scale: return {1.0f, first ? 0.1f : 0.03f};                   // multiplied
        // The sum runs from 6 + 3 * 0.4 = 7.2 to 10 + 3 * 1.0 = 13, so the total speed stays
        // positive and notes never travel backwards through this chart's events.
        case Speed: return {first ? 8.0f : 0.7f, first ? 2.0f : 0.3f};     // distances add up
        default: return {1.0f, first ? 0.05f : 0.02f};
    }
}

// Makes count events that cover the chart's whole span without gaps. Each starts at the value
// where the one before ended, so the curve has no jumps. count and customEasings must be above
// zero, as both end up as divisors.
std::vector<Data::TrackEvent> MakeEvents(Numbers& rng, int count, Band band, int customEasings) {
    std::vector<Data::TrackEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    // For 157 events over 130 seconds each lasts about 0.83 s; the 40 camera events last 3.25 s
    // each.
    const float step = (ChartEnd - ChartStart) / static_cast<float>(count);
    float value = band.Centre + band.Spread * rng.Range(-1, 1);
    for (int i = 0; i < count; ++i) {
        Data::TrackEvent e;
        e.StartTime = ChartStart + step * static_cast<float>(i);
        // Uses the same expression as the next event's start, so the two times are equal to the
        // bit. The last event takes ChartEnd itself, so rounding can't leave the end uncovered.
        e.EndTime = i + 1 == count ? ChartEnd : ChartStart + step * static_cast<float>(i + 1);
        e.StartValue = value;
        value = band.Centre + band.Spread * rng.Range(-1, 1);
        e.EndValue = value;
        e.EasingType = rng.Below(31);
        // About one event in seven uses only part of its easing curve. The start stays at or below
        // 0.4 and the end at or above 0.6, so the part is never empty or reversed.
        if (rng.Unit() < 0.15f) {
            e.StartRange = rng.Range(0.0f, 0.4f);
            e.EndRange = rng.Range(0.6f, 1.0f);
        }
        // About one event in 25 names one of the custom curves; the index must stay below the size
        // of the chart's CustomEasings.
        if (rng.Unit() < 0.04f) e.CustomEasingIndex = rng.Below(customEasings);
        events.push_back(e);
    }
    return events;
}

Data::NoteData MakeNote(Data::NoteType type, float hitTime, float holdTime) {
    Data::NoteData note;
    note.Type = type;
    note.HitTime = hitTime;
    note.HoldTime = holdTime;
    return note;
}

// Counts gathered while the chart is built, for the report. Events covers the tracks only,
// CameraEvents the camera, and Notes includes the fakes that RealNotes leaves out.
struct ChartFigures {
    int Events = 0;
    int CameraEvents = 0;
    int Notes = 0;
    int RealNotes = 0;
    std::array<int, 5> ByType{};
    int Fakes = 0;
};

// Builds the chart and prepares it as the version-4 reader does (sorting, the note speed setting,
// highlight marks, speed timelines).
Data::ChartData BuildStressChart(ChartFigures& figures) {
    // The global note speed is read further down, so the settings must be in place before this
    // function is called, as they are in Run.
    Numbers rng(20240607);
    Data::ChartData chart;
    chart.Version = 4;
    chart.BpmGroups.emplace();
    for (const auto& [bpm, beat] : {std::pair{150.0f, 0.0f}, {165.0f, 96.0f}, {140.0f, 200.0f}, {150.0f, 260.0f}})
        chart.BpmGroups->push_back({bpm, beat, 0});
    // Done before any other chart work, so the tempo groups are already set when the preparation
    // steps at the end run.
    Utils::GameplayUtility::Init(*chart.BpmGroups);

    // Custom curves: two Béziers, two sampled curves.
    for (const auto& [x1, y1, x2, y2] : {std::array{0.25f, 0.1f, 0.25f, 1.0f}, std::array{0.7f, -0.3f, 0.3f, 1.3f}}) {
        auto curve = std::make_unique<Data::CustomEasingDataBezier>();
        curve->CurrentData.emplace(x1, y1, x2, y2);
        chart.CustomEasings.push_back(std::move(curve));
    }
    for (int c = 0; c < 2; ++c) {
        auto curve = std::make_unique<Data::CustomEasingDataMathExp>();
        curve->CurrentData.emplace();
        for (int i = 0; i <= 16; ++i) {
            const float x = static_cast<float>(i) / 16.0f;
            // Seventeen samples at x = 0, 1/16 up to 1: one curve is a smooth step, the other a
            // square root. Both start at 0 and end at 1, so an event using them still reaches its
            // end value.
            curve->CurrentData->push_back(c == 0 ? x * x * (3 - 2 * x) : std::sqrt(x));
        }
        chart.CustomEasings.push_back(std::move(curve));
    }
    // Taken once all four curves are in, so random indices run from 0 to 3.
    const int customEasings = static_cast<int>(chart.CustomEasings.size());

    // Events: the budget spread evenly over every list of every layer.
    chart.Tracks.emplace(static_cast<std::size_t>(TrackCount));
    // 32 tracks * 4 layers * 10 kinds = 1,280 lists.
    constexpr int Lists = TrackCount * LayerCount * KindCount;
    int list = 0;
    for (int t = 0; t < TrackCount; ++t) {
        Data::TrackData& track = (*chart.Tracks)[static_cast<std::size_t>(t)];
        track.Notes.emplace();
        track.EventLayers.emplace(static_cast<std::size_t>(LayerCount));
        for (int l = 0; l < LayerCount; ++l) {
            Data::EventLayerData& layer = (*track.EventLayers)[static_cast<std::size_t>(l)];
            for (int k = 0; k < KindCount; ++k, ++list) {
                // Shares the remainder out one by one, so the total is exact. 200,000 / 1,280 is
                // 156 with 320 left over: the first 320 lists, those of tracks 0 to 7, get 157
                // events and the others 156.
                const int count = EventTotal / Lists + (list < EventTotal % Lists ? 1 : 0);
                ListOf(layer, k) = MakeEvents(rng, count, BandOf(t, l, k), customEasings);
                figures.Events += count;
            }
        }
    }

    // Camera: pulled back so the whole grid is in view, with a slow sway.
    const auto constant = [](float value) {
        Data::TrackEvent e;
        e.StartTime = ChartStart;
        e.EndTime = ChartEnd;
        e.StartValue = e.EndValue = value;
        return std::vector<Data::TrackEvent>{e};
    };
    chart.Camera.MoveZEvent = constant(-50.0f);
    chart.Camera.FOVEvent = constant(60.0f);
    chart.Camera.MoveXEvent = MakeEvents(rng, 40, {0.0f, 0.5f}, customEasings);
    chart.Camera.RotateZEvent = MakeEvents(rng, 40, {0.0f, 1.0f}, customEasings);
    // Two constant events plus the two swaying lists of 40, 82 in all.
    figures.CameraEvents = 2 + 40 + 40;

    // Notes: double-flick pairs across neighbouring tracks, the rest spread evenly over the tracks.
    const auto add = [&](int t, const Data::NoteData& note) {
        (*chart.Tracks)[static_cast<std::size_t>(t)].Notes->push_back(note);
        // The note type is used directly as the index, so its values must fit the five slots of
        // ByType.
        ++figures.ByType[static_cast<std::size_t>(note.Type)];
        if (note.IsFake()) ++figures.Fakes;
        ++figures.Notes;
    };
    for (int p = 0; p < DFlickPairs; ++p) {
        // Pairs start on even tracks, 0, 2, 4 and so on, wrapping after 30; the second half goes
        // to the odd track beside it.
        const int t = (2 * p) % TrackCount;
        // Pairs come every 120 / 600 = 0.2 s: the first at 2.1 s, the last at 121.9 s. Both halves
        // share this time.
        const float hit = FirstNote + (LastNote - FirstNote) * (static_cast<float>(p) + 0.5f) / DFlickPairs;
        for (int half = 0; half < 2; ++half) {
            Data::NoteData note = MakeNote(Data::NoteType::DFlick, hit, 0);
            // The key ties the two halves together, so it must be unique to each pair; DFlickNum
            // tells the halves apart.
            note.DFlickKey = p;
            note.DFlickNum = half;
            add((t + half) % TrackCount, note);
        }
    }
    const int single = NoteTotal - 2 * DFlickPairs;
    for (int t = 0; t < TrackCount; ++t) {
        // 18,800 notes over 32 tracks is 587 with 16 left over, so tracks 0 to 15 get 588 and the
        // rest 587.
        const int count = single / TrackCount + (t < single % TrackCount ? 1 : 0);
        const float step = (LastNote - FirstNote) / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            // Each note has a slot of about 0.2 s and lands between 10 and 90 percent of it.
            // Neighbours on a track therefore keep at least a fifth of a slot between them and
            // stay in order.
            const float hit = FirstNote + step * (static_cast<float>(i) + rng.Range(0.1f, 0.9f));
            const float roll = rng.Unit();
            Data::NoteData note;
            // One roll picks the kind: 55 percent clicks, 20 percent drags, 12 percent holds and
            // the remaining 13 percent flicks.
            if (roll < 0.55f) {
                note = MakeNote(Data::NoteType::Click, hit, 0);
            } else if (roll < 0.75f) {
                note = MakeNote(Data::NoteType::Drag, hit, 0);
            } else if (roll < 0.87f) {
                note = MakeNote(Data::NoteType::Hold, hit, rng.Range(0.2f, 2.0f));
            } else {
                note = MakeNote(Data::NoteType::Flick, hit, 0);
            }
            // Each trait has its own draw, so one note can have several. Double flicks are added
            // above without these draws, so none of them is fake or altered.
            if (rng.Unit() < 0.03f) note.Attribute |= Data::NoteAttribute::IsFake;
            if (rng.Unit() < 0.02f) note.Attribute |= Data::NoteAttribute::IsNoHitEffect;
            if (rng.Unit() < 0.02f) note.Attribute |= Data::NoteAttribute::IsNoHitSound;
            if (rng.Unit() < 0.1f) note.LocalSpeed = rng.Range(0.7f, 1.5f);
            if (rng.Unit() < 0.05f) note.LocalAlpha = rng.Range(0.3f, 1.0f);
            add(t, note);
        }
    }

    // The reader's preparation.
    const float noteSpeed = Global::GlobalSettings::CurrentSettings().GlobalNoteSpeed();
    // Runs after all notes are added, since double flicks were appended before the others and the
    // lists are out of time order until sorted. The highlight and speed steps below work on the
    // sorted lists.
    for (Data::TrackData& track : *chart.Tracks) {
        for (Data::NoteData& note : *track.Notes) {
            if (!track.NoteSpeedFixing) note.LocalSpeed = note.LocalSpeed * noteSpeed;
            // Fakes are left out because only real notes go into the chart's NoteCount.
            if (!note.IsFake()) ++figures.RealNotes;
        }
        Utils::ChartUtility::SortNotes(*track.Notes);
        for (Data::EventLayerData& layer : *track.EventLayers)
            for (int k = 0; k < Data::EventLayerData::EventRange; ++k)
                if (auto& events = *layer.GetEventByIndex(k)) Utils::ChartUtility::SortEvents(*events);
    }
    chart.NoteCount = figures.RealNotes;
    Utils::ChartUtility::InitNoteHighLight(chart);
    Utils::ChartUtility::InitSpeedEvents(chart);
    return chart;
}

// ---- measuring --------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// What the frame hooks write for the frame being run.
struct FrameProbe {
    // While this is false, the input hook records the phase boundary but leaves the three managers
    // alone.
    bool DriveSession = false;
    // The hooks overwrite these on every frame, so the measuring loop must read them after each
    // Step and before the next.
    Clock::time_point InputEnd, SessionEnd, UpdateEnd, LateEnd, RenderEnd, FrameEnd;
    double ClockStep = 0, LevelStep = 0, JudgementStep = 0;
    // Allocation counter at the end of each phase.
    long long InputAllocations = 0, SessionAllocations = 0, UpdateAllocations = 0, LateAllocations = 0,
              RenderAllocations = 0;
};

// Allocations of one part of the frame, over the measured frames.
struct AllocationSeries {
    const char* Name;
    long long Sum = 0, Max = 0, Frames = 0;
    // Frames counts only those with at least one allocation. Counts of 0, 4, 0 and 2 give a sum of
    // 6, a maximum of 4 and 2 frames, and Print then shows a mean of 1.5 over four measured
    // frames.
    void Add(long long count) {
        Sum += count;
        Max = std::max(Max, count);
        if (count > 0) ++Frames;
    }
    void Print(std::size_t measured) const {
        std::printf("  %-28s %9.3f %9lld %9lld\n", Name,
                    measured ? static_cast<double>(Sum) / static_cast<double>(measured) : 0.0, Max, Frames);
    }
};

// All times of one part of the frame, in microseconds. Every value is kept, because percentiles
// need the sorted list and not just running totals.
struct Series {
    const char* Name;
    std::vector<double> Values;

    // Sorts a copy, so Values stays in frame order. It needs at least one value. Run makes sure of
    // that: the frame count is at least 1 and a play that ends in the warm-up never gets here.
    void Print() {
        std::vector<double> sorted = Values;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double q) {
            // Takes the smallest value that at least a share q of all frames do not exceed, so the
            // result is always a time that was measured. For 8,640 frames, 0.99 gives rank 8,554,
            // index 8,553.
            const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
            return sorted[std::min(sorted.size() - 1, rank > 0 ? rank - 1 : 0)];
        };
        double sum = 0;
        for (const double v : sorted) sum += v;
        std::printf("  %-28s %9.1f %9.1f %9.1f %9.1f %9.1f\n", Name, sum / static_cast<double>(sorted.size()),
                    at(0.5), at(0.99), at(0.999), sorted.back());
    }
};

struct NoteCensus {
    int Visible = 0;     // holding a visual
    int Unfinished = 0;  // still stepped by their track every frame
};

// Walks all notes of all tracks, which is itself slow with 20,000 of them, so it is called outside
// the timed part of the frame.
NoteCensus CountNotes(const LevelManager& level) {
    NoteCensus census;
    for (const Gameplay::Controls::TrackControl* track : level.Tracks())
        for (const auto& note : track->Notes) {
            if (note->NoteInstance) ++census.Visible;
            if (!note->IsFinished()) ++census.Unfinished;
        }
    return census;
}

// Mean of the level step and of the unfinished notes over 10 s windows of chart time.
struct Window {
    // Sums only; the report divides them by Frames and skips windows where that is zero.
    double LevelSum = 0;
    double UnfinishedSum = 0;
    int Frames = 0;
};

struct Options {
    // Sixty seconds of play, 8,640 frames.
    int Frames = 60 * Fps;
    // In seconds of chart time, not in real time or since the start of the program.
    double Warmup = 5.0;
    int Fingers = 10;
    std::filesystem::path Content;
};

// Fills options from the command line. An unknown argument, or a known one without its value,
// prints the usage and returns false. Text that is not a number reads as 0, which gives one frame,
// no warm-up or no fingers.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
            options.Frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--warmup" && hasValue) {
            options.Warmup = std::atof(argv[++i]);
        } else if (arg == "--fingers" && hasValue) {
            options.Fingers = std::clamp(std::atoi(argv[++i]), 0, 20);
        } else if (arg == "--content" && hasValue) {
            options.Content = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_session [--frames N] [--warmup SECONDS] [--fingers N] [--content DIR]\n");
            return false;
        }
    }
    if (options.Content.empty()) {
        // The build tree's content: <build>/bench/bench_session → <build>/content.
        std::error_code error;
        const auto self = std::filesystem::canonical("/proc/self/exe", error);
        if (!error) options.Content = self.parent_path().parent_path() / "content";
    }
    return true;
}

// Runs the play; returns the exit code.
int Run(const Options& options) {
    if (!std::filesystem::exists(options.Content / "DataAssets")) {
        std::fprintf(stderr, "bench_session: no built content in '%s' (build the 'content' target or pass --content)\n",
                     options.Content.c_str());
        return 2;
    }

    // Set before the chart is built, because the builder multiplies note speeds by a setting. The
    // frame rate matches the host's, so both sides assume the same step.
    Global::GlobalSettings settings;
    settings.TargetFrameRate = Fps;
    Global::GlobalSettings::UseSettings(settings);

    ChartFigures figures;
    const Clock::time_point buildStart = Clock::now();
    auto chart = std::make_shared<Data::ChartData>(BuildStressChart(figures));
    // Micros gives microseconds, hence the division by 1,000.
    const double buildMillis = Micros(buildStart, Clock::now()) / 1000.0;

    auto level = std::make_shared<Data::LevelData>();
    level->identifier = "StressChart";
    level->musicName = "Stress chart";
    level->levelHarder = Data::LevelHarder::Havoc;
    level->UsingLevelHarder = Data::LevelHarder::Havoc;
    level->levelDifficulty = {1, 5, 10, 15, 16};
    level->UsingChart = chart;
    // Silence as long as the chart: two values for each of 48,000 samples a second over 125 s, 12
    // million floats. The play gets real music data to run against without a file to decode.
    level->UsingMusicClip = std::make_shared<Engine::Audio::AudioClip>(
        "silence", 48000, std::vector<float>(static_cast<std::size_t>(2 * 48000 * MusicSeconds), 0.0f));

    Engine::Headless::HeadlessOptions hostOptions;
    hostOptions.Fps = Fps;
    hostOptions.ContentDirectory = options.Content;
    Engine::Headless::HeadlessHost host(hostOptions);
    Engine::Application& app = host.App();

    // The manager goes into the kept scene so that it is still there after the game scene is
    // loaded.
    Engine::Node& managerNode = app.GetScenes().KeptScene().CreateNode("GameManager");
    Data::CatalogueIndex::LoadInto(managerNode.AddComponent<Global::GameManager>());
    // The level is handed over before the game scene loads, since that scene picks it up when it
    // starts.
    Gameplay::PlayHandOff::RequestPlay(level);
    bool ended = false;
    // When the play asks for another scene, this only notes that it has ended. The loops below
    // test the flag and stop, and no result screen gets into the measurements.
    LevelManager::SceneRequest = [&ended](const Global::SceneName&) { ended = true; };
    Gameplay::RegisterGameScene(app.GetScenes());
    app.GetScenes().LoadScene(Gameplay::GameSceneName);

    // The scene is up once its tracks exist.
    const bool started = host.StepUntil(
        [] { return LevelManager::Instance() && !LevelManager::Instance()->Tracks().empty(); }, Fps * 5);
    if (!started) {
        std::fprintf(stderr, "bench_session: the game scene did not start\n");
        return 1;
    }
    host.Step(2);

    // The three session steps from here on run in the hook, timed one by one.
    FrameProbe probe;
    ProgressManager* const progress = ProgressManager::Instance();
    LevelManager* const levelManager = LevelManager::Instance();
    // Held as a reference so that the loops below see the time move on with each step; a copy
    // would never change and the warm-up would not end.
    const float& NowTime = levelManager->Session().NowTime;
    JudgementManager* const judgement = JudgementManager::Instance();
    // If they stayed enabled, each manager would run once in the hook and again in the engine's
    // own update, stepping the play twice a frame.
    progress->SetEnabled(false);
    levelManager->SetEnabled(false);
    judgement->SetEnabled(false);
    probe.DriveSession = true;
    // The hooks hold a reference to probe, so no frame may run once it has gone out of scope.
    app.AddFrameHook(Engine::FramePhase::Input, [&probe, progress, levelManager, judgement] {
        probe.InputEnd = Clock::now();
        // Both counters start equal, so a frame that doesn't drive the session shows no
        // allocations for it.
        probe.InputAllocations = probe.SessionAllocations = Bench::Allocations();
        if (!probe.DriveSession) return;
        // Neighbouring steps share a clock reading, so the three times cover the stretch from a to
        // SessionEnd without gaps, and their sum is the time of the whole session.
        const Clock::time_point a = Clock::now();
        progress->OnFrame();
        const Clock::time_point b = Clock::now();
        levelManager->OnFrame();
        const Clock::time_point c = Clock::now();
        judgement->OnFrame();
        probe.SessionEnd = Clock::now();
        probe.SessionAllocations = Bench::Allocations();
        probe.ClockStep = Micros(a, b);
        probe.LevelStep = Micros(b, c);
        probe.JudgementStep = Micros(c, probe.SessionEnd);
    });
    // This hook and the two after it mark where a phase ends. A phase's cost is the difference
    // from the mark before it, so the order input, session, update, late update, render must hold.
    app.AddFrameHook(Engine::FramePhase::Update, [&probe] {
        probe.UpdateEnd = Clock::now();
        probe.UpdateAllocations = Bench::Allocations();
    });
    app.AddFrameHook(Engine::FramePhase::LateUpdate, [&probe] {
        probe.LateEnd = Clock::now();
        probe.LateAllocations = Bench::Allocations();
    });
    app.AddFrameHook(Engine::FramePhase::Render, [&probe] {
        probe.RenderEnd = Clock::now();
        probe.RenderAllocations = Bench::Allocations();
    });
    app.AddFrameHook(Engine::FramePhase::EndOfFrame, [&probe] { probe.FrameEnd = Clock::now(); });

    // Fingers: each held on its own track, circling 30 px around a point 4 units up the track.
    const Engine::Camera* const camera = &levelManager->GameCamera();
    struct Finger {
        Engine::Vector2 Centre;
        float Phase;
    };
    std::vector<Finger> fingers;
    for (int f = 0; f < options.Fingers; ++f) {
        // Steps through the tracks by three: 1, 4, 7 and so on up to 28 for the tenth finger.
        // Three and 32 share no factor, so even 20 fingers all get different tracks.
        const int t = (f * 3 + 1) % static_cast<int>(levelManager->Tracks().size());
        const Engine::Node& node = levelManager->Tracks()[static_cast<std::size_t>(t)]->GetNode();
        const Engine::Vector3 screen = camera->WorldToScreenPoint(node.TransformPoint(Engine::Vector3(0, 4, 0)));
        // The centre is the track's place on the screen at this moment and does not follow it
        // later. The phase of 0.6 radians per finger keeps the fingers from moving in step.
        fingers.push_back({Engine::Vector2(screen.x, screen.y), static_cast<float>(f) * 0.6f});
    }
    // The whole script up front: scheduling later would grow its list inside the measured frames.
    const long long firstFrame = host.Frame() + 1;
    // Covers the warm-up, the measured frames and 15 spare seconds, because chart time starts
    // before zero. With the defaults that is 20 * 144 + 8,640 = 11,520 frames, so no finger lifts
    // while frames are being measured.
    const long long lastFrame = firstFrame + static_cast<long long>((options.Warmup + 15.0) * Fps) + options.Frames;
    const auto at = [](const Finger& finger, long long frame) {
        // One and a half turns a second, or 96 frames a turn at 144 fps.
        const float angle = finger.Phase + 2.0f * 3.1415927f * 1.5f * static_cast<float>(frame) / Fps;
        return finger.Centre + 30.0f * Engine::Vector2(std::cos(angle), std::sin(angle));
    };
    for (long long frame = firstFrame; frame <= lastFrame; ++frame) {
        // Half a frame early, so the event falls clearly between two frames and rounding can't
        // move it to the wrong side of a frame's time.
        const double time = (static_cast<double>(frame) - 0.5) / Fps;
        for (int f = 0; f < options.Fingers; ++f) {
            const Finger& finger = fingers[static_cast<std::size_t>(f)];
            // Each finger goes down once, moves on every frame and goes up once at the end, so
            // there is a touch event for every finger in every scripted frame.
            if (frame == firstFrame) host.Input().Down(time, f, at(finger, frame));
            else if (frame == lastFrame) host.Input().Up(time, f, at(finger, frame));
            else host.Input().Move(time, f, at(finger, frame));
        }
    }

    // Judged notes, to show the touches land.
    std::array<long long, 4> judged{};
    judgement->OnNoteJudged += [&judged](Data::NoteType, Gameplay::HitAccuracy accuracy) {
        // The accuracy is used as an index; a value beyond the four slots is ignored.
        const auto slot = static_cast<std::size_t>(accuracy);
        if (slot < judged.size()) ++judged[slot];
    };

    // Warm-up: pools and buffers reach their working size. Allocations after chart second 1 are
    // counted on their own.
    long long warmupAllocations = 0;
    long long warmupFrames = 0;
    // Also stops when the play ends, as chart time might then never reach the limit.
    while (NowTime < options.Warmup && !ended) {
        const long long before = Bench::Allocations();
        host.Step();
        // Tested after the step, so the frame that crosses second 1 is already counted.
        if (NowTime >= 1.0f) {
            warmupAllocations += Bench::Allocations() - before;
            ++warmupFrames;
        }
    }
    if (ended) {
        std::fprintf(stderr, "bench_session: the play ended during the warm-up\n");
        return 1;
    }
    // A copy, since NowTime itself goes on changing.
    const float measureStart = NowTime;
    // Subtracted in the report, so notes judged during the warm-up are left out.
    const std::array<long long, 4> judgedBefore = judged;

    const auto frames = static_cast<std::size_t>(options.Frames);
    Series clockStep{"clock (ProgressManager)", {}}, levelStep{"tracks+notes (LevelManager)", {}},
        judgementStep{"camera+touches (Judgement)", {}}, session{"session steps (sum)", {}},
        rest{"rest of Update phase", {}}, late{"LateUpdate phase", {}}, render{"Render phase", {}},
        endOfFrame{"EndOfFrame + audio", {}}, whole{"whole frame (RunFrame)", {}};
    // Space for every frame is reserved now, so storing results never copies a growing list
    // between two measured frames.
    for (Series* s : {&clockStep, &levelStep, &judgementStep, &session, &rest, &late, &render, &endOfFrame, &whole})
        s->Values.reserve(frames);
    AllocationSeries inputAllocations{"Input phase"}, sessionAllocations{"session steps"},
        restAllocations{"rest of Update phase"}, lateAllocations{"LateUpdate phase"},
        renderAllocations{"Render phase"}, endAllocations{"EndOfFrame + audio"}, wholeAllocations{"whole frame"};
    double visibleSum = 0;
    int visibleMax = 0;
    // 125 s make 13 windows of ten seconds, the last one only half used.
    std::vector<Window> windows(static_cast<std::size_t>(MusicSeconds / 10) + 1);

    for (std::size_t i = 0; i < frames && !ended; ++i) {
        // The counter is read outside the two clock readings, so reading it is not part of the
        // frame's time. Everything stored below comes after both final readings and counts neither
        // as time nor as allocations of this frame.
        const long long before = Bench::Allocations();
        const Clock::time_point start = Clock::now();
        host.Step();
        const Clock::time_point end = Clock::now();
        const long long after = Bench::Allocations();
        // Each part runs from one mark to the next, so the six parts add up to the whole frame.
        // Marks of 100, 103, 103, 110, 110, 112 and 115 give 3, 0, 7, 0, 2 and 3, together 15.
        inputAllocations.Add(probe.InputAllocations - before);
        sessionAllocations.Add(probe.SessionAllocations - probe.InputAllocations);
        restAllocations.Add(probe.UpdateAllocations - probe.SessionAllocations);
        lateAllocations.Add(probe.LateAllocations - probe.UpdateAllocations);
        renderAllocations.Add(probe.RenderAllocations - probe.LateAllocations);
        endAllocations.Add(after - probe.RenderAllocations);
        wholeAllocations.Add(after - before);
        clockStep.Values.push_back(probe.ClockStep);
        levelStep.Values.push_back(probe.LevelStep);
        judgementStep.Values.push_back(probe.JudgementStep);
        session.Values.push_back(probe.ClockStep + probe.LevelStep + probe.JudgementStep);
        rest.Values.push_back(Micros(probe.SessionEnd, probe.UpdateEnd));
        late.Values.push_back(Micros(probe.UpdateEnd, probe.LateEnd));
        render.Values.push_back(Micros(probe.LateEnd, probe.RenderEnd));
        // Ends at the reading taken after Step, so it includes what the host does once the render
        // phase is over.
        endOfFrame.Values.push_back(Micros(probe.RenderEnd, end));
        whole.Values.push_back(Micros(start, end));
        const NoteCensus census = CountNotes(*levelManager);
        visibleSum += census.Visible;
        visibleMax = std::max(visibleMax, census.Visible);
        // Chart second 37 falls in slot 3. The clamp puts times before zero into slot 0 and times
        // past the end into slot 12, the last one.
        const auto slot = static_cast<std::size_t>(std::clamp(NowTime / 10.0f, 0.0f, MusicSeconds / 10));
        windows[slot].LevelSum += probe.LevelStep;
        windows[slot].UnfinishedSum += census.Unfinished;
        ++windows[slot].Frames;
    }
    // Can be smaller than the number asked for if the play ended early, so the averages divide by
    // this.
    const std::size_t measured = whole.Values.size();
    const float measureEnd = NowTime;


    std::printf("stress chart: %d tracks x %d layers, %d notes (%d real, %d fake; click %d, drag %d, hold %d, "
                "flick %d, double flick %d), %d track events + %d camera events, built in %.0f ms\n",
                TrackCount, LayerCount, figures.Notes, figures.RealNotes, figures.Fakes,
                figures.ByType[static_cast<std::size_t>(Data::NoteType::Click)],
                figures.ByType[static_cast<std::size_t>(Data::NoteType::Drag)],
                figures.ByType[static_cast<std::size_t>(Data::NoteType::Hold)],
                figures.ByType[static_cast<std::size_t>(Data::NoteType::Flick)],
                figures.ByType[static_cast<std::size_t>(Data::NoteType::DFlick)], figures.Events,
                figures.CameraEvents, buildMillis);
    std::printf("play: %d fps headless, %d fingers circling on tracks, chart time %.2f s to %.2f s, %zu frames "
                "measured%s\n",
                Fps, options.Fingers, static_cast<double>(measureStart), static_cast<double>(measureEnd), measured,
                ended ? " (the play ended early)" : "");
    std::printf("per-frame times in microseconds:\n");
    std::printf("  %-28s %9s %9s %9s %9s %9s\n", "", "mean", "p50", "p99", "p99.9", "max");
    for (Series* s : {&clockStep, &levelStep, &judgementStep, &session, &rest, &late, &render, &endOfFrame, &whole})
        s->Print();
    std::printf("heap allocations per frame (%zu frames):\n", measured);
    std::printf("  %-28s %9s %9s %9s\n", "", "mean", "max", "frames>0");
    for (const AllocationSeries* s : {&inputAllocations, &sessionAllocations, &restAllocations, &lateAllocations,
                                      &renderAllocations, &endAllocations, &wholeAllocations})
        s->Print(measured);
    std::printf("warm-up after chart second 1: %lld allocations in %lld frames\n", warmupAllocations, warmupFrames);
    std::printf("visible notes per frame: mean %.1f, max %d\n",
                measured ? visibleSum / static_cast<double>(measured) : 0.0, visibleMax);
    std::printf("tracks+notes step by chart time (mean us / unfinished notes stepped):");
    for (std::size_t w = 0; w < windows.size(); ++w)
        if (windows[w].Frames > 0)
            std::printf(" %zu-%zu s: %.0f / %.0f;", w * 10, w * 10 + 10, windows[w].LevelSum / windows[w].Frames,
                        windows[w].UnfinishedSum / windows[w].Frames);
    std::printf("\n");
    // Slots 0 to 3 are printed under these names, so the order must match the values of
    // HitAccuracy.
    std::printf("notes judged while measured: precise %lld, great %lld, blur %lld, miss %lld\n",
                judged[0] - judgedBefore[0], judged[1] - judgedBefore[1], judged[2] - judgedBefore[2],
                judged[3] - judgedBefore[3]);

    // The handler refers to the local flag ended, which is gone once this function returns.
    LevelManager::SceneRequest = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Checked before the profile is made, so a wrong argument leaves no directory behind.
    if (!ParseOptions(argc, argv, options)) return 2;
    // A throw-away profile: the play must not read or write the player's own.
    std::error_code error;
    // The process id in the name gives runs at the same time separate profiles.
    const auto prefs = std::filesystem::temp_directory_path(error) /
                       ("tovami-bench-session-" + std::to_string(static_cast<long long>(::getpid())));
    std::filesystem::create_directories(prefs, error);
    // Opened before Run, which sets up the settings and the play, so both find the temporary
    // store.
    TOVAMI::Engine::PlayerPrefs::Open(prefs);
    const int code = Run(options);
    // Undone in this order: the settings go back, the store closes, and the directory is deleted
    // last, so whatever closing writes still has a place to go and is then removed with it.
    TOVAMI::Global::GlobalSettings::ResetCurrentSettings();
    TOVAMI::Engine::PlayerPrefs::Close();
    std::filesystem::remove_all(prefs, error);
    return code;
}
