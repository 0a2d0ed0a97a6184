#pragma once
// The legacy chart format (version 3): one line of ';'-separated records of ','-separated fields.
// Read in two steps so that the chart tool can rewrite a legacy text as version 4: Parse keeps the
// records as written (beats, seconds), Build turns them into a prepared chart.

#include <string_view>
#include <vector>

#include "chart/ChartData.h"
#include "chart/ChartUtility.h"

namespace TOVAMI::Utils {

class ChartUtility::ChartUtilityObsoleted {
public:
    static constexpr std::string_view ObsoletedVersionMessage =
        "The obsoleted TOVAMI Chart Format v1/v2 is not supported now.";

    // The lists an event record can feed, in the legacy numbering (6 and 7 are the reverse of the
    // version-4 kinds).
    enum class LegacyList : int { MoveX, MoveY, MoveZ, RotateX, RotateY, RotateZ, Alpha, Scale, Speed };
    static constexpr int LegacyListCount = 9;

    // Where a record stands in the text, for messages.
    struct Place {
        int Line = 0;
        int Record = 0;  // 1-based
    };

    struct Note {
        int Track = 0;
        Data::NoteType Type = Data::NoteType::Click;
        float Beat = 0;
        float HoldBeats = 0;  // Hold only
        int DFlickKey = 0;    // DFlick only
        int DFlickNum = 0;
        float Speed = 1;
        float Alpha = 1;
        int Attribute = 0;  // read for version 3 only
        Place At;
    };

    struct Event {
        int Track = 0;
        int Layer = 0;
        LegacyList List = LegacyList::MoveX;
        float StartBeat = 0, EndBeat = 0;
        float StartValue = 0, EndValue = 0;
        int EasingType = 0;
        float StartRange = 0, EndRange = 1;  // read for version 3 only
        Place At;
    };

    // A legacy text as written, before any beat becomes a time.
    struct Parsed {
        int Version = 0;
        std::vector<float> Offsets;  // seconds, in text order; they add up
        bool HasTracks = false;
        int NoteCount = 0;
        std::vector<int> LayerCounts;           // per track; 0 = no layer record
        std::vector<Data::BpmGroup> BpmGroups;  // text order, durations not computed
        std::vector<Note> Notes;                // on existing tracks, text order
        std::vector<Event> Events;              // on existing tracks and layers, text order
    };

    // Text → records. Throws ChartReadError.
    static Parsed ParseFormatV3(std::string_view text);
    // Records → prepared chart, with the user's options (or the current GlobalSettings'). Throws
    // ChartReadError (or what preparation throws).
    static Data::ChartData BuildFormatV3(const Parsed& parsed, const ChartUserOptions& options);
    static Data::ChartData BuildFormatV3(const Parsed& parsed) {
        return BuildFormatV3(parsed, ChartUserOptions::FromSettings());
    }
    // Both steps; ChartUtility::ReadChart sends every text starting "ver," here.
    static Data::ChartData ReadFormatV3(std::string_view text, const ChartUserOptions& options);
    static Data::ChartData ReadFormatV3(std::string_view text) {
        return ReadFormatV3(text, ChartUserOptions::FromSettings());
    }
};

}  // namespace TOVAMI::Utils
