#include "gameplay/JudgementManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <tuple>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/Camera.h"
#include "engine/headless/HeadlessHost.h"
#include "gameplay/NoteControl.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay {
namespace {

using Controls::ClickControl;
using Controls::DFlickControl;
using Controls::DragControl;
using Controls::FlickControl;
using Controls::HoldControl;
using Controls::NoteControl;
using Controls::TrackControl;
using Data::NoteType;
using Engine::TouchPhase;
using Engine::Vector2;
using Engine::Vector3;
using Managers::JudgementManager;

// A note open from a set time that counts the hits reaching it; it isolates collection and the
// type filter from the note controllers' own timing.
class ProbeNote final : public NoteControl {
public:
    ProbeNote(const Data::NoteData& data, TrackControl& track, float opensAt) : NoteControl(data, track), opensAt_(opensAt) {}
    int Hits = 0;

    bool HitNote() override {
        ++Hits;
        if (IsPreJudged) return false;
        IsPreJudged = true;
        return true;
    }
    bool IsInJudgeTime() const override { return NowTime >= opensAt_; }
    void UpdateNoteJudge() override {}
    HitAccuracy GetAccuracy() const override { return HitAccuracy::Precise; }

private:
    float opensAt_;
};

// Upright tracks in the z = 0 plane seen by a camera at (0, 0, −10) looking along +Z. Tracks have
// no event layers: their placement and length are set by hand and stay put.
class TouchJudgementTest : public ::testing::Test {
protected:
    TouchJudgementTest() {
        parts.GameCamera->GetNode().SetLocalPosition(Vector3(0, 0, -10));
        judgement = &parts.Judgement;
    }

    Engine::Scene& scene() { return host.App().GetScenes().ActiveScene(); }
    std::vector<TrackControl*>& tracks() { return parts.Session.Tracks; }

    TrackControl& AddTrack(Vector3 position, float scale = 1, int bindingJudgementIndex = -1) {
        auto& data = trackData.emplace_back();
        data.BindingJudgementIndex = bindingJudgementIndex;
        TrackControl& track = parts.MakeTrack(tracksRoot, data);
        Engine::Node& node = track.GetNode();
        node.SetName("Track " + std::to_string(tracks().size()));
        node.SetLocalPosition(position);
        node.SetLocalScale(Vector3(scale));
        track.NowScale = 4;
        tracks().push_back(&track);
        judgement->Init(static_cast<int>(tracks().size()));
        return track;
    }

    template <class Control>
    Control& AddNote(TrackControl& track, NoteType type, float hitTime, float holdTime = 0, int dFlickNum = 0) {
        auto& data = NewData(type, hitTime, holdTime, dFlickNum);
        auto note = std::make_unique<Control>(data, track);
        Control& result = *note;
        track.Notes.push_back(std::move(note));
        return result;
    }

    ProbeNote& AddProbe(TrackControl& track, NoteType type, float hitTime, float opensAt, int dFlickNum = 0) {
        auto note = std::make_unique<ProbeNote>(NewData(type, hitTime, 0, dFlickNum), track, opensAt);
        ProbeNote& result = *note;
        track.Notes.push_back(std::move(note));
        return result;
    }

    Data::NoteData& NewData(NoteType type, float hitTime, float holdTime, int dFlickNum) {
        auto& data = noteData.emplace_back();
        data.Type = type;
        data.HitTime = hitTime;
        data.HoldTime = holdTime;
        data.DFlickNum = dFlickNum;
        return data;
    }

    // The pixel where a point of a track's own frame appears.
    Vector2 ScreenOf(const TrackControl& track, Vector3 local = Vector3(0)) const {
        return Vector2(parts.GameCamera->WorldToScreenPoint(track.GetNode().TransformPoint(local)));
    }

    void Touch(Vector2 position, TouchPhase phase, float speed = 0, int finger = 0) {
        judgement->UpdateJudgement(position, phase, speed, finger);
    }

    void ClearFrameFlags() {
        for (TrackControl* track : tracks()) track->IsTouching = track->IsFlicking = false;
    }

