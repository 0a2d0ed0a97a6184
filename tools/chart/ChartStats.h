#pragma once
// A chart author's summary of a read chart: how dense it is overall and at its densest second, how
// many notes of each kind, its longest hold and its busiest track; and a picture of its density
// over time. Only real notes count (fake notes are decoration).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../content/Png.h"
#include "chart/ChartData.h"

namespace TOVAMI::Tools {

struct ChartStats {
    int RealNotes = 0;
    int FakeNotes = 0;
    std::array<int, 5> ByKind{};  // by Data::NoteType
    float FirstHit = 0, LastHit = 0, LastEnd = 0;  // chart time, seconds
    float NotesPerSecond = 0;   // real notes over the time from the first to the last hit
    int DensestSecond = 0;      // most hits within one second
    float DensestFrom = 0;      // where that second begins
    float LongestHold = 0;      // seconds
    int LongestHoldTrack = -1;
    float LongestHoldAt = 0;
    int BusiestTrack = -1;      // the track that takes the most real notes (judgement bindings not followed)
    int BusiestTrackNotes = 0;
    std::vector<float> Hits;                 // every real note's hit time, sorted
    std::vector<Data::NoteType> HitKinds;    // the kind of each, in the same order

    static ChartStats Of(const Data::ChartData& chart);
    std::string ToText() const;
    // Notes per second over time: one bar per second, stacked by note kind in the default skin's
    // colours, a grid line every 2 notes/s (brighter every 10) and every 10 s, and the overall
    // rate as a white line.
    ContentBuilder::Picture DensityPicture() const;
};

}  // namespace TOVAMI::Tools
