#pragma once
// Small gameplay scenes built in code, for the track, note, touch and score tests.
//
//   Data::ChartData chart = ChartBuilder().Track().Click(1.0f).Hold(2.0f, 1.0f).Track(5).Drag(1.5f).Build();
//   GameplayScene scene(std::move(chart));          // a session, tracks and notes, pools filled
//   scene.Step(0.5f);                               // one frame at chart time 0.5
//   scene.Note(0, 0).HitNote();                     // a touch, as touch processing would mark it
//   scene.Run(0.5f, 1.5f);                          // frames of 1/120 s after 0.5 up to 1.5
//   EXPECT_EQ(scene.Judged.size(), 1u);             // every OnNoteJudged, in order
//
// Every track gets one event layer: a constant speed (default 10 units per second, so a note one
// second ahead sits at the track's end), alpha 1 and scale 1. The chart is prepared as the reader
// prepares it (notes sorted, highlight marks, speed timelines from −10 s to 9999 s).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/ChartData.h"
#include "chart/ChartUtility.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Renderers.h"
#include "engine/Scene.h"
#include "gameplay/CameraManager.h"
#include "gameplay/InstantiateManager.h"
#include "common/Judgement.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/NotePoolManager.h"
#include "gameplay/NoteVisual.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/TrackControl.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/PlayContext.h"
#include "gameplay/PlaySession.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Testing {

// A prepared chart, described track by track and note by note.
class ChartBuilder {
public:
    // An event holding `value` from `start` to `end`.
    static Data::TrackEvent Constant(float value, float start = -10, float end = 9999) {
        return Linear(start, end, value, value);
    }
    // An event going linearly from `from` to `to` between `start` and `end`.
    static Data::TrackEvent Linear(float start, float end, float from, float to) {
        Data::TrackEvent e;
        e.StartTime = start;
        e.EndTime = end;
        e.StartValue = from;
        e.EndValue = to;
        return e;
    }

    // ---- tracks (modifiers act on the last track) ---------------------------------------------
    // A new track with one layer: constant `speed`, alpha 1.
    ChartBuilder& Track(float speed = 10) {
        Data::TrackData track;
        track.Notes.emplace();
        track.EventLayers.emplace();
        Data::EventLayerData layer;
        layer.SpeedEvent.emplace(1, Constant(speed));
        layer.AlphaEvent.emplace(1, Constant(1));
        track.EventLayers->push_back(std::move(layer));
        tracks_.push_back(std::move(track));
        return *this;
    }
    // A further layer of the last track, used as given (its speed events are prepared on Build).
    ChartBuilder& Layer(Data::EventLayerData layer) {
        LastTrack().EventLayers->push_back(std::move(layer));
        return *this;
    }
    // The last track's first layer, to add or replace events.
    Data::EventLayerData& FirstLayer() { return LastTrack().EventLayers->front(); }
    Data::TrackData& LastTrack() {
        if (tracks_.empty()) Track();
        return tracks_.back();
    }
    ChartBuilder& BindMovement(int index) {
        LastTrack().BindingMovementIndex = index;
        return *this;
    }
    ChartBuilder& BindJudgement(int index) {
        LastTrack().BindingJudgementIndex = index;
        return *this;
    }

