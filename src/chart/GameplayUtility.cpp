#include "chart/GameplayUtility.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "chart/EaseUtility.h"

namespace TOVAMI::Utils {

using Data::BpmGroup;
using Data::TrackEvent;

// ---- tempo map ---------------------------------------------------------------------------------

void GameplayUtility::Init(std::vector<BpmGroup>& bpmGroups) {
    if (bpmGroups.size() < 2) return;

    // Durations follow ascending beats while the array keeps the order of the text.
    std::vector<BpmGroup*> ordered;
    ordered.reserve(bpmGroups.size());
    for (auto& group : bpmGroups) ordered.push_back(&group);
    std::stable_sort(ordered.begin(), ordered.end(), [](const BpmGroup* a, const BpmGroup* b) {
        return Data::CompareFloat(a->ChangeBeat, b->ChangeBeat) < 0;
    });

    // The first group is taken to start at beat 0 whatever its ChangeBeat.
    float sum = 0;
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        const float segmentStart = i == 0 ? 0.0f : ordered[i]->ChangeBeat;
        sum = sum + (ordered[i + 1]->ChangeBeat - segmentStart) * (60 / ordered[i]->TargetBpm);
        if (i == 0) ordered[0]->Duration = 0;
        ordered[i + 1]->Duration = sum;
    }
}

float GameplayUtility::GetTimeFromBeat(float beat, std::span<const BpmGroup> bpm) {
    if (bpm.empty()) throw std::runtime_error("No BPM group to convert beat times with");

    const BpmGroup& first = bpm.front();
    if (beat < first.ChangeBeat) return (60 / first.TargetBpm) * beat;

    // The last group that has begun; only a NaN beat finds none and falls to the first.
    std::size_t k = 0;
    for (std::size_t i = bpm.size(); i-- > 0;) {
        if (bpm[i].ChangeBeat <= beat) {
            k = i;
            break;
        }
    }
    const BpmGroup& group = bpm[k];
    return group.Duration + (beat - group.ChangeBeat) * (60 / group.TargetBpm);
}

// ---- event values ------------------------------------------------------------------------------

int GameplayUtility::FindEventIndex(float now, std::span<const TrackEvent> events) {
    const int last = static_cast<int>(events.size()) - 1;
    const TrackEvent* const e = events.data();
    int lo = 0;
    int hi = last;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        // Both possible next midpoints, so the step after a mispredicted comparison finds its
        // event in cache on long lists.
        __builtin_prefetch(e + std::max((lo + mid - 1) / 2, 0));
        __builtin_prefetch(e + (mid + 1 + hi) / 2);
        if (e[mid].StartTime < now) {
            if (mid == last || e[mid + 1].StartTime >= now) return mid;
            lo = mid + 1;
        } else {
            if (lo + hi < 2) return mid;
            if (e[mid - 1].StartTime < now) return mid - 1;
            hi = mid - 1;
        }
    }
    return 0;
}

float GameplayUtility::GetValueFromTrackEvent(float now, const Data::EventList& events, float defaultValue,
                                              const Data::CustomEasingList* customEasings) {
    if (!events) return defaultValue;
    return GetValueFromTrackEvent(now, std::span<const TrackEvent>(*events), defaultValue, customEasings);
}

float GameplayUtility::GetValueFromTrackEvent(float now, std::span<const TrackEvent> events, float defaultValue,
                                              const Data::CustomEasingList* customEasings) {
    if (events.empty()) return defaultValue;
    if (now < events.front().StartTime) return events.front().StartValue;
    if (now > events.back().EndTime) return events.back().EndValue;

    const TrackEvent& e = events[static_cast<std::size_t>(FindEventIndex(now, events))];

    // An index that names no curve (or an unfilled slot) falls back to the event's own easing.
    if (customEasings != nullptr && e.CustomEasingIndex >= 0 &&
        static_cast<std::size_t>(e.CustomEasingIndex) < customEasings->size()) {
        if (const auto& curve = (*customEasings)[static_cast<std::size_t>(e.CustomEasingIndex)]) {
            return GetValueFromTimeAndValue(now, e.StartTime, e.EndTime, e.StartValue, e.EndValue, *curve);
        }
    }

    if (now <= e.StartTime) return e.StartValue;
    if (now >= e.EndTime) return e.EndValue;
    const float eased = EaseUtility::Evaluate(e.EasingType, now - e.StartTime, e.EndTime - e.StartTime,
                                              e.StartRange, e.EndRange);
    return e.StartValue + (e.EndValue - e.StartValue) * eased;
}

float GameplayUtility::GetValueFromTimeAndValue(float now, float startTime, float endTime, float startValue,
                                                float endValue, const Data::CustomEasingData& data) {
    float fraction;
    if (startTime < now && now < endTime) {
        fraction = data.Evaluate(now - startTime, endTime - startTime);
    } else if (now >= endTime) {
        fraction = data.Evaluate(1.0f);
    } else {
        fraction = data.Evaluate(0.0f);
    }
    return (endValue - startValue) * fraction + startValue;
}

// ---- distance ----------------------------------------------------------------------------------

float GameplayUtility::CalculateDistance(float time, const TrackEvent& e) {
    float speed;
    if (time <= e.StartTime) {
        speed = e.StartValue;
    } else if (time >= e.EndTime) {
        speed = e.EndValue;
    } else {
        const float length = e.EndTime - e.StartTime;
        const float eased = length <= 0 ? 0.0f : EaseUtility::Evaluate(e.EasingType, time - e.StartTime, length);
        speed = e.StartValue + (e.EndValue - e.StartValue) * eased;
    }
    // Trapezoid between the start speed and the speed reached at `time`.
    return (time - e.StartTime) * (e.StartValue + speed) * 0.5f;
}

float GameplayUtility::GetLayerDistance(float time, const Data::EventLayerData& layer) {
    if (IsNullOrEmpty(layer.SpeedEvent)) return 0;
    const std::span<const TrackEvent> timeline(*layer.SpeedEvent);
    const TrackEvent& e = timeline[static_cast<std::size_t>(FindEventIndex(time, timeline))];
    return e.Duration + CalculateDistance(time, e);
}

}  // namespace TOVAMI::Utils