    Engine::Headless::HeadlessHost host;
    Testing::PlayParts parts{host.App(), nullptr};
    Engine::Node& tracksRoot = scene().CreateNode("Tracks");
    JudgementManager* judgement = nullptr;
    std::deque<Data::TrackData> trackData;
    std::deque<Data::NoteData> noteData;
};

TEST_F(TouchJudgementTest, TouchAreaFollowsTheTrackPlacementAndScale) {
    // A ray along +Z through world (x, y) for upright tracks; straight down through (x, z) for the
    // track laid flat.
    TrackControl& unit = AddTrack(Vector3(0), 1);  // NowScale 4: x −2 … 2, y −2.5 … 4.5
    TrackControl& scaled = AddTrack(Vector3(0), 2);
    scaled.NowScale = 1;  // world x −4 … 4 y −5 … 3, but local x ±4 and y −2.5 … 5.5 accepted
    TrackControl& flat = AddTrack(Vector3(0), 1);
    flat.GetNode().SetLocalEulerAngles(Vector3(90, 0, 0));  // its local y runs along world +Z

    const auto along = [](float x, float y) { return Engine::Ray(Vector3(x, y, -10), Vector3(0, 0, 1)); };
    const auto down = [](float x, float z) { return Engine::Ray(Vector3(x, 10, z), Vector3(0, -5, 0)); };
    const struct {
        const TrackControl* track;
        Engine::Ray ray;
        bool inside;
    } cases[] = {
        {&unit, along(0, 0), true},      {&unit, along(1.9f, 0), true},    {&unit, along(2.1f, 0), false},
        {&unit, along(-1.9f, 0), true},  {&unit, along(-2.1f, 0), false},  {&unit, along(0, -2.4f), true},
        {&unit, along(0, -2.6f), false}, {&unit, along(0, 4.4f), true},    {&unit, along(0, 4.6f), false},
        // The scaled track: world extents against local coordinates widen the area twice over.
        {&scaled, along(7.9f, 0), true}, {&scaled, along(8.1f, 0), false}, {&scaled, along(0, -4.9f), true},
        {&scaled, along(0, -5.1f), false}, {&scaled, along(0, 10.9f), true}, {&scaled, along(0, 11.1f), false},
        {&flat, down(0, 4.4f), true},    {&flat, down(0, 4.6f), false},    {&flat, down(1.9f, -2.4f), true},
        {&flat, down(2.1f, 0), false},   {&flat, along(0, 1), false},  // parallel to the flat track, above it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgementManager::IsInJudgeRange(*c.track, c.ray), c.inside)
            << "track " << c.track->GetNode().Name() << " ray " << c.ray.Origin.x << ", " << c.ray.Origin.y << ", "
            << c.ray.Origin.z;
    }
}

TEST_F(TouchJudgementTest, TypeFilterAppliesToTheEarliestGroupOnly) {
    // 96 dpi: a touch that is not beginning flicks from 0.48 pixels per second on.
    const struct {
        NoteType type;
        int dFlickNum;
        bool byTap, byMove, bySlowMove;
    } cases[] = {
        {NoteType::Click, 0, true, false, false}, {NoteType::Drag, 0, true, true, true},
        {NoteType::Flick, 0, false, true, false}, {NoteType::Hold, 0, true, false, false},
        {NoteType::DFlick, 0, true, false, false}, {NoteType::DFlick, 1, false, true, false},
        {NoteType::DFlick, 2, false, false, false},
    };
    for (const auto& c : cases) {
        for (const auto& [phase, speed, expected] : {std::tuple{TouchPhase::Began, 100.0f, c.byTap},
                                                     std::tuple{TouchPhase::Moved, 0.48f, c.byMove},
                                                     std::tuple{TouchPhase::Moved, 0.47f, c.bySlowMove}}) {
            tracks().clear();
            TrackControl& track = AddTrack(Vector3(0));
            ProbeNote& note = AddProbe(track, c.type, 1.0f, 0, c.dFlickNum);
            Touch(ScreenOf(track), phase, speed);
            EXPECT_EQ(note.IsPreJudged, expected) << "type " << static_cast<int>(c.type) << "/" << c.dFlickNum
                                                  << " phase " << static_cast<int>(phase) << " speed " << speed;
        }
    }
    JudgementManager::JudgeNote(nullptr, true, true);  // nothing to do

    // A tap whose earliest candidate is a flick hits nothing, even with clicks 20 ms later on the
    // same track and on another the touch lies on.
    tracks().clear();
    TrackControl& track = AddTrack(Vector3(0));
    ProbeNote& flick = AddProbe(track, NoteType::Flick, 1.0f, 0);
    ProbeNote& click = AddProbe(track, NoteType::Click, 1.02f, 0);
    TrackControl& other = AddTrack(Vector3(1, 0, 0));
    ProbeNote& otherClick = AddProbe(other, NoteType::Click, 1.02f, 0);
    Touch(ScreenOf(track, Vector3(0.5f, 0, 0)), TouchPhase::Began);
    const auto& candidates = parts.Session.NotesToJudge;
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), &flick), candidates.end());
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), &otherClick), candidates.end());
    EXPECT_EQ(flick.Hits + click.Hits + otherClick.Hits, 0);
}

