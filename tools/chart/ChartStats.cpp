/*
 * Counts a chart's real notes, finds its densest second, longest hold and busiest track, and shows
 * the result as text or as a stacked bar picture. Of walks the tracks once, sorts the collected
 * hits by time and derives the rates from them. ToText and DensityPicture read only the fields
 * that Of has left in the struct and never go back to the chart. Hits and HitKinds are parallel
 * lists, so a change to one has to be made to the other.
 */
#include "ChartStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace TOVAMI::Tools {

namespace {

constexpr const char* kKindNames[5] = {"Click", "Drag", "DFlick", "Hold", "Flick"};
// The default skin's note colours, so the picture reads like the play field.
constexpr float kKindColours[5][3] = {
    {0.12f, 0.72f, 1.0f}, {1.0f, 0.78f, 0.16f}, {0.66f, 0.4f, 1.0f}, {0.2f, 0.95f, 0.5f}, {1.0f, 0.24f, 0.66f}};

std::string Seconds(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f s", static_cast<double>(value));
    return buffer;
}

}  // namespace

ChartStats ChartStats::Of(const Data::ChartData& chart) {
    ChartStats stats;
    std::vector<std::pair<float, Data::NoteType>> hits;
    std::vector<int> perTrack;
    if (chart.Tracks)
        for (std::size_t t = 0; t < chart.Tracks->size(); ++t) {
            const auto& track = (*chart.Tracks)[t];
            // Pushed before the test for notes, so that a track without any still holds a place
            // and indexes into perTrack stay track numbers.
            perTrack.push_back(0);
            if (!track.Notes) continue;
            for (const auto& note : *track.Notes) {
                if (note.IsFake()) {
                    ++stats.FakeNotes;
                    continue;
                }
                ++perTrack.back();
                hits.emplace_back(note.HitTime, note.Type);
                const auto kind = static_cast<std::size_t>(note.Type);
                // A type outside the five kinds still counts as a real note but is left out here,
                // so the kinds may add up to less than RealNotes.
                if (kind < stats.ByKind.size()) ++stats.ByKind[kind];
                stats.LastEnd = std::max(stats.LastEnd, note.HitTime + note.HoldTime);
                // The strict comparison keeps the first of equally long holds and passes over
                // holds of length 0; without a longer one, LongestHoldTrack stays -1 and the text
                // says "none".
                if (note.IsHold() && note.HoldTime > stats.LongestHold) {
                    stats.LongestHold = note.HoldTime;
                    stats.LongestHoldTrack = static_cast<int>(t);
                    stats.LongestHoldAt = note.HitTime;
                }
            }
        }
    // Stable, so notes hit at the same time keep the order of their tracks and of the notes within
    // them, and the output does not vary between runs.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [time, kind] : hits) {
        stats.Hits.push_back(time);
        stats.HitKinds.push_back(kind);
    }
    stats.RealNotes = static_cast<int>(hits.size());
    // Leaves before front() and back(), which need at least one hit. The rates stay 0 and
    // BusiestTrack stays -1, which drops its line from the text.
    if (hits.empty()) return stats;
    stats.FirstHit = stats.Hits.front();
    stats.LastHit = stats.Hits.back();
    // A chart of one instant still has its notes within a second.
    stats.NotesPerSecond = static_cast<float>(stats.RealNotes) / std::max(1.0f, stats.LastHit - stats.FirstHit);
    // A window of one second slides over the sorted hits: j is the first hit at or after Hits[i] +
    // 1, and neither index moves back. For hits at 0, 0.5 and 1.0 the window from 0 holds two, as
    // 1.0 lies outside it, and the one from 0.5 also holds two; the first stays because only a
    // larger count replaces it.
    for (std::size_t i = 0, j = 0; i < stats.Hits.size(); ++i) {
        while (j < stats.Hits.size() && stats.Hits[j] < stats.Hits[i] + 1.0f) ++j;
        if (static_cast<int>(j - i) > stats.DensestSecond) {
            stats.DensestSecond = static_cast<int>(j - i);
            stats.DensestFrom = stats.Hits[i];
        }
    }
    // A hit exists at this point, so perTrack is not empty and the result can be dereferenced. On
    // a tie the first track wins.
    const auto busiest = std::max_element(perTrack.begin(), perTrack.end());
    stats.BusiestTrack = static_cast<int>(busiest - perTrack.begin());
    stats.BusiestTrackNotes = *busiest;
    return stats;
}

std::string ChartStats::ToText() const {
    char line[160];
    std::string text;
    std::snprintf(line, sizeof line, "Notes : %d real, %d fake\n", RealNotes, FakeNotes);
    text += line;
    text += "Play time : " + Seconds(LastHit - FirstHit) + " (first hit at " + Seconds(FirstHit) + ", last note ends at " + Seconds(LastEnd) + ")\n";
    std::snprintf(line, sizeof line, "Notes per second : %.2f overall, %d at the densest second (from %.2f s)\n",
                  static_cast<double>(NotesPerSecond), DensestSecond, static_cast<double>(DensestFrom));
    text += line;
    for (std::size_t k = 0; k < ByKind.size(); ++k) {
        std::snprintf(line, sizeof line, "%s : %d\n", kKindNames[k], ByKind[k]);
        text += line;
    }
    if (LongestHoldTrack >= 0) {
        std::snprintf(line, sizeof line, "Longest hold : %.2f s (track %d at %.2f s)\n", static_cast<double>(LongestHold), LongestHoldTrack,
                      static_cast<double>(LongestHoldAt));
        text += line;
    } else {
        text += "Longest hold : none\n";
    }
    if (BusiestTrack >= 0) {
        std::snprintf(line, sizeof line, "Busiest track : %d (%d notes, %.0f%%)\n", BusiestTrack, BusiestTrackNotes,
                      100.0 * BusiestTrackNotes / std::max(1, RealNotes));
        text += line;
    }
    return text;
}

