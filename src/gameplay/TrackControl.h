#pragma once
// One live chart track: evaluates its event layers at the chart clock, places, scales and fades
// its 3D object, knows its travelled distance and its touch area, and drives its notes.

#include <array>
#include <memory>
#include <vector>

#include "chart/ChartData.h"
#include "engine/Component.h"
#include "engine/Render.h"
#include "engine/Renderers.h"
#include "gameplay/PlayContext.h"

namespace TOVAMI::Gameplay::Controls {

class NoteControl;

class TrackControl final : public Engine::Component {
public:
    // What a track template makes: the track object and its drawn parts.
    struct Parts {
        Engine::Node& trackObject;  // the track's node (the control is added to it)
        Engine::Node& center;         // stretched along the track (local y = scale product)
        Engine::Node& noteTransform;  // parent of the note visuals
        Engine::MeshRenderer& trackBody;
        Engine::MeshRenderer& trackBottom;
        Engine::MeshRenderer& trackLine;
        Engine::MeshRenderer& trackApplique;
    };

    // A track of the chart track `data`, drawn with `parts`, in the play of `play`.
    TrackControl(const Parts& parts, const Data::TrackData& data, const PlayContext& play);
    ~TrackControl() override;

    Engine::Node& center;
    Engine::Node& noteTransform;
    Engine::MeshRenderer& trackBody;
    Engine::MeshRenderer& trackBottom;
    Engine::MeshRenderer& trackLine;
    Engine::MeshRenderer& trackApplique;
    const Data::TrackData& CurrentData;
    const PlayContext& Play;

    static constexpr float UpOffset = 0.5f;
    static constexpr float SideOffset = 2.0f;
    static constexpr float DownOffset = -2.5f;
    static constexpr int MaxFingers = 20;
    static constexpr int ShaderIdColor = Engine::ShaderProperty::Color;
    static constexpr int ShaderIdClip = Engine::ShaderProperty::Clip;

    // ---- state -------------------------------------------------------------------------------
    float NowDistance = 0;  // travelled distance at NowTime
    float NowScale = 10;    // visible length in local units (scale product × 10)
    std::vector<std::unique_ptr<NoteControl>> Notes;  // chart order
    std::array<bool, MaxFingers> IsFingerTouchings{};
    bool IsTouching = false;  // touched this frame
    bool IsFlicking = false;  // a finger that went down on it is still down this frame

    bool _lastFoundFlag = false;
    int _lastFoundIndex = 0;
    float _lastFoundTime = 0;

    // Once per frame, in this order (the level step).
    void UpdateTrackEvents();
    void UpdateNotes();
    void OnUpdate() {
        UpdateTrackEvents();
        UpdateNotes();
    }

    // Travelled distance at chart time `time` (sum over the layers). Allocates nothing.
    float GetDistance(float time) const;

    // The touch area's corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Engine::Vector3, 4> JudgePoints() const;

    // Collects this track's earliest open notes (within 10 ms of each other) into the 16-slot ring
    // `notes`, advancing `index`.
    void PutNoteInSameTime(std::array<NoteControl*, 16>& notes, int& index);

    bool IsRenderersActive() const { return _isActive; }

private:
    void SetRenderersActive(bool active);

    bool _isActive = true;
    // Notes before this index are finished for good (judged, visual returned, past their end):
    // their per-frame update would change nothing, so it is skipped.
    std::size_t firstLiveNote_ = 0;
    // The clock of the last note update: a clock that went back may revive skipped notes.
    float lastNotesTime_ = 0;
    // Per note, the smallest hit time, start distance and note speed of it and every later note:
    // lets the update stop where all remaining notes are far ahead and idle.
    struct LaterNotes {
        float HitTime;
        float StartDistance;
        float LocalSpeed;
    };
    std::vector<LaterNotes> laterNotes_;
    std::size_t visualEnd_ = 0;  // no note at or after this index holds a visual
    void MeasureLaterNotes();
    bool AllLaterNotesIdle(std::size_t index, float windowsOpen) const;
};

}  // namespace TOVAMI::Gameplay::Controls