TEST_F(TouchJudgementTest, OneTapHitsNotesWithin10MillisecondsOnEveryTrackItLiesOn) {
    parts.Session.NowTime = 1.0f;
    TrackControl& left = AddTrack(Vector3(0));
    TrackControl& right = AddTrack(Vector3(1, 0, 0));
    TrackControl& away = AddTrack(Vector3(8, 0, 0));
    ClickControl& leftNote = AddNote<ClickControl>(left, NoteType::Click, 1.0f);
    ClickControl& rightNote = AddNote<ClickControl>(right, NoteType::Click, 1.0f);
    ClickControl& awayNote = AddNote<ClickControl>(away, NoteType::Click, 1.0f);

    Touch(ScreenOf(left, Vector3(0.5f, 0, 0)), TouchPhase::Began);
    EXPECT_TRUE(leftNote.IsPreJudged);
    EXPECT_TRUE(rightNote.IsPreJudged);
    EXPECT_FALSE(awayNote.IsPreJudged);
    EXPECT_TRUE(left.IsTouching && right.IsTouching);
    EXPECT_FALSE(away.IsTouching);
    // The finger went down on both: both are held; the untouched track is not.
    EXPECT_TRUE(left.IsFlicking && right.IsFlicking);
    EXPECT_FALSE(away.IsFlicking);

    // On one track: 5 ms apart one tap takes both; 15 ms apart a second tap is needed.
    const struct {
        float gap;
        bool laterByFirstTap;
    } cases[] = {{0.005f, true}, {0.015f, false}};
    for (const auto& c : cases) {
        tracks().clear();
        TrackControl& track = AddTrack(Vector3(0));
        ClickControl& first = AddNote<ClickControl>(track, NoteType::Click, 1.0f);
        ClickControl& second = AddNote<ClickControl>(track, NoteType::Click, 1.0f + c.gap);
        Touch(ScreenOf(track), TouchPhase::Began);
        EXPECT_TRUE(first.IsPreJudged) << c.gap;
        EXPECT_EQ(second.IsPreJudged, c.laterByFirstTap) << c.gap;
        Touch(ScreenOf(track), TouchPhase::Began, 0, 1);
        EXPECT_TRUE(second.IsPreJudged) << c.gap;
    }
}

TEST_F(TouchJudgementTest, NotesAreCandidatesOnlyFromTheirOpeningOn) {
    TrackControl& track = AddTrack(Vector3(0));
    ClickControl& click = AddNote<ClickControl>(track, NoteType::Click, 1.0f);
    DragControl& drag = AddNote<DragControl>(track, NoteType::Drag, 2.0f);
    const Vector2 at = ScreenOf(track);

    parts.Session.NowTime = 1.0f - 0.16f;  // before the blur window opens
    Touch(at, TouchPhase::Began);
    EXPECT_FALSE(click.IsPreJudged);
    parts.Session.NowTime = 1.0f - 0.14f;
    Touch(at, TouchPhase::Began);
    EXPECT_TRUE(click.IsPreJudged);

    // A drag opens at its precise window only: a resting finger 60 ms early misses it, 40 ms early
    // it hits.
    parts.Session.NowTime = 2.0f - 0.06f;
    Touch(at, TouchPhase::Stationary);
    EXPECT_FALSE(drag.IsPreJudged);
    parts.Session.NowTime = 2.0f - 0.04f;
    Touch(at, TouchPhase::Stationary);
    EXPECT_TRUE(drag.IsPreJudged);
}

