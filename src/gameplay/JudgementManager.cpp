#include "gameplay/JudgementManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "gameplay/CameraManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/NoteTypes.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay {

namespace {

// Notes whose hit times differ by less than this are hit by one touch.
constexpr float SameTimeRange = 0.01f;
// Longest chain of judgement bindings followed from one track.
constexpr int MaxBindingLinks = 10;

bool IsTrackedFinger(const int fingerIndex) {
    return fingerIndex >= 0 && fingerIndex < Controls::TrackControl::MaxFingers;
}

bool Marked(const std::vector<bool>& marks, const std::size_t index) {
    return index < marks.size() && marks[index];
}

void Mark(std::vector<bool>& marks, const std::size_t index, const bool value) {
    if (index < marks.size()) marks[index] = value;
}

}  // namespace

// Defined here because it is the touch side of the track: it fills the candidate ring.
void Controls::TrackControl::PutNoteInSameTime(std::array<NoteControl*, 16>& notes, int& index) {
    for (std::size_t i = static_cast<std::size_t>(std::max(_lastFoundIndex, 0)); i < Notes.size(); ++i) {
        NoteControl* const note = Notes[i].get();
        if (note->IsPreJudged || note->IsJudged || note->IsFake()) continue;
        // Notes are in ascending hit time: once one is too early, all later ones are too.
        if (!note->IsInJudgeTime()) break;
        if (std::find(notes.begin(), notes.end(), note) != notes.end()) continue;
        if (!_lastFoundFlag) {
            _lastFoundFlag = true;
            _lastFoundIndex = static_cast<int>(i);
            _lastFoundTime = note->HitTime;
        }
        if (note->HitTime - _lastFoundTime >= SameTimeRange) break;
        index = index + 1 >= static_cast<int>(notes.size()) ? 0 : index + 1;
        notes[static_cast<std::size_t>(index)] = note;
    }
    _lastFoundFlag = false;
}

namespace Managers {

void JudgementManager::Init(const int count) {
    PlaySession& session = view_->Session;
    session._trackTouchMarks.assign(static_cast<std::size_t>(std::max(count, 0)), false);
    session._trackChainMarks.assign(static_cast<std::size_t>(std::max(count, 0)), false);
}

void JudgementManager::OnAwake() {
    try {
        judgementData = JudgementData::Load();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Judgement data could not be loaded, using the default windows: ") + e.what());
    }
}

void JudgementManager::OnFrame() {
    // The camera moves before any ray is cast.
    view_->Camera.OnUpdate();
    if (!view_->Session.IsPlaying()) return;

    for (Controls::TrackControl* const track : view_->Session.Tracks) {
        track->IsFlicking = false;
        track->IsTouching = false;
    }
    for (const Engine::Touch& touch : App().GetInput().Touches()) {
        if (!IsTrackedFinger(touch.FingerId)) continue;
        const float speed = touch.DeltaTime > 0 ? glm::length(touch.DeltaPosition) / touch.DeltaTime : 0.0f;
        UpdateJudgement(touch.Position, touch.Phase, speed, touch.FingerId);
    }
}

void JudgementManager::UpdateJudgement(const Engine::Vector2 position, const Engine::TouchPhase phase, const float speed,
                                       const int fingerIndex) {
    if (!IsTrackedFinger(fingerIndex)) return;
    PlaySession& session = view_->Session;
    session._notesCheckIndex = -1;
    session.NotesToJudge.fill(nullptr);
    auto& notesToJudge = session.NotesToJudge;
    int& checkIndex = session._notesCheckIndex;
    std::vector<bool>& touchMarks = session._trackTouchMarks;
    std::vector<bool>& chainMarks = session._trackChainMarks;

    const Engine::Ray ray = view_->GameCamera.ScreenPointToRay(Engine::Vector3(position, 0.0f));
    const bool isClick = phase == Engine::TouchPhase::Began;
    const bool isFlick = !isClick && speed >= App().GetScreen().Dpi / 200.0f;
    const auto finger = static_cast<std::size_t>(fingerIndex);
    const auto& tracks = session.Tracks;

    // Tracks the touch lies on.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Controls::TrackControl& track = *tracks[i];
        Mark(touchMarks, i, false);
        Mark(chainMarks, i, false);
        if (IsInJudgeRange(track, ray)) {
            track.IsTouching = true;
            if (phase == Engine::TouchPhase::Began) track.IsFingerTouchings[finger] = true;
            track.PutNoteInSameTime(notesToJudge, checkIndex);
            Mark(touchMarks, i, true);
        }
        // Lifting anywhere releases the finger from every track.
        if (phase == Engine::TouchPhase::Ended) track.IsFingerTouchings[finger] = false;
        // A finger that went down here keeps the track flicking wherever it moves.
        if (track.IsFingerTouchings[finger]) track.IsFlicking = true;
    }

