#include "chart/ChartSummary.h"

namespace TOVAMI::Utils {

ChartSummary ChartSummary::Of(const Data::ChartData& chart) {
    ChartSummary summary;
    summary.Version = chart.Version;
    summary.NotesDeclared = chart.NoteCount;
    if (!chart.Tracks) return summary;
    summary.TrackCount = static_cast<std::int64_t>(chart.Tracks->size());
    for (const auto& track : *chart.Tracks) {
        if (!track.Notes) continue;
        for (const auto& note : *track.Notes) {
            ++summary.NotesWithFake;
            if (note.IsFake()) ++summary.NotesFake;
        }
    }
    return summary;
}

std::string ChartSummary::ToText() const {
    return "Chart Version : " + std::to_string(Version) + "\n" +
           "Total Tracks : " + std::to_string(TrackCount) + "\n" +
           "Total Notes(with fake) : " + std::to_string(NotesWithFake) + "\n" +
           "Total Notes(only real) : " + std::to_string(NotesReal()) + "\n" +
           "Total Notes(only real in chart) : " + std::to_string(NotesDeclared) + "\n" +
           "Total Notes(only fake) : " + std::to_string(NotesFake) + "\n";
}

}  // namespace TOVAMI::Utils