TEST_F(TouchJudgementTest, DragIsHitByAnyFingerOnTheTrackFlickOnlyByAMovingOne) {
    parts.Session.NowTime = 1.0f;
    for (const TouchPhase phase : {TouchPhase::Stationary, TouchPhase::Ended, TouchPhase::Moved, TouchPhase::Began}) {
        tracks().clear();
        TrackControl& track = AddTrack(Vector3(0));
        DragControl& drag = AddNote<DragControl>(track, NoteType::Drag, 1.0f);
        FlickControl& flick = AddNote<FlickControl>(track, NoteType::Flick, 1.0f);
        Touch(ScreenOf(track), phase, 0);
        EXPECT_TRUE(drag.IsPreJudged) << static_cast<int>(phase);
        EXPECT_FALSE(flick.IsPreJudged) << static_cast<int>(phase);
        Touch(ScreenOf(track), TouchPhase::Moved, 50, 1);
        EXPECT_TRUE(flick.IsPreJudged) << static_cast<int>(phase);
    }
}

TEST_F(TouchJudgementTest, FlickingFollowsTheFingerThatWentDownOnTheTrack) {
    TrackControl& hold = AddTrack(Vector3(0));
    TrackControl& beside = AddTrack(Vector3(8, 0, 0));
    const Vector2 onHold = ScreenOf(hold);
    const Vector2 onBeside = ScreenOf(beside);

    Touch(onHold, TouchPhase::Began, 0, 3);
    EXPECT_TRUE(hold.IsFlicking);
    ClearFrameFlags();
    // Finger 3 slid off to the other track: the hold's track stays held, the other only touched.
    Touch(onBeside, TouchPhase::Moved, 500, 3);
    EXPECT_TRUE(hold.IsFlicking);
    EXPECT_FALSE(hold.IsTouching);
    EXPECT_TRUE(beside.IsTouching);
    EXPECT_FALSE(beside.IsFlicking);
    ClearFrameFlags();
    // A second finger sliding onto the hold's track does not hold it by itself.
    Touch(onBeside, TouchPhase::Ended, 0, 3);
    EXPECT_FALSE(hold.IsFlicking);
    Touch(onBeside, TouchPhase::Began, 0, 4);
    Touch(onHold, TouchPhase::Moved, 500, 4);
    EXPECT_TRUE(hold.IsTouching);
    EXPECT_FALSE(hold.IsFlicking);
    EXPECT_TRUE(beside.IsFlicking);
    ClearFrameFlags();
    // A cancelled finger is not lifted; ids past 19 are ignored altogether.
    Touch(onHold, TouchPhase::Canceled, 0, 4);
    EXPECT_TRUE(beside.IsFlicking);
    ClearFrameFlags();
    Touch(onHold, TouchPhase::Began, 0, 20);
    Touch(onHold, TouchPhase::Began, 0, -1);
    EXPECT_FALSE(hold.IsTouching);
}

