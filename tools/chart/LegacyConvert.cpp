/*
 * Writes a parsed legacy chart as version-4 text, section by section: header and note count,
 * offset, tempo map, tracks, then each track's notes and event layers. Notes and events arrive as
 * flat lists and are first grouped by track, layer and kind, because each group follows a record
 * that gives its count. The groups hold pointers into the parsed chart and keep the order of the
 * input. An offset that cannot be carried over exactly adds a warning; one that does not fit
 * throws.
 */
#include "LegacyConvert.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "common/NumberText.h"

namespace TOVAMI::Tools {
namespace {

using Legacy = Utils::ChartUtility::ChartUtilityObsoleted;
using Utils::FormatFloat;

// Version-4 kind of each legacy list: alpha and scale trade places.
constexpr int kKindOf[Legacy::LegacyListCount] = {0, 1, 2, 3, 4, 5, 7, 6, 8};

// Appends numbers and text to one string. Integer arguments have to be int or std::int64_t: a
// std::size_t converts equally well to either of them and to float, so the call would be
// ambiguous, which is why sizes are cast below.
class Writer {
public:
    Writer& operator<<(std::string_view text) {
        out_ += text;
        return *this;
    }
    Writer& operator<<(std::int64_t value) { return *this << std::string_view(std::to_string(value)); }
    Writer& operator<<(int value) { return *this << static_cast<std::int64_t>(value); }
    Writer& operator<<(float value) { return *this << std::string_view(FormatFloat(value)); }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace

ConvertedChart ConvertLegacyChart(const Legacy::Parsed& parsed) {
    ConvertedChart result;
    Writer w;
    w << "#4\n";
    w << "@,? " << parsed.NoteCount << "\n";

    // The legacy offset adds up seconds; version 4 holds one whole number of milliseconds.
    float seconds = 0;
    for (const float s : parsed.Offsets) seconds = seconds + s;
    if (parsed.Offsets.size() > 1)
        result.Warnings.push_back(std::to_string(parsed.Offsets.size()) +
                                  " offset records are added into one; the offset may differ in its last digit");
    // The product is taken in double, so the multiplication adds no float rounding before the step
    // to whole milliseconds.
    const double ms = std::round(static_cast<double>(seconds) * 1000.0);
    // Written as a negated comparison so that NaN, for which any comparison is false, is refused
    // too. It must come before the cast, which is undefined for values outside the range.
    if (!(std::fabs(ms) <= std::numeric_limits<std::int32_t>::max()))
        throw std::runtime_error("the offset of " + FormatFloat(seconds) + " s does not fit in milliseconds");
    const auto wholeMs = static_cast<std::int32_t>(ms);
    // Turns the milliseconds back into float seconds to see whether anything was lost. An offset
    // of 0.1234 s becomes 123 ms, which reads back as 0.123 and gives the warning.
    if (static_cast<float>(wholeMs) / 1000.0f != seconds)
        result.Warnings.push_back("the offset of " + FormatFloat(seconds) + " s is not a whole number of milliseconds; " +
                                  "written as " + std::to_string(wholeMs) + " ms");
    w << "! " << wholeMs << "\n";

    w << "^? " << static_cast<std::int64_t>(parsed.BpmGroups.size()) << "\n";
    for (const auto& g : parsed.BpmGroups) w << "^ " << g.ChangeBeat << " " << g.TargetBpm << "\n";

    const auto trackCount = static_cast<int>(parsed.LayerCounts.size());
    // Holds addresses of the caller's notes, valid because the parsed chart outlives this call and
    // is not changed.
    std::vector<std::vector<const Legacy::Note*>> notes(static_cast<std::size_t>(trackCount));
    // Indexes are not checked here or for the events below: tracks must be smaller than the number
    // of layer counts, and layers smaller than their track's count. That is part of what the
    // caller's successful build stands for.
    for (const auto& note : parsed.Notes) notes[static_cast<std::size_t>(note.Track)].push_back(&note);
    // Per track, per layer, per version-4 kind: the events in text order.
    std::vector<std::vector<std::array<std::vector<const Legacy::Event*>, 9>>> events(
        static_cast<std::size_t>(trackCount));
    for (int t = 0; t < trackCount; ++t)
        events[static_cast<std::size_t>(t)].resize(static_cast<std::size_t>(parsed.LayerCounts[static_cast<std::size_t>(t)]));
    // The list number passes through the kind table, so an event of legacy list 6 is filed under
    // kind 7 and one of list 7 under kind 6; the writing loop then needs to know only version-4
    // kinds.
    for (const auto& event : parsed.Events)
        events[static_cast<std::size_t>(event.Track)][static_cast<std::size_t>(event.Layer)]
              [static_cast<std::size_t>(kKindOf[static_cast<int>(event.List)])]
                  .push_back(&event);

    w << ":? " << trackCount << "\n";
    // Track records come as one block before the notes and events that refer to them by number.
    for (int t = 0; t < trackCount; ++t) w << ": " << t << " -1 -1 0 -1 0\n";
    for (int t = 0; t < trackCount; ++t) {
        const auto& trackNotes = notes[static_cast<std::size_t>(t)];
        w << ",? " << t << " " << static_cast<std::int64_t>(trackNotes.size()) << "\n";
        for (const Legacy::Note* n : trackNotes)
            w << ", " << t << " " << static_cast<int>(n->Type) << " " << n->Beat << " " << n->HoldBeats << " "
              << n->DFlickKey << " " << n->DFlickNum << " " << n->Speed << " " << n->Alpha << " " << n->Attribute
              << " -1 0 0 0\n";
        const auto& layers = events[static_cast<std::size_t>(t)];
        w << "[? " << t << " " << static_cast<std::int64_t>(layers.size()) << "\n";
        for (std::size_t l = 0; l < layers.size(); ++l) {
            // A count is written for each of the nine kinds, with 0 for an empty one, so a layer
            // has the same set of records whatever it holds.
            for (int kind = 0; kind < 9; ++kind) {
                const auto& list = layers[l][static_cast<std::size_t>(kind)];
                w << "]? " << t << " " << static_cast<std::int64_t>(l) << " " << kind << " "
                  << static_cast<std::int64_t>(list.size()) << "\n";
                for (const Legacy::Event* e : list)
                    w << "] " << t << " " << static_cast<std::int64_t>(l) << " " << kind << " " << e->StartBeat << " "
                      << e->EndBeat << " " << e->StartValue << " " << e->EndValue << " " << e->EasingType << " "
                      << e->StartRange << " " << e->EndRange << " -1\n";
            }
        }
    }
    // Moves the text out of the writer, which is not used after this.
    result.Text = w.Take();
    return result;
}

}  // namespace TOVAMI::Tools