    // Tracks that take the touches of another: the light and the held state follow the previous
    // track of the chain; the notes are candidates only when this touch reached that track.
    const auto count = static_cast<int>(tracks.size());
    for (int i = 0; i < count; ++i) {
        const Controls::TrackControl* previous = tracks[static_cast<std::size_t>(i)];
        bool reached = Marked(touchMarks, static_cast<std::size_t>(i));
        int j = previous->CurrentData.BindingJudgementIndex;
        for (int links = 0; j >= 0 && j < count && links < MaxBindingLinks; ++links) {
            const auto bound = static_cast<std::size_t>(j);
            Controls::TrackControl& track = *tracks[bound];
            if (!Marked(touchMarks, bound)) {
                if (previous->IsTouching) track.IsTouching = true;
                if (previous->IsFlicking) track.IsFlicking = true;
                if (reached && !Marked(chainMarks, bound)) {
                    track.PutNoteInSameTime(notesToJudge, checkIndex);
                    Mark(chainMarks, bound, true);
                }
            } else {
                reached = true;
            }
            previous = &track;
            j = track.CurrentData.BindingJudgementIndex;
        }
    }

    // The earliest group of candidates (within 10 ms of the earliest) is hit, if its types accept
    // this kind of touch.
    bool any = false;
    float earliest = 0;
    for (const Controls::NoteControl* const note : notesToJudge) {
        if (!note) continue;
        if (!any || note->HitTime < earliest) earliest = note->HitTime;
        any = true;
    }
    if (!any) return;
    for (Controls::NoteControl* const note : notesToJudge) {
        if (note && std::fabs(note->HitTime - earliest) < SameTimeRange) JudgeNote(note, isClick, isFlick);
    }
}

void JudgementManager::JudgeNote(Controls::NoteControl* const note, const bool isClick, const bool isFlick) {
    if (!note) return;
    bool accepts = false;
    switch (NoteTypes::RoleOf(note->CurrentData).Touch) {
        case NoteTouch::Tap: accepts = isClick; break;
        case NoteTouch::Any: accepts = true; break;
        case NoteTouch::Move: accepts = isFlick; break;
        case NoteTouch::Never: break;
    }
    if (accepts) note->HitNote();
}

bool JudgementManager::IsInJudgeRange(const Controls::TrackControl& track, const Engine::Ray& ray) {
    const std::array<Engine::Vector3, 4> points = track.JudgePoints();
    const Engine::Vector3& a = points[0];
    const Engine::Vector3& b = points[1];
    const Engine::Vector3& c = points[2];

    const Engine::Vector3 normal = glm::cross(b - a, c - a);
    const float directionLength = glm::length(ray.Direction);
    const Engine::Vector3 direction = directionLength < 0.00001f ? Engine::Vector3(0) : ray.Direction / directionLength;
    // A ray parallel to the plane gives no finite point and fails every test below.
    const float r = glm::dot(normal, a - ray.Origin) / glm::dot(normal, direction);
    const Engine::Vector3 hit = ray.Origin + direction * r;
    const Engine::Vector3 local = track.GetNode().InverseTransformPoint(hit);

    // World-space extents compared with local coordinates: a scaled track accepts a scaled area.
    const float width = glm::distance(b, c);
    const float length = glm::distance(a, b);
    return local.y >= Controls::TrackControl::DownOffset && local.x >= -width / 2 && local.x <= width / 2 &&
           local.y <= length + Controls::TrackControl::DownOffset;
}

}  // namespace Managers

}  // namespace TOVAMI::Gameplay