TEST_F(TouchJudgementTest, BoundTrackTakesTheTouchesOfItsChainOnly) {
    parts.Session.NowTime = 1.0f;
    std::vector<TrackControl*> tracks;
    // Track 2 passes its touches to 5, and 5 on to 6. Only tracks 0 and 2 can be touched: the
    // others lie far above the camera's view.
    const int bindings[] = {-1, -1, 5, -1, -1, 6, -1};
    for (int i = 0; i < 7; ++i) {
        const Vector3 position = i == 0 ? Vector3(-6, 0, 0) : i == 2 ? Vector3(0) : Vector3(0, 100, 0);
        tracks.push_back(&AddTrack(position, 1, bindings[i]));
    }
    ClickControl& onFive = AddNote<ClickControl>(*tracks[5], NoteType::Click, 1.0f);
    HoldControl& onSix = AddNote<HoldControl>(*tracks[6], NoteType::Hold, 1.0f, 1.0f);

    // Elsewhere: nothing of the chain is hit or lit.
    Touch(ScreenOf(*tracks[0]), TouchPhase::Began, 0, 0);
    EXPECT_FALSE(onFive.IsPreJudged);
    EXPECT_FALSE(onSix.IsPreJudged);
    EXPECT_FALSE(tracks[5]->IsTouching);
    EXPECT_FALSE(tracks[5]->IsFlicking);
    ClearFrameFlags();

    // On track 2: 5 and 6 are lit, held with 2 and their notes are hit.
    Touch(ScreenOf(*tracks[2]), TouchPhase::Began, 0, 1);
    EXPECT_TRUE(tracks[2]->IsTouching);
    for (int i : {5, 6}) {
        EXPECT_TRUE(tracks[static_cast<std::size_t>(i)]->IsTouching) << i;
        EXPECT_TRUE(tracks[static_cast<std::size_t>(i)]->IsFlicking) << i;
    }
    EXPECT_TRUE(onFive.IsPreJudged);
    EXPECT_TRUE(onSix.IsPreJudged);
    EXPECT_FALSE(tracks[3]->IsTouching);
    ClearFrameFlags();

    // The finger slides off track 2 but stays down: 5 follows 2's held state, not its light.
    Touch(ScreenOf(*tracks[0]), TouchPhase::Moved, 500, 1);
    EXPECT_TRUE(tracks[2]->IsFlicking);
    EXPECT_TRUE(tracks[5]->IsFlicking);
    EXPECT_FALSE(tracks[5]->IsTouching);
}

TEST_F(TouchJudgementTest, TrackReachedThroughTwoChainsIsScannedOnceAndKeepsItsUnhitNotes) {
    parts.Session.NowTime = 1.0f;
    TrackControl& first = AddTrack(Vector3(0), 1, 2);
    TrackControl& second = AddTrack(Vector3(1, 0, 0), 1, 2);
    TrackControl& bound = AddTrack(Vector3(0, 100, 0));
    FlickControl& flick = AddNote<FlickControl>(bound, NoteType::Flick, 1.0f);
    ClickControl& click = AddNote<ClickControl>(bound, NoteType::Click, 1.02f);
    // A tap on both chained tracks: the flick is the earliest candidate, so nothing is hit...
    Touch(ScreenOf(first, Vector3(0.5f, 0, 0)), TouchPhase::Began);
    EXPECT_FALSE(flick.IsPreJudged);
    EXPECT_FALSE(click.IsPreJudged);
    EXPECT_TRUE(second.IsTouching && bound.IsTouching);
    // ...and the flick stays a candidate for the next moving touch.
    Touch(ScreenOf(first, Vector3(0.5f, 0, 0)), TouchPhase::Moved, 50);
    EXPECT_TRUE(flick.IsPreJudged);
}

