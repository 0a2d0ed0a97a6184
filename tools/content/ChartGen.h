#pragma once
// Charts written against a composed song: notes are taken from the song's drum, bass, chord and
// lead events, so every note falls on a sound; the tracks move with the song's sections. The
// result is the restored version-4 text (and, on request, the legacy version-3 text).

#include <cstdint>
#include <string>

#include "Synth.h"

namespace ContentBuilder {

// 0 Easy, 1 Parallel, 2 Rhythm, 3 Havoc, 4 Error.
struct ChartRequest {
    int Tier = 0;
    std::uint32_t Seed = 1;
};

struct GeneratedChart {
    std::string Text;        // restored version-4 text, first line "#4"
    std::string LegacyText;  // version-3 text ("ver,3;...") of the same notes on plain tracks
    int RealNotes = 0;
    int AllNotes = 0;
    double LastNoteEndBeat = 0;
};

GeneratedChart GenerateChart(const Song& song, const ChartRequest& request);

// Removes "//" comments, trailing blanks and blank lines from a hand-written chart source.
std::string StripComments(const std::string& source);

}  // namespace ContentBuilder
