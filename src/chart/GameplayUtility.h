#pragma once
// Timing rules of a chart: beats to seconds, event values at a chart time, travelled distance.
// Everything here runs per frame and allocates nothing.

#include <span>
#include <vector>

#include "chart/ChartData.h"

namespace TOVAMI::Utils {

class GameplayUtility {
public:
    // Computes every group's Duration; the array keeps its order.
    static void Init(std::vector<Data::BpmGroup>& bpmGroups);
    // Seconds from beat 0 at `beat`, on the array in its stored order. Throws std::runtime_error on
    // an empty tempo map.
    static float GetTimeFromBeat(float beat, std::span<const Data::BpmGroup> bpm);

    // The value of a sorted event list at chart time `now`; `customEasings` is the played chart's
    // curve list (events naming no entry of it use their EasingType).
    static float GetValueFromTrackEvent(float now, const Data::EventList& events, float defaultValue,
                                        const Data::CustomEasingList* customEasings = nullptr);
    static float GetValueFromTrackEvent(float now, std::span<const Data::TrackEvent> events, float defaultValue,
                                        const Data::CustomEasingList* customEasings = nullptr);
    // The event lookup (a binary search): the largest index whose StartTime < now, or 0 when there
    // is none. 0 for an empty list too, so callers check for emptiness first.
    static int FindEventIndex(float now, std::span<const Data::TrackEvent> events);

    // One change from startValue to endValue shaped by a custom curve; the curve's ends hold
    // outside [startTime, endTime].
    static float GetValueFromTimeAndValue(float now, float startTime, float endTime, float startValue,
                                          float endValue, const Data::CustomEasingData& data);
    // Distance covered within one speed event from its StartTime to `time` (negative before it).
    static float CalculateDistance(float time, const Data::TrackEvent& speedEvent);
    // Distance of one prepared layer at chart time `time` (its speed timeline's integral), in scene
    // units. 0 for a layer without speed events (not prepared).
    static float GetLayerDistance(float time, const Data::EventLayerData& layer);

    template <class T>
    static bool IsNull(const T* t) { return t == nullptr; }
    template <class T>
    static bool IsNotNull(const T* t) { return t != nullptr; }
    template <class T>
    static bool IsNullOrEmpty(const std::optional<std::vector<T>>& list) { return !list || list->empty(); }
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>* list) { return !list || list->empty(); }
};

}  // namespace TOVAMI::Utils
