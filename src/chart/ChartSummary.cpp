/*
 * Sums up a loaded chart and judges from the sums whether it can be scored and played. Of walks
 * the tracks once and fills the counters; the problem methods and ToText then work from those
 * alone. The real note count is derived, as all notes less the fake ones, and is compared with the
 * count the chart declares.
 */
#include "chart/ChartSummary.h"

#include <algorithm>

namespace TOVAMI::Utils {

ChartSummary ChartSummary::Of(const Data::ChartData& chart) {
    ChartSummary summary;
    summary.Version = chart.Version;
    summary.NotesDeclared = chart.NoteCount;
    // Without a track list the version and declared count are still reported, and the other fields
    // stay 0.
    if (!chart.Tracks) return summary;
    summary.TrackCount = static_cast<std::int64_t>(chart.Tracks->size());
    for (const auto& track : *chart.Tracks) {
        if (!track.Notes) continue;
        for (const auto& note : *track.Notes) {
            ++summary.NotesWithFake;
            // A maximum, because a long hold can outlast later notes: hit 10 with hold 5 ends at
            // 15, after a note hit at 12.
            if (note.IsFake()) ++summary.NotesFake;
            else summary.LastRealNoteEnd = std::max(summary.LastRealNoteEnd, note.HitTime + note.HoldTime);
        }
    }
    return summary;
}

std::optional<std::string> ChartSummary::CountProblem() const {
    if (NotesDeclared == NotesReal()) return std::nullopt;
    return "the chart declares " + std::to_string(NotesDeclared) + " notes (its note count record), but holds " +
           std::to_string(NotesReal()) + " real notes";
}

std::optional<std::string> ChartSummary::PlayProblem() const {
    if (NotesReal() == 0) return std::string("the chart has no real note to play");
    if (NotesDeclared < 1)
        return "the chart declares " + std::to_string(NotesDeclared) + " notes (its note count record), so no score "
               "can be counted for its " + std::to_string(NotesReal()) + " real notes";
    return std::nullopt;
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