    // ---- notes on the last track (modifiers act on the last note) ------------------------------
    ChartBuilder& Note(const Data::NoteData& note) {
        LastTrack().Notes->push_back(note);
        return *this;
    }
    ChartBuilder& Click(float hitTime) { return Note(Make(Data::NoteType::Click, hitTime, 0)); }
    ChartBuilder& Drag(float hitTime, float holdTime = 0) { return Note(Make(Data::NoteType::Drag, hitTime, holdTime)); }
    ChartBuilder& Flick(float hitTime, float holdTime = 0) {
        return Note(Make(Data::NoteType::Flick, hitTime, holdTime));
    }
    ChartBuilder& Hold(float hitTime, float holdTime) { return Note(Make(Data::NoteType::Hold, hitTime, holdTime)); }
    ChartBuilder& DFlick(float hitTime, int key, int num) {
        Data::NoteData note = Make(Data::NoteType::DFlick, hitTime, 0);
        note.DFlickKey = key;
        note.DFlickNum = num;
        return Note(note);
    }
    ChartBuilder& Fake() { return Attribute(Data::NoteAttribute::IsFake); }
    // Adds attribute flags (NoteAttribute) to the last note.
    ChartBuilder& Attribute(int flags) {
        LastNote().Attribute |= flags;
        return *this;
    }
    ChartBuilder& Offset(float x, float y) {
        LastNote().PositionXOffset = x;
        LastNote().PositionYOffset = y;
        return *this;
    }
    ChartBuilder& LocalSpeed(float speed) {
        LastNote().LocalSpeed = speed;
        return *this;
    }
    ChartBuilder& LocalAlpha(float alpha) {
        LastNote().LocalAlpha = alpha;
        return *this;
    }
    Data::NoteData& LastNote() {
        auto& notes = *LastTrack().Notes;
        if (notes.empty()) throw std::logic_error("ChartBuilder: no note to modify yet");
        return notes.back();
    }

    // ---- chart ------------------------------------------------------------------------------
    ChartBuilder& Version(int version) {
        version_ = version;
        return *this;
    }
    // The declared note count (default: the real notes built).
    ChartBuilder& NoteCount(int count) {
        noteCount_ = count;
        return *this;
    }
    Data::CameraData& Camera() { return camera_; }

    Data::ChartData Build() const {
        Data::ChartData chart;
        chart.Version = version_;
        chart.Tracks = tracks_;
        chart.Camera = camera_;
        int real = 0;
        for (Data::TrackData& track : *chart.Tracks) {
            Utils::ChartUtility::SortNotes(*track.Notes);
            for (const Data::NoteData& note : *track.Notes)
                if (!note.IsFake()) ++real;
        }
        chart.NoteCount = noteCount_ >= 0 ? noteCount_ : real;
        Utils::ChartUtility::InitNoteHighLight(chart);
        Utils::ChartUtility::InitSpeedEvents(chart);
        return chart;
    }

private:
    static Data::NoteData Make(Data::NoteType type, float hitTime, float holdTime) {
        Data::NoteData note;
        note.Type = type;
        note.HitTime = hitTime;
        note.HoldTime = holdTime;
        return note;
    }

    std::vector<Data::TrackData> tracks_;
    Data::CameraData camera_;
    int version_ = 4;
    int noteCount_ = -1;
};

struct GameplayOptions {
    bool camera = false;  // the camera takes the chart's camera events (and moves every frame)
    Gameplay::JudgementData windows = [] {
        Gameplay::JudgementData w;
        w.preciseRange = 0.05f;
        w.greatRange = 0.1f;
        w.blurRange = 0.15f;
        w.missRange = 0.05f;
        return w;
    }();
    int targetFrameRate = 120;
    bool usingHaptic = false;
    // The vibration of each note type (none: notes do not vibrate).
    std::map<Data::NoteType, Gameplay::HapticVolume> hapticVolumes;
    int effectPoolLength = 16;  // hit effects made up front per accuracy
};

// Vibrations played, with the game time they were played at.
struct VibrationRecorder final : Gameplay::IHaptics {
    struct Played {
        float intensity, sharpness, duration;
        double at;
    };
    explicit VibrationRecorder(const Engine::Application& app) : app(app) {}
    bool IsSupported() const override { return supported; }
    void PlayContinuous(float intensity, float sharpness, float duration) override {
        played.push_back({intensity, sharpness, duration, app.GetTime().GameTimeAsDouble()});
    }
    const Engine::Application& app;
    bool supported = true;
    std::vector<Played> played;
};

