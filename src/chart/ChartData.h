#pragma once
// The in-memory chart: tempo map, tracks with notes and event layers, camera events and custom
// easing curves. Times are chart time in seconds (float32) once read.
//
// "Absent" lists of the format are empty std::optionals; a list that exists but has no elements is
// an engaged optional holding an empty vector. Readers fill every slot they create before a chart
// is handed out, so a finished chart holds no unfilled slots.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "chart/CustomEasingUtility.h"

namespace TOVAMI::Data {

// Three-way comparison in the total order of floats: NaN before every number, two NaNs equal,
// −0 equal to +0. Returns −1, 0 or 1.
int CompareFloat(float a, float b);

enum class NoteType : std::int32_t { Click = 0, Drag = 1, DFlick = 2, Hold = 3, Flick = 4 };

// Flags, combined with |.
enum NoteAttribute : std::int32_t { IsFake = 1, IsNoHitSound = 2, IsNoHitEffect = 4 };

struct BpmGroup {
    float TargetBpm = 0;
    float ChangeBeat = 0;
    float Duration = 0;  // seconds from beat 0 to ChangeBeat, computed once the tempo map is complete
};

struct NoteData {
    NoteType Type = NoteType::Click;
    float HitTime = 0;
    float HoldTime = 0;
    std::int32_t DFlickKey = 0;
    std::int32_t DFlickNum = 0;
    float LocalSpeed = 1;
    float LocalAlpha = 1;
    std::int32_t Attribute = 0;
    std::int32_t BindingEventIndex = -1;
    float BindingEventOffset = 0;
    float PositionXOffset = 0;
    float PositionYOffset = 0;
    bool IsHighLighted = false;

    bool IsDFlick() const { return Type == NoteType::DFlick; }
    bool IsHold() const { return Type == NoteType::Hold; }
    bool IsFake() const { return (Attribute & NoteAttribute::IsFake) != 0; }
    bool IsNoHitSound() const { return (Attribute & NoteAttribute::IsNoHitSound) != 0; }
    bool IsNoHitEffect() const { return (Attribute & NoteAttribute::IsNoHitEffect) != 0; }

    // By HitTime, then HoldTime, in the total order of floats (NaN first, two NaNs equal).
    int CompareTo(const NoteData& other) const;
    int CompareTo(const NoteData* other) const;  // 1 for null, 0 for the same object
};

struct TrackEvent {
    float StartTime = 0;
    float EndTime = 0;
    float StartValue = 0;
    float EndValue = 0;
    std::int32_t EasingType = 0;  // Utils::EaseUtility::Ease
    float StartRange = 0;
    float EndRange = 1;
    std::int32_t CustomEasingIndex = -1;
    float Duration = 0;  // speed events after preparation: distance from the timeline's start to StartTime

    // By StartTime, then EndTime, in the total order of floats.
    int CompareTo(const TrackEvent& other) const;
    int CompareTo(const TrackEvent* other) const;  // 1 for null, 0 for the same object
};

using EventList = std::optional<std::vector<TrackEvent>>;

struct EventLayerData {
    static constexpr int EventRange = 12;

    EventList MoveXEvent, MoveYEvent, MoveZEvent;
    EventList RotateXEvent, RotateYEvent, RotateZEvent;
    EventList AlphaEvent;
    EventList ScaleEvent;
    EventList SpeedEvent;
    EventList GlobalScaleEvent;
    EventList JudgeScaleEvent;
    EventList JudgeOffsetEvent;

    // Kind index 0–11 as the format numbers them (6 is ScaleEvent, 7 is AlphaEvent). Null outside
    // the range; an absent list is an empty optional behind the pointer.
    EventList* GetEventByIndex(int index);
    const EventList* GetEventByIndex(int index) const;
    // Replaces the list of that kind with `length` default events; outside the range: no change.
    // A negative length throws std::invalid_argument.
    void InitEventByIndex(int index, int length);
};

struct CameraData {
    static constexpr int EventRange = 7;

    EventList MoveXEvent, MoveYEvent, MoveZEvent;
    EventList RotateXEvent, RotateYEvent, RotateZEvent;
    EventList FOVEvent;
    std::int32_t BindingMovementIndex = -1;

    EventList* GetEventByIndex(int index);  // 0–5 as for tracks, 6 = FOVEvent
    const EventList* GetEventByIndex(int index) const;
    void InitEventByIndex(int index, int length);  // as for tracks
};

struct TrackData {
    std::optional<std::vector<NoteData>> Notes;
    std::optional<std::vector<EventLayerData>> EventLayers;
    std::int32_t BindingMovementIndex = -1;
    std::int32_t BindingEventIndex = -1;
    float BindingEventOffset = 0;
    std::int32_t BindingJudgementIndex = -1;
    bool NoteSpeedFixing = false;
};

// A chart's own easing curve. Without data a curve is linear; a negative duration gives 0.
class CustomEasingData {
public:
    virtual ~CustomEasingData() = default;
    virtual float Evaluate(float x) const = 0;                       // eased fraction at progress x
    virtual float Evaluate(float time, float duration) const = 0;    // at `time` s of `duration` s
    virtual std::unique_ptr<CustomEasingData> Clone() const = 0;
};

class CustomEasingDataBezier final : public CustomEasingData {
public:
    std::optional<Utils::CustomEasingUtility::BezierData> CurrentData;

    float Evaluate(float x) const override;
    float Evaluate(float time, float duration) const override;
    std::unique_ptr<CustomEasingData> Clone() const override;
};

class CustomEasingDataMathExp final : public CustomEasingData {
public:
    std::optional<std::vector<float>> CurrentData;

    float Evaluate(float x) const override;
    float Evaluate(float time, float duration) const override;
    std::unique_ptr<CustomEasingData> Clone() const override;
};

// Entries may be empty (a slot no record filled).
using CustomEasingList = std::vector<std::unique_ptr<CustomEasingData>>;

struct ChartData {
    std::int32_t Version = 0;
    float Offset = 0;
    std::int32_t NoteCount = 0;
    std::optional<std::vector<BpmGroup>> BpmGroups;
    std::optional<std::vector<TrackData>> Tracks;
    CameraData Camera;
    CustomEasingList CustomEasings;

    ChartData() = default;
    ChartData(ChartData&&) noexcept = default;
    ChartData& operator=(ChartData&&) noexcept = default;
    ChartData Clone() const;  // a deep copy (charts never share their parts)
};

}  // namespace TOVAMI::Data
