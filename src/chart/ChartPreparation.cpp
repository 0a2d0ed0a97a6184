// The preparation steps the readers run on a sorted chart: highlight marks and speed timelines.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/ChartUtility.h"

namespace TOVAMI::Utils {

using Data::ChartData;
using Data::NoteData;
using Data::TrackData;
using Data::TrackEvent;

namespace {

// Speed timelines cover chart time from here to there.
constexpr float TimelineStart = -10;
constexpr float TimelineEnd = 9999;

std::vector<TrackData>& CheckedTracks(ChartData& chart) {
    if (!chart.Tracks) throw std::runtime_error("Chart has no track list");
    for (std::size_t i = 0; i < chart.Tracks->size(); ++i) {
        const TrackData& track = (*chart.Tracks)[i];
        if (!track.Notes) throw std::runtime_error("Track " + std::to_string(i) + " has no note list");
        if (!track.EventLayers) throw std::runtime_error("Track " + std::to_string(i) + " has no event layer list");
    }
    return *chart.Tracks;
}

// The millisecond of a hit time: the float product, rounded in double with halves to even.
std::int32_t MillisecondKey(float hitTime) {
    const double rounded = std::nearbyint(static_cast<double>(hitTime * 1000.0f));
    // Out of int range (or NaN) the conversion yields the "integer indefinite" value, as the
    // hardware conversion does, instead of undefined behaviour.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

TrackEvent ConstantEvent(float startTime, float endTime, float value) {
    TrackEvent e;
    e.StartTime = startTime;
    e.EndTime = endTime;
    e.StartValue = value;
    e.EndValue = value;
    return e;
}

// FastSort's order, including among equal events, without its quadratic scan of sorted lists.
void SortSpeeds(Data::EventList& speeds) {
    if (speeds) ChartUtility::SortEvents(*speeds);
}

std::vector<TrackEvent> BuildTimeline(const std::vector<TrackEvent>& events) {
    std::vector<TrackEvent> timeline;
    timeline.reserve(events.size() * 2 + 1);
    if (events.front().StartTime > TimelineStart) {
        timeline.push_back(ConstantEvent(TimelineStart, events.front().StartTime, events.front().StartValue));
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TrackEvent& e = events[i];
        timeline.push_back(e);
        // Kept even when zero or negative in length (overlapping events): the sums below rely on it.
        const float gapEnd = i + 1 < events.size() ? events[i + 1].StartTime : TimelineEnd;
        timeline.push_back(ConstantEvent(e.EndTime, gapEnd, e.EndValue));
    }

    float sum = 0;
    for (TrackEvent& e : timeline) {
        e.Duration = sum;
        sum = sum + (e.EndTime - e.StartTime) * (e.StartValue + e.EndValue) * 0.5f;
    }
    return timeline;
}

}  // namespace

void ChartUtility::InitNoteHighLight(ChartData& chart) {
    std::vector<TrackData>& tracks = CheckedTracks(chart);

    std::size_t noteTotal = 0;
    for (const TrackData& track : tracks) noteTotal += track.Notes->size();
    std::unordered_map<std::int32_t, NoteData*> firstByKey;
    firstByKey.reserve(noteTotal);

    for (TrackData& track : tracks) {
        for (NoteData& note : *track.Notes) {
            const auto [slot, isFirst] = firstByKey.try_emplace(MillisecondKey(note.HitTime), &note);
            if (!isFirst) {
                note.IsHighLighted = true;
                slot->second->IsHighLighted = true;
            }
        }
    }
}

void ChartUtility::InitSpeedEvents(ChartData& chart) {
    for (TrackData& track : CheckedTracks(chart)) {
        for (Data::EventLayerData& layer : *track.EventLayers) {
            SortSpeeds(layer.SpeedEvent);
            if (!layer.SpeedEvent || layer.SpeedEvent->empty()) {
                // A layer without speed events covers no distance.
                layer.SpeedEvent.emplace(1, ConstantEvent(TimelineStart, TimelineEnd, 0));
            } else {
                layer.SpeedEvent = BuildTimeline(*layer.SpeedEvent);
            }
        }
    }
}

}  // namespace TOVAMI::Utils
