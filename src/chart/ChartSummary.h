#pragma once
// The counts a loaded chart is summed up by (the play's log block, the chart tool's check).

#include <cstdint>
#include <optional>
#include <string>

#include "chart/ChartData.h"

namespace TOVAMI::Utils {

struct ChartSummary {
    std::int32_t Version = 0;
    std::int64_t TrackCount = 0;
    std::int64_t NotesWithFake = 0;
    std::int64_t NotesFake = 0;
    std::int32_t NotesDeclared = 0;  // the chart's own NoteCount, never recomputed
    float LastRealNoteEnd = 0;       // chart time at which the last real note ends (hit + hold)

    std::int64_t NotesReal() const { return NotesWithFake - NotesFake; }

    // The score is counted against the declared notes: a count that differs from the real notes
    // gives a wrong score. The message naming both, or nothing.
    std::optional<std::string> CountProblem() const;
    // Why the chart cannot be played: no real note, or a declared count below 1 (the score would
    // divide by it). Nothing when it can.
    std::optional<std::string> PlayProblem() const;

    static ChartSummary Of(const Data::ChartData& chart);
    // The six lines "Chart Version : {0}\n" … "Total Notes(only fake) : {0}\n", concatenated.
    std::string ToText() const;
};

}  // namespace TOVAMI::Utils