TEST_F(TouchJudgementTest, SixteenSlotsRingOverwritesTheOldestCandidates) {
    parts.Session.NowTime = 1.0f;
    std::vector<ProbeNote*> notes;
    // 20 open notes within 10 ms over two overlapping tracks: 12 on the first, 8 on the second.
    TrackControl& first = AddTrack(Vector3(0));
    TrackControl& second = AddTrack(Vector3(1, 0, 0));
    for (int i = 0; i < 20; ++i)
        notes.push_back(&AddProbe(i < 12 ? first : second, NoteType::Drag, 1.0f + static_cast<float>(i % 12) * 0.0005f, 0));
    Touch(ScreenOf(first, Vector3(0.5f, 0, 0)), TouchPhase::Stationary);
    EXPECT_EQ(parts.Session._notesCheckIndex, 3);
    for (int i = 0; i < 20; ++i) {
        // Slots 0 … 3 were written twice: the first four notes of the first track were overwritten.
        EXPECT_EQ(notes[static_cast<std::size_t>(i)]->IsPreJudged, i >= 4) << i;
    }
    EXPECT_EQ(parts.Session.NotesToJudge[0], notes[16]);

    // The next touch starts with an empty ring and picks up what was left.
    Touch(ScreenOf(first), TouchPhase::Stationary, 0, 1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(notes[static_cast<std::size_t>(i)]->IsPreJudged) << i;
    EXPECT_EQ(parts.Session.NotesToJudge[4], nullptr);
}

TEST_F(TouchJudgementTest, FakeAndFinishedNotesAreSkippedAndTheScanResumesAtTheFirstOpenNote) {
    parts.Session.NowTime = 1.0f;
    TrackControl& track = AddTrack(Vector3(0));
    ProbeNote& judged = AddProbe(track, NoteType::Drag, 0.5f, 0);
    judged.IsJudged = true;
    ProbeNote& fake = AddProbe(track, NoteType::Drag, 0.9f, 0);
    noteData[1].Attribute = Data::NoteAttribute::IsFake;
    ProbeNote& open = AddProbe(track, NoteType::Drag, 1.0f, 0);
    ProbeNote& later = AddProbe(track, NoteType::Drag, 1.2f, 0);
    ProbeNote& closed = AddProbe(track, NoteType::Drag, 1.21f, 5.0f);  // not open yet
    ProbeNote& beyond = AddProbe(track, NoteType::Drag, 1.215f, 0);   // behind a closed one

    Touch(ScreenOf(track), TouchPhase::Stationary);
    EXPECT_EQ(fake.Hits + judged.Hits, 0);
    EXPECT_TRUE(open.IsPreJudged);
    EXPECT_FALSE(later.IsPreJudged);
    EXPECT_EQ(track._lastFoundIndex, 2);
    EXPECT_FALSE(track._lastFoundFlag);
    Touch(ScreenOf(track), TouchPhase::Stationary);
    EXPECT_TRUE(later.IsPreJudged);
    EXPECT_EQ(track._lastFoundIndex, 3);
    Touch(ScreenOf(track), TouchPhase::Stationary);
    EXPECT_EQ(closed.Hits + beyond.Hits, 0);
}

// The frame step: touches of the platform, in order, only while playing.
class TouchFrameTest : public TouchJudgementTest {
protected:
    void SetUp() override {
        host.Step();  // starts the managers
        parts.Session.NowTime = 1.0f;
    }
    void Play(bool playing) {
        parts.Session.IsStart = true;
        parts.Session.IsPaused = !playing;
    }
};

TEST_F(TouchFrameTest, TouchesAreJudgedOnlyWhilePlaying) {
    TrackControl& track = AddTrack(Vector3(0));
    ClickControl& click = AddNote<ClickControl>(track, NoteType::Click, 5.0f);
    DragControl& drag = AddNote<DragControl>(track, NoteType::Drag, 5.0f);
    const Vector2 at = ScreenOf(track);

    Play(false);
    parts.Session.NowTime = 5.0f;
    host.Input().Down(host.Now(), 0, at);
    host.Step();
    EXPECT_FALSE(click.IsPreJudged);
    EXPECT_FALSE(track.IsTouching);
    EXPECT_FALSE(track.IsFingerTouchings[0]);

    Play(true);
    host.Step();  // the finger rests: the drag is hit, the click needs a new tap
    EXPECT_TRUE(drag.IsPreJudged);
    EXPECT_FALSE(click.IsPreJudged);
    EXPECT_TRUE(track.IsTouching);
    // A resting finger that never went down here does not hold the track.
    EXPECT_FALSE(track.IsFlicking);

    host.Input().Up(host.Now(), 0, at);
    host.Input().Down(host.Now(), 1, at);
    host.Step();
    EXPECT_TRUE(click.IsPreJudged);
    EXPECT_TRUE(track.IsFlicking);

    // Flags live for one frame.
    host.Input().Up(host.Now(), 1, at);
    host.Step();
    host.Step();
    EXPECT_FALSE(track.IsTouching);
    EXPECT_FALSE(track.IsFlicking);
}

TEST_F(TouchFrameTest, OnlyAMovingFingerFlicks) {
    TrackControl& track = AddTrack(Vector3(0));
    FlickControl& flick = AddNote<FlickControl>(track, NoteType::Flick, 1.0f);
    const Vector2 at = ScreenOf(track);
    Play(true);
    host.Input().Down(host.Now(), 0, at);
    host.Step();
    EXPECT_FALSE(flick.IsPreJudged) << "a beginning touch";
    host.Step();
    EXPECT_FALSE(flick.IsPreJudged) << "a resting touch";
    host.Input().Move(host.Now(), 0, at + Vector2(1, 0));
    host.Step();
    EXPECT_TRUE(flick.IsPreJudged);
}

}  // namespace
}  // namespace TOVAMI::Gameplay