// The parts every track and note of a play works with, on the test's application: a session of
// `level`, the judgement with the options' windows, the camera rig, visual pools with stand-in
// visuals, hit effects, hit sounds (no content: no sounds, plays still counted) and a vibration
// recorder. No clock and no level step: the tests drive the clock and the tracks themselves.
class PlayParts {
    Engine::Node& managers_;  // first: the managers below are made on it

public:
    PlayParts(Engine::Application& app, std::shared_ptr<Data::LevelData> level, GameplayOptions options = {})
        : managers_(InactiveNode(app, "[ Managers ]")),
          Session(std::move(level)),
          Judgement(Add<Gameplay::Managers::JudgementManager>("Judgement")),
          Camera(Add<Gameplay::Managers::CameraManager>("Camera")),
          Pools(Add<Gameplay::Managers::NotePoolManager>("Pools")),
          Effects(Add<Gameplay::Managers::HitEffectManager>("Effects")),
          Sounds(Add<Gameplay::Managers::HitSoundManager>("Sounds")),
          Haptics(Add<Gameplay::Managers::HapticManager>("Haptics")),
          Instantiate(Add<Gameplay::Managers::InstantiateManager>("Instantiate")),
          Vibrations(app),
          HapticVolumes(std::move(options.hapticVolumes)) {
        Global::GlobalSettings settings;
        settings.TargetFrameRate = options.targetFrameRate;
        settings.UsingHaptic = options.usingHaptic;
        Global::GlobalSettings::UseSettings(settings);

        Engine::Scene& scene = app.GetScenes().ActiveScene();
        Engine::Node& rig = scene.CreateNode("rig");
        GameCamera = &rig.CreateChild("camera").AddComponent<Engine::Camera>();
        Camera.Init({.Session = Session,
                     .baseTransform = rig,
                     .backGroundTransform = rig.CreateChild("background"),
                     .targetCamera = *GameCamera});
        Judgement.Init({.Session = Session, .GameCamera = *GameCamera, .Camera = Camera});
        Engine::Node& idle = scene.CreateNode("[ Pool ]");
        idle.SetActive(false);
        Pools.Init({.poolTransform = idle,
                    .clickTemplate = HeadTemplate("Click"),
                    .dragTemplate = HeadTemplate("Drag"),
                    .dFlickTemplate = DFlickTemplate,
                    .holdTemplate = HoldTemplate,
                    .flickTemplate = HeadTemplate("Flick")});
        using Gameplay::Managers::HitEffectManager;
        Effects.Init({.Feedback = Session.Feedback,
                      .hitEffects = {HitEffectManager::DefaultEffect(Gameplay::HitAccuracy::Precise),
                                     HitEffectManager::DefaultEffect(Gameplay::HitAccuracy::Great),
                                     HitEffectManager::DefaultEffect(Gameplay::HitAccuracy::Blur)},
                      .hitEffectsLength = options.effectPoolLength});
        Sounds.Init({.Feedback = Session.Feedback,
                     .IsHitSoundUnlocked = [](std::string_view, std::string_view) { return true; }});
        Haptics.Init({.Feedback = Session.Feedback, .Output = Vibrations});
        Instantiate.Init({.trackTemplate = TrackTemplate, .Play = Context()});
        managers_.SetActive(true);

        Judgement.judgementData = options.windows;
        Judgement.OnNoteJudged.Add(
            [this](Data::NoteType type, Gameplay::HitAccuracy accuracy) { Judged.emplace_back(type, accuracy); });
        if (options.camera && Session.Chart) Camera.Init(Session.Chart->Camera);
    }
    PlayParts(const PlayParts&) = delete;
    PlayParts& operator=(const PlayParts&) = delete;

    Gameplay::PlayContext Context() {
        return {.Session = Session,
                .Judgement = Judgement,
                .Pools = Pools,
                .Effects = Effects,
                .Sounds = Sounds,
                .Haptics = Haptics,
                .HapticVolumes = HapticVolumes};
    }

