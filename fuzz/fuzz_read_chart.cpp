// The chart reader on arbitrary text: it must fail cleanly or return a chart that the play can
// use without further checks.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chart/ChartKeyword.h"
#include "chart/ChartUtility.h"
#include "profile/GlobalSettings.h"

namespace {

using TOVAMI::Data::ChartData;

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckEvents(const TOVAMI::Data::EventList& list, bool sorted) {
    if (!list) return;
    if (sorted)
        for (std::size_t i = 1; i < list->size(); ++i) Require((*list)[i - 1].CompareTo((*list)[i]) <= 0);
    for (const auto& e : *list) Require(std::isfinite(e.StartTime) && std::isfinite(e.EndTime));
}

// What a returned chart promises: every slot filled, lists sorted, bindings inside the chart.
// Speed timelines are not sorted where events overlap (their gap events run backwards), and a
// legacy chart keeps its scale events in text order.
void CheckChart(const ChartData& chart, bool legacy) {
    Require(chart.Tracks.has_value());
    const auto tracks = static_cast<std::int64_t>(chart.Tracks->size());
    for (const auto& track : *chart.Tracks) {
        Require(track.Notes && track.EventLayers);
        Require(track.BindingMovementIndex < tracks && track.BindingJudgementIndex < tracks);
        for (std::size_t i = 0; i < track.Notes->size(); ++i) {
            const auto& note = (*track.Notes)[i];
            Require(std::isfinite(note.HitTime) && std::isfinite(note.HoldTime) && std::isfinite(note.LocalSpeed));
            Require(static_cast<int>(note.Type) >= 0 && static_cast<int>(note.Type) <= 4);
            if (i > 0) Require((*track.Notes)[i - 1].CompareTo(note) <= 0);
        }
        for (const auto& layer : *track.EventLayers) {
            for (int k = 0; k < TOVAMI::Data::EventLayerData::EventRange; ++k)
                CheckEvents(*layer.GetEventByIndex(k), k != 8 && !(legacy && k == 6));
            Require(layer.SpeedEvent && !layer.SpeedEvent->empty());
        }
    }
    Require(chart.Camera.BindingMovementIndex < tracks);
}

void Read(std::string_view text) {
    // Only a text that does not start as a version-4 chart can turn out legacy (also once decrypted).
    if (const auto chart = TOVAMI::Utils::ChartUtility::ReadChart(text))
        CheckChart(*chart, !text.starts_with(TOVAMI::Utils::ChartUtility::V4));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings of a fresh profile, without touching any profile.
    TOVAMI::Global::GlobalSettings::UseSettings(TOVAMI::Global::GlobalSettings{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Read(text);
    // Readable seeds ("#4...") reach the reader through their stored form, so mutations of the
    // readable text explore the records rather than the substitute characters.
    if (text.starts_with(TOVAMI::Utils::ChartUtility::V4Restored)) Read(TOVAMI::Utils::ChartKeyword::Store(text));
    return 0;
}
