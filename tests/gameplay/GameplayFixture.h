#pragma once
// Small gameplay scenes built in code, for the track, note, touch and score tests.
//
//   Data::ChartData chart = ChartBuilder().Track().Click(1.0f).Hold(2.0f, 1.0f).Track(5).Drag(1.5f).Build();
//   GameplayScene scene(std::move(chart));          // tracks and notes instantiated, pools filled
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
    bool pools = true;       // a NotePoolManager with the stand-in visuals
    bool judgement = true;   // a JudgementManager with `windows`
    bool camera = false;     // a CameraManager with rig, camera and background, initialised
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
};

// An application with the chart's tracks and notes instantiated under a level root. No clock and
// no touch processing: Step sets the chart clock, runs one frame and updates every track and its
// notes in chart order, as the level step does.
class GameplayScene {
    // First, so the chart outlives the scene that points into it.
    std::unique_ptr<Data::ChartData> chart_;

public:
    explicit GameplayScene(Data::ChartData chart, GameplayOptions options = {})
        : chart_(std::make_unique<Data::ChartData>(std::move(chart))) {
        Global::GlobalSettings settings;
        settings.TargetFrameRate = options.targetFrameRate;
        settings.UsingHaptic = options.usingHaptic;
        Global::GlobalSettings::UseSettings(settings);
        Gameplay::Managers::ProgressManager::NowTime = 0;
        Gameplay::Managers::LevelManager::NowBpm = 120;

        Engine::Scene& scene = app.GetScenes().ActiveScene();
        Engine::Node& managers = scene.CreateNode("[ Managers ]");
        if (options.judgement) {
            Judgement = &managers.CreateChild("Judgement").AddComponent<Gameplay::Managers::JudgementManager>();
            Judgement->judgementData = options.windows;
            Judgement->OnNoteJudged.Add(
                [this](Data::NoteType type, Gameplay::HitAccuracy accuracy) { Judged.emplace_back(type, accuracy); });
        }
        if (options.pools) {
            Pools = &managers.CreateChild("Pools").AddComponent<Gameplay::Managers::NotePoolManager>();
            Engine::Node& idle = scene.CreateNode("[ Pool ]");
            idle.SetActive(false);
            Pools->poolTransform = &idle;
            Pools->clickTemplate = HeadTemplate("Click");
            Pools->dragTemplate = HeadTemplate("Drag");
            Pools->flickTemplate = HeadTemplate("Flick");
            Pools->holdTemplate = HoldTemplate;
            Pools->dFlickTemplate = DFlickTemplate;
            Pools->CreatePools();
        }
        level_ = &scene.CreateNode("[ Level ]");
        Instantiate = &managers.CreateChild("Instantiate").AddComponent<Gameplay::Managers::InstantiateManager>();
        Instantiate->trackTemplate = TrackTemplate;
        Instantiate->Init(*chart_, *level_);
        if (options.camera) {
            Camera = &managers.CreateChild("Camera").AddComponent<Gameplay::Managers::CameraManager>();
            Engine::Node& rig = scene.CreateNode("rig");
            Camera->baseTransform = &rig;
            Camera->targetCamera = &rig.CreateChild("camera").AddComponent<Engine::Camera>();
            Camera->backGroundTransform = &rig.CreateChild("background");
            Camera->Init(chart_->Camera, &chart_->CustomEasings);
        }
    }

    // ---- stand-in templates -----------------------------------------------------------------
    static Gameplay::Controls::TrackControl& TrackTemplate(Engine::Node& parent) {
        Engine::Node& node = parent.CreateChild("Track");
        auto& track = node.AddComponent<Gameplay::Controls::TrackControl>();
        track.center = &node.CreateChild("center");
        track.noteTransform = &node.CreateChild("notes");
        track.trackBody = &track.center->CreateChild("body").AddComponent<Engine::MeshRenderer>();
        track.trackBottom = &node.CreateChild("bottom").AddComponent<Engine::MeshRenderer>();
        track.trackLine = &node.CreateChild("line").AddComponent<Engine::MeshRenderer>();
        track.trackApplique = &track.center->CreateChild("applique").AddComponent<Engine::MeshRenderer>();
        return track;
    }
    static Gameplay::Managers::NotePoolManager::VisualTemplate HeadTemplate(std::string name) {
        return [name](Engine::Node& parent) -> Gameplay::Controls::NoteVisual& {
            Engine::Node& node = parent.CreateChild(name);
            auto& visual = node.AddComponent<Gameplay::Controls::NoteVisual>();
            SetUpHead(visual, name);
            return visual;
        };
    }
    static Gameplay::Controls::NoteVisual& HoldTemplate(Engine::Node& parent) {
        Engine::Node& node = parent.CreateChild("Hold");
        auto& visual = node.AddComponent<Gameplay::Controls::HoldNoteVisual>();
        SetUpHead(visual, "Hold");
        visual.holdBodyTransform = &node.CreateChild("body");
        visual.holdBodyTexture = &visual.holdBodyTransform->AddComponent<Engine::MeshRenderer>();
        visual.holdEndTexture = &node.CreateChild("end").AddComponent<Engine::MeshRenderer>();
        visual.holdAppliqueTexture = &node.CreateChild("applique").AddComponent<Engine::MeshRenderer>();
        return visual;
    }
    static Gameplay::Controls::NoteVisual& DFlickTemplate(Engine::Node& parent) {
        Engine::Node& node = parent.CreateChild("DFlick");
        auto& visual = node.AddComponent<Gameplay::Controls::DFlickNoteVisual>();
        SetUpHead(visual, "DFlick");
        visual.otherNormalMat = Material("DFlick other");
        visual.otherHighlightMat = Material("DFlick other highlight");
        visual.dFlickLine = &node.CreateChild("line").AddComponent<Engine::LineRenderer>();
        return visual;
    }

    // ---- access -----------------------------------------------------------------------------
    const Data::ChartData& Chart() const { return *chart_; }
    Engine::Node& Level() const { return *level_; }
    const std::vector<Gameplay::Controls::TrackControl*>& Tracks() const { return Instantiate->Tracks; }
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
        Gameplay::Managers::ProgressManager::NowTime = now;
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
    Gameplay::Managers::JudgementManager* Judgement = nullptr;
    Gameplay::Managers::NotePoolManager* Pools = nullptr;
    Gameplay::Managers::InstantiateManager* Instantiate = nullptr;
    Gameplay::Managers::CameraManager* Camera = nullptr;
    // Every OnNoteJudged, in order (needs the judgement manager).
    std::vector<std::pair<Data::NoteType, Gameplay::HitAccuracy>> Judged;

private:
    static std::shared_ptr<Engine::Material> Material(std::string name) {
        auto material = std::make_shared<Engine::Material>();
        material->Name = std::move(name);
        return material;
    }
    static void SetUpHead(Gameplay::Controls::NoteVisual& visual, const std::string& name) {
        visual.baseTexture = &visual.GetNode().CreateChild("head").AddComponent<Engine::MeshRenderer>();
        visual.normalMat = Material(name + " normal");
        visual.highlightMat = Material(name + " highlight");
        visual.baseTexture->SetSharedMaterial(visual.normalMat);
    }

    Engine::Node* level_ = nullptr;
};

}  // namespace TOVAMI::Testing