    // A track of `data` made from the stand-in template under `parent`, with no notes yet; tracks
    // placed by hand are added to the session with AddTrack.
    Gameplay::Controls::TrackControl& MakeTrack(Engine::Node& parent, const Data::TrackData& data) {
        const Gameplay::Controls::TrackControl::Parts parts = TrackTemplate(parent);
        return parts.trackObject.AddComponent<Gameplay::Controls::TrackControl>(parts, data,
                                                                                Instantiate.Parts().Play);
    }

    // ---- stand-in templates -----------------------------------------------------------------
    static Gameplay::Controls::TrackControl::Parts TrackTemplate(Engine::Node& parent) {
        Engine::Node& node = parent.CreateChild("Track");
        Engine::Node& center = node.CreateChild("center");
        return {.trackObject = node,
                .center = center,
                .noteTransform = node.CreateChild("notes"),
                .trackBody = center.CreateChild("body").AddComponent<Engine::MeshRenderer>(),
                .trackBottom = node.CreateChild("bottom").AddComponent<Engine::MeshRenderer>(),
                .trackLine = node.CreateChild("line").AddComponent<Engine::MeshRenderer>(),
                .trackApplique = center.CreateChild("applique").AddComponent<Engine::MeshRenderer>()};
    }
    static Gameplay::Managers::NotePoolManager::VisualTemplate HeadTemplate(std::string name) {
        return [name](Engine::Node& parent) -> Gameplay::Controls::NoteVisual& {
            Engine::Node& node = parent.CreateChild(name);
            return node.AddComponent<Gameplay::Controls::NoteVisual>(Head(node, name));
        };
    }
    static Gameplay::Controls::NoteVisual& HoldTemplate(Engine::Node& parent) {
        Engine::Node& node = parent.CreateChild("Hold");
        Engine::Node& body = node.CreateChild("body");
        return node.AddComponent<Gameplay::Controls::HoldNoteVisual>(
            Head(node, "Hold"),
            Gameplay::Controls::HoldNoteVisual::HoldParts{
                .holdBodyTransform = body,
                .holdBodyTexture = body.AddComponent<Engine::MeshRenderer>(),
                .holdEndTexture = node.CreateChild("end").AddComponent<Engine::MeshRenderer>(),
                .holdAppliqueTexture = node.CreateChild("applique").AddComponent<Engine::MeshRenderer>()});
    }
    static Gameplay::Controls::NoteVisual& DFlickTemplate(Engine::Node& parent) {
        Engine::Node& node = parent.CreateChild("DFlick");
        return node.AddComponent<Gameplay::Controls::DFlickNoteVisual>(
            Head(node, "DFlick"),
            Gameplay::Controls::DFlickNoteVisual::DFlickParts{
                .otherNormalMat = Material("DFlick other"),
                .otherHighlightMat = Material("DFlick other highlight"),
                .dFlickLine = node.CreateChild("line").AddComponent<Engine::LineRenderer>()});
    }

    Gameplay::PlaySession Session;
    Gameplay::Managers::JudgementManager& Judgement;
    Gameplay::Managers::CameraManager& Camera;
    Engine::Camera* GameCamera = nullptr;
    Gameplay::Managers::NotePoolManager& Pools;
    Gameplay::Managers::HitEffectManager& Effects;
    Gameplay::Managers::HitSoundManager& Sounds;
    Gameplay::Managers::HapticManager& Haptics;
    Gameplay::Managers::InstantiateManager& Instantiate;
    VibrationRecorder Vibrations;
    std::map<Data::NoteType, Gameplay::HapticVolume> HapticVolumes;
    // Every OnNoteJudged, in order.
    std::vector<std::pair<Data::NoteType, Gameplay::HitAccuracy>> Judged;

private:
    // The managers start once they are wired.
    static Engine::Node& InactiveNode(Engine::Application& app, std::string name) {
        Engine::Node& node = app.GetScenes().ActiveScene().CreateNode(std::move(name));
        node.SetActive(false);
        return node;
    }
    template <class Manager>
    Manager& Add(const char* name) {
        return managers_.CreateChild(name).AddComponent<Manager>();
    }
    static std::shared_ptr<Engine::Material> Material(std::string name) {
        auto material = std::make_shared<Engine::Material>();
        material->Name = std::move(name);
        return material;
    }
    static Gameplay::Controls::NoteVisual::Parts Head(Engine::Node& node, const std::string& name) {
        auto& head = node.CreateChild("head").AddComponent<Engine::MeshRenderer>();
        auto normal = Material(name + " normal");
        head.SetSharedMaterial(normal);
        return {.baseTexture = head, .normalMat = normal, .highlightMat = Material(name + " highlight")};
    }

};

