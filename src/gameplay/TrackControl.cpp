/*
 * Places, colours and clips one track from the chart clock each frame, then updates the notes that
 * can change. UpdateTrackEvents has to run before UpdateNotes, because the note culling compares
 * against the NowDistance and NowScale it stores. Notes are skipped at both ends of the list: a
 * finished stretch at the front, tracked by firstLiveNote_, and an idle tail, recognised through
 * minimums that MeasureLaterNotes works out in advance. A clock that moves backwards drops both
 * shortcuts for one frame.
 */
#include "gameplay/TrackControl.h"

#include <algorithm>
#include <limits>

#include "chart/GameplayUtility.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/Placement.h"

namespace TOVAMI::Gameplay::Controls {

using Utils::GameplayUtility;

TrackControl::TrackControl(const Parts& parts, const Data::TrackData& data, const PlayContext& play)
    : center(parts.center),
      noteTransform(parts.noteTransform),
      trackBody(parts.trackBody),
      trackBottom(parts.trackBottom),
      trackLine(parts.trackLine),
      trackApplique(parts.trackApplique),
      CurrentData(data),
      Play(play) {}

TrackControl::~TrackControl() = default;

void TrackControl::UpdateTrackEvents() {
    const float t = Play.Session.NowTime;
    const std::optional<Placement::TrackPose> pose =
        Placement::EvaluateTrack(CurrentData, t, Play.Session.CustomEasings());
    // Without a pose the track keeps last frame's placement, NowScale and NowDistance, and
    // UpdateNotes goes on working with those.
    if (!pose) return;

    NowScale = pose->NowScale();
    // The clip value saturates early: a NowScale of 1.825 gives 0.5, and from 3.65 upwards it
    // stays at 1.
    trackApplique.PropertyBlock().SetFloat(ShaderIdClip, std::clamp(NowScale / 3.65f, 0.0f, 1.0f));

    // A hidden track loses its renderers but is still placed and measured below, as its notes
    // depend on the node and on NowDistance.
    if (pose->Alpha <= 0.001f || NowScale <= 0.01f) {
        if (_isActive) SetRenderersActive(false);
    } else {
        if (!_isActive) SetRenderersActive(true);
        const float c = IsTouching ? 1.0f : 0.85f;
        const Engine::Color color(c, c, c, pose->Alpha);
        for (Engine::MeshRenderer* renderer : {&trackBody, &trackBottom, &trackLine, &trackApplique})
            renderer->PropertyBlock().SetColor(ShaderIdColor, color);
    }

    GetNode().SetLocalPlacement(pose->Position, pose->Rotation(), Engine::Vector3(pose->GlobalScale));
    center.SetLocalScale(Engine::Vector3(1, pose->Scale, 1));

    NowDistance = GetDistance(t);
}

void TrackControl::UpdateNotes() {
    const float now = Play.Session.NowTime;
    const bool wentBack = now < lastNotesTime_;
    if (wentBack) firstLiveNote_ = 0;
    lastNotesTime_ = now;
    // Rebuilt when the note count changes; replacing a note or editing its times at the same count
    // would leave these bounds stale.
    if (laterNotes_.size() != Notes.size()) MeasureLaterNotes();

    while (firstLiveNote_ < Notes.size() && Notes[firstLiveNote_]->IsFinished()) ++firstLiveNote_;
    const float windowsOpen = now + Play.Judgement.BlurRange();
    std::size_t visualEnd = 0;
    for (std::size_t i = firstLiveNote_; i < Notes.size(); ++i) {
        // From here on every note holds no visual, is beyond the end of the track and before its
        // judgement window: its update would change nothing. (After the clock went back every
        // note is updated once, so fake notes re-arm.)
        if (!wentBack && i >= visualEnd_ && AllLaterNotesIdle(i, windowsOpen)) break;
        Notes[i]->OnUpdate();
        if (Notes[i]->NoteInstance) visualEnd = i + 1;
    }
    visualEnd_ = visualEnd;
}

// Walks from the last note to the first, so each entry covers its note and all later ones: hit
// times 1, 5, 3 give 1, 3, 3. The three minimums may come from different notes, which can only
// make the idle test more cautious.
void TrackControl::MeasureLaterNotes() {
    laterNotes_.assign(Notes.size(), {});
    LaterNotes bound{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::infinity()};
    for (std::size_t i = Notes.size(); i-- > 0;) {
        const NoteControl& note = *Notes[i];
        bound.HitTime = std::min(bound.HitTime, note.HitTime);
        bound.StartDistance = std::min(bound.StartDistance, note.StartDistance);
        bound.LocalSpeed = std::min(bound.LocalSpeed, note.CurrentData.LocalSpeed);
        laterNotes_[i] = bound;
    }
    visualEnd_ = Notes.size();  // nothing known yet: the first frame visits every note
}

bool TrackControl::AllLaterNotesIdle(std::size_t index, float windowsOpen) const {
    const LaterNotes& later = laterNotes_[index];
    // The slowest speed bounds the later notes' heights from below only while it is positive, so
    // any other speed forces the updates.
    if (!(later.HitTime > windowsOpen) || !(later.LocalSpeed > 0)) return false;
    // Rounding is monotonic, so no later note's height can be below this one.
    const float ahead = later.StartDistance - NowDistance;
    // With NowScale 10 and a nearest start 20 ahead, a slowest speed of 0.5 gives 10 and the notes
    // stay live, while 0.6 gives 12 and they are idle.
    return ahead > 0 && ahead * later.LocalSpeed > NowScale;
}

float TrackControl::GetDistance(float time) const {
    if (!CurrentData.EventLayers) return 0;
    float distance = 0;
    for (const Data::EventLayerData& layer : *CurrentData.EventLayers)
        distance = distance + GameplayUtility::GetLayerDistance(time, layer);
    return distance;
}

// Corners are taken in the track node's space, not in that of the stretched center. At NowScale 10
// the area runs from y -2.5 to 10.5.
std::array<Engine::Vector3, 4> TrackControl::JudgePoints() const {
    const Engine::Node& node = GetNode();
    const float top = NowScale + UpOffset;
    return {node.TransformPoint(Engine::Vector3(-SideOffset, DownOffset, 0)),
            node.TransformPoint(Engine::Vector3(-SideOffset, top, 0)),
            node.TransformPoint(Engine::Vector3(SideOffset, top, 0)),
            node.TransformPoint(Engine::Vector3(SideOffset, DownOffset, 0))};
}

void TrackControl::SetRenderersActive(bool active) {
    _isActive = active;
    for (Engine::MeshRenderer* renderer : {&trackBody, &trackBottom, &trackLine, &trackApplique})
        renderer->SetEnabled(active);
}

}  // namespace TOVAMI::Gameplay::Controls
