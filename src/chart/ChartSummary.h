#pragma once
// The counts a loaded chart is summed up by (the play's log block, the chart tool's check).

#include <cstdint>
#include <string>

#include "chart/ChartData.h"

namespace TOVAMI::Utils {

struct ChartSummary {
    std::int32_t Version = 0;
    std::int64_t TrackCount = 0;
    std::int64_t NotesWithFake = 0;
    std::int64_t NotesFake = 0;
    std::int32_t NotesDeclared = 0;  // the chart's own NoteCount, never recomputed

    std::int64_t NotesReal() const { return NotesWithFake - NotesFake; }

    static ChartSummary Of(const Data::ChartData& chart);
    // The six lines "Chart Version : {0}\n" … "Total Notes(only fake) : {0}\n", concatenated.
    std::string ToText() const;
};

}  // namespace TOVAMI::Utils