// An application with the chart's tracks and notes instantiated under a level root. No clock and
// no touch processing: Step sets the chart clock, runs one frame and updates every track and its
// notes in chart order, as the level step does.
class GameplayScene {
public:
    explicit GameplayScene(Data::ChartData chart, GameplayOptions options = {})
        : parts_(app, LevelOf(std::move(chart)), std::move(options)),
          Session(parts_.Session),
          Judgement(parts_.Judgement),
          Pools(parts_.Pools),
          Camera(parts_.Camera),
          Effects(parts_.Effects),
          Vibrations(parts_.Vibrations),
          Judged(parts_.Judged),
          level_(app.GetScenes().ActiveScene().CreateNode("[ Level ]")) {
        parts_.Instantiate.Init(*Session.Chart, level_);
    }

    // ---- access -----------------------------------------------------------------------------
    PlayParts& Parts() { return parts_; }
    const Data::ChartData& Chart() const { return *Session.Chart; }
    Engine::Node& Level() const { return level_; }
    const std::vector<Gameplay::Controls::TrackControl*>& Tracks() const { return Session.Tracks; }
    Gameplay::Controls::TrackControl& Track(int index) const { return *Tracks().at(static_cast<std::size_t>(index)); }
    Gameplay::Controls::NoteControl& Note(int track, int index) const {
        return *Track(track).Notes.at(static_cast<std::size_t>(index));
    }
    template <class T>
    T& NoteAs(int track, int index) const {
        return dynamic_cast<T&>(Note(track, index));
    }

    // ---- driving ----------------------------------------------------------------------------
    // One frame of `frameSeconds` real time at chart time `now`: the application's frame, then every
    // track's events and notes in chart order.
    void Step(float now, double frameSeconds = 1.0 / 120) {
        Session.NowTime = now;
        app.StepFrame(frameSeconds);
        for (Gameplay::Controls::TrackControl* track : Tracks()) {
            track->UpdateTrackEvents();
            track->UpdateNotes();
        }
    }
    // Frames from `from` (exclusive) up to `to` (inclusive), `frame` chart seconds apart.
    // `afterFrame(now)` runs after each frame's note update, where touch processing would run
    // (set IsFlicking, call HitNote, ...).
    void Run(float from, float to, float frame = 1.0f / 120,
             const std::function<void(float)>& afterFrame = {}) {
        for (int i = 1;; ++i) {
            const float now = from + frame * static_cast<float>(i);
            if (now > to + frame * 0.5f) break;
            Step(now, frame);
            if (afterFrame) afterFrame(now);
        }
    }

    Engine::Application app;

private:
    PlayParts parts_;

public:
    Gameplay::PlaySession& Session;
    Gameplay::Managers::JudgementManager& Judgement;
    Gameplay::Managers::NotePoolManager& Pools;
    Gameplay::Managers::CameraManager& Camera;
    Gameplay::Managers::HitEffectManager& Effects;
    VibrationRecorder& Vibrations;
    // Every OnNoteJudged, in order.
    std::vector<std::pair<Data::NoteType, Gameplay::HitAccuracy>>& Judged;

private:
    static std::shared_ptr<Data::LevelData> LevelOf(Data::ChartData chart) {
        auto level = std::make_shared<Data::LevelData>();
        level->UsingChart = std::make_shared<Data::ChartData>(std::move(chart));
        return level;
    }

    Engine::Node& level_;
};

}  // namespace TOVAMI::Testing
