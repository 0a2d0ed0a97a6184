/*
 * Orders notes and events, finds event lists by number, evaluates custom easing curves and
 * deep-copies charts. Both CompareTo pairs rest on CompareFloat, so NaN times still sort
 * consistently. GetEventByIndex and InitEventByIndex, for layers and camera alike, go through a
 * table of member pointers whose positions are the kind indices, so reordering a table changes
 * which list an index reaches. ChartData::Clone relies on each curve's own Clone to copy curves
 * held through the base class.
 */
#include "chart/ChartData.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace TOVAMI::Data {

int CompareFloat(float a, float b) {
    if (a < b) return -1;
    if (a > b) return 1;
    if (a == b) return 0;
    // Reached only when at least one side is NaN, since the three tests above are then all false.
    // CompareFloat(NaN, 1) gives -1 and CompareFloat(1, NaN) gives 1.
    if (std::isnan(a)) return std::isnan(b) ? 0 : -1;
    return 1;
}

// ---- ordering ----------------------------------------------------------------------------------

int NoteData::CompareTo(const NoteData& other) const {
    if (&other == this) return 0;
    const int byHit = CompareFloat(HitTime, other.HitTime);
    // HoldTime only breaks ties: two notes hit at 2.0 with holds 0 and 1.5 compare as -1.
    return byHit != 0 ? byHit : CompareFloat(HoldTime, other.HoldTime);
}

int NoteData::CompareTo(const NoteData* other) const { return other == nullptr ? 1 : CompareTo(*other); }

int TrackEvent::CompareTo(const TrackEvent& other) const {
    if (&other == this) return 0;
    const int byStart = CompareFloat(StartTime, other.StartTime);
    return byStart != 0 ? byStart : CompareFloat(EndTime, other.EndTime);
}

int TrackEvent::CompareTo(const TrackEvent* other) const { return other == nullptr ? 1 : CompareTo(*other); }

// ---- event lists by kind index -----------------------------------------------------------------

namespace {

// The kind index of the format: declaration order except that 6 and 7 are swapped.
constexpr EventList EventLayerData::*LayerKinds[EventLayerData::EventRange] = {
    &EventLayerData::MoveXEvent,   &EventLayerData::MoveYEvent,       &EventLayerData::MoveZEvent,
    &EventLayerData::RotateXEvent, &EventLayerData::RotateYEvent,     &EventLayerData::RotateZEvent,
    &EventLayerData::ScaleEvent,   &EventLayerData::AlphaEvent,       &EventLayerData::SpeedEvent,
    &EventLayerData::GlobalScaleEvent, &EventLayerData::JudgeScaleEvent, &EventLayerData::JudgeOffsetEvent,
};

// Keep one entry per index: a table shorter than EventRange still compiles, but its tail holds
// null member pointers that ListOfKind would dereference.
constexpr EventList CameraData::*CameraKinds[CameraData::EventRange] = {
    &CameraData::MoveXEvent,   &CameraData::MoveYEvent,   &CameraData::MoveZEvent,
    &CameraData::RotateXEvent, &CameraData::RotateYEvent, &CameraData::RotateZEvent,
    &CameraData::FOVEvent,
};

template <class Owner, std::size_t N>
EventList* ListOfKind(Owner& owner, EventList Owner::* const (&kinds)[N], int index) {
    // The sign test comes first because a negative index cast to size_t would become a huge value.
    if (index < 0 || static_cast<std::size_t>(index) >= N) return nullptr;
    return &(owner.*kinds[index]);
}

void InitList(EventList* list, int length) {
    // An unknown kind returns before the length check, so it is ignored even with a negative
    // length.
    if (list == nullptr) return;
    if (length < 0) throw std::invalid_argument("Negative event count: " + std::to_string(length));
    // Discards any earlier events; length 0 leaves a present but empty list, not an absent one.
    list->emplace(static_cast<std::size_t>(length));
}

}  // namespace

EventList* EventLayerData::GetEventByIndex(int index) { return ListOfKind(*this, LayerKinds, index); }

const EventList* EventLayerData::GetEventByIndex(int index) const {
    // The cast selects the non-const overload; without it this would call itself forever. The
    // lookup modifies nothing, and the result is const again.
    return const_cast<EventLayerData&>(*this).GetEventByIndex(index);
}

void EventLayerData::InitEventByIndex(int index, int length) { InitList(GetEventByIndex(index), length); }

EventList* CameraData::GetEventByIndex(int index) { return ListOfKind(*this, CameraKinds, index); }

const EventList* CameraData::GetEventByIndex(int index) const {
    return const_cast<CameraData&>(*this).GetEventByIndex(index);
}

void CameraData::InitEventByIndex(int index, int length) { InitList(GetEventByIndex(index), length); }

// ---- custom easing curves ----------------------------------------------------------------------

float CustomEasingDataBezier::Evaluate(float x) const {
    return CurrentData ? Utils::CustomEasingUtility::Evaluate(*CurrentData, x) : x;
}

float CustomEasingDataBezier::Evaluate(float time, float duration) const {
    if (duration < 0) return 0;
    return CurrentData ? Utils::CustomEasingUtility::Evaluate(*CurrentData, time, duration) : time / duration;
}

std::unique_ptr<CustomEasingData> CustomEasingDataBezier::Clone() const {
    return std::make_unique<CustomEasingDataBezier>(*this);
}

float CustomEasingDataMathExp::Evaluate(float x) const {
    return CurrentData ? Utils::CustomEasingUtility::Evaluate(std::span<const float>(*CurrentData), x) : x;
}

float CustomEasingDataMathExp::Evaluate(float time, float duration) const {
    if (duration < 0) return 0;
    return CurrentData ? Utils::CustomEasingUtility::Evaluate(std::span<const float>(*CurrentData), time, duration)
                       : time / duration;
}

std::unique_ptr<CustomEasingData> CustomEasingDataMathExp::Clone() const {
    return std::make_unique<CustomEasingDataMathExp>(*this);
}

// ---- chart -------------------------------------------------------------------------------------

ChartData ChartData::Clone() const {
    // Copied field by field because the unique_ptr list makes ChartData move-only; a new field
    // must be added here too, or clones keep its default.
    ChartData copy;
    copy.Version = Version;
    copy.Offset = Offset;
    copy.NoteCount = NoteCount;
    copy.BpmGroups = BpmGroups;
    copy.Tracks = Tracks;
    copy.Camera = Camera;
    copy.CustomEasings.reserve(CustomEasings.size());
    // Empty slots are copied as null rather than dropped, so every curve keeps its position in the
    // list.
    for (const auto& curve : CustomEasings) copy.CustomEasings.push_back(curve ? curve->Clone() : nullptr);
    return copy;
}

}  // namespace TOVAMI::Data