ContentBuilder::Picture ChartStats::DensityPicture() const {
    constexpr int kPixelsPerSecond = 8, kMargin = 16, kPlotHeight = 256;
    // At least one second, so that a chart without notes still gives a picture. A LastEnd of 93.4
    // gives 94 seconds, hence 94 * 8 + 32 = 784 pixels of width.
    const int seconds = std::max(1, static_cast<int>(std::ceil(LastEnd)));
    const int width = seconds * kPixelsPerSecond + 2 * kMargin, height = kPlotHeight + 2 * kMargin;
    ContentBuilder::Picture picture(width, height);
    // Blends a colour over what is already there, so the order of the drawing steps below matters.
    // Points outside the picture are dropped, and the fourth channel keeps the value set with the
    // background.
    const auto paint = [&](int x, int y, const float (&colour)[3], float alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        float* p = picture.At(x, y);
        for (int c = 0; c < 3; ++c) p[c] = p[c] * (1 - alpha) + colour[c] * alpha;
    };
    constexpr float kBackground[3] = {0.04f, 0.05f, 0.1f}, kGrid[3] = {0.35f, 0.45f, 0.7f}, kWhite[3] = {1, 1, 1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = picture.At(x, y);
            std::copy(kBackground, kBackground + 3, p);
            p[3] = 1;
        }
    // Counts per second and kind; the scale rounds the densest bar up to an even rate.
    std::vector<std::array<int, 5>> bins(static_cast<std::size_t>(seconds));
    for (std::size_t i = 0; i < Hits.size(); ++i) {
        // The clamp puts hits before time 0 into the first bin. It also catches a hit at the very
        // end: with LastEnd at 10.0 there are 10 bins, and a hit at 10.0 goes into bin 9.
        const auto bin = std::clamp(static_cast<int>(Hits[i]), 0, seconds - 1);
        ++bins[static_cast<std::size_t>(bin)][static_cast<std::size_t>(HitKinds[i]) % 5];
    }
    // The scale reaches at least 4 notes per second, which also keeps the division for perNote
    // away from zero.
    int top = 4;
    for (const auto& bin : bins) top = std::max(top, std::accumulate(bin.begin(), bin.end(), 0));
    // Integer division rounds an odd count up: 7 becomes 8, while 8 stays 8. The top grid line
    // then falls on the upper edge of the plot.
    top = (top + 1) / 2 * 2;
    const float perNote = static_cast<float>(kPlotHeight) / static_cast<float>(top);
    const int base = kMargin + kPlotHeight;  // the zero line
    // Rows count downwards, so a higher rate gives a smaller row. With top at 8 a note is 32
    // pixels high and a rate of 3 lands on row 272 - 96 = 176.
    const auto rowOf = [&](float rate) { return base - static_cast<int>(std::lround(rate * perNote)); };
    for (int rate = 2; rate <= top; rate += 2)
        for (int x = kMargin; x < width - kMargin; ++x) paint(x, rowOf(static_cast<float>(rate)), kGrid, rate % 10 == 0 ? 0.6f : 0.22f);
    for (int s = 0; s <= seconds; s += 10)
        for (int y = kMargin; y <= base; ++y) paint(kMargin + s * kPixelsPerSecond, y, kGrid, s % 60 == 0 ? 0.6f : 0.22f);
    // Stacks the kinds from the zero line upwards; filled is the number of notes already drawn in
    // this second.
    for (int s = 0; s < seconds; ++s) {
        int filled = 0;
        for (std::size_t kind = 0; kind < 5; ++kind) {
            const int count = bins[static_cast<std::size_t>(s)][kind];
            if (count == 0) continue;
            // Both edges come from whole counts through rowOf, not from an added-up pixel height,
            // so neighbouring kinds share an edge without gap or overlap even after rounding.
            const int y0 = rowOf(static_cast<float>(filled + count)), y1 = rowOf(static_cast<float>(filled));
            // The columns start at 1, which leaves a gap of one pixel between neighbouring
            // seconds.
            for (int y = y0; y < y1; ++y)
                for (int x = 1; x < kPixelsPerSecond; ++x) paint(kMargin + s * kPixelsPerSecond + x, y, kKindColours[kind], 0.9f);
            filled += count;
        }
    }
    // Drawn last, so that the zero line and the overall rate stay visible across the bars.
    for (int x = kMargin; x < width - kMargin; ++x) {
        paint(x, base, kGrid, 0.9f);
        if (RealNotes > 0) paint(x, rowOf(NotesPerSecond), kWhite, 0.85f);
    }
    return picture;
}

}  // namespace TOVAMI::Tools
