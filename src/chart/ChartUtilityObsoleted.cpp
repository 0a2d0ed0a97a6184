/*
 * Turns legacy chart text into chart data in two stages joined by a plain intermediate value. The
 * parser cuts the text into records that stay views into it, reads the header records first and
 * the note and event records second, and drops notes and events whose track or layer was not
 * declared. The builder then prepares the tempo map, converts beats to seconds, and gathers notes
 * by track and events by track, layer and list. It indexes by track and layer without checking, so
 * it depends on the parser's filtering. Rejected input ends in a ChartReadError.
 */
#include "chart/ChartUtilityObsoleted.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "chart/GameplayUtility.h"
#include "common/NumberText.h"

namespace TOVAMI::Utils {

using Obsoleted = ChartUtility::ChartUtilityObsoleted;
using Data::NoteType;

namespace {

// Unlike std::isspace, this ignores the locale and accepts negative char values, which the bytes
// of non-ASCII text may be.
bool IsAsciiWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimWhite(std::string_view text) {
    while (!text.empty() && IsAsciiWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiWhite(text.back())) text.remove_suffix(1);
    return text;
}

std::string Str(std::int64_t value) { return std::to_string(value); }

// The order carries meaning: ReadHeader takes the kinds between None and Click, ReadBody those
// from Click on. A new header kind must stand before Click and a new body kind at or after it.
enum class Kind { None, Version, Offset, TrackCount, NoteCount, LayerCount, Bpm, Click, Drag, Flick, Hold, DFlick, Event };

// A record is of the first kind whose key occurs anywhere in it.
constexpr std::pair<std::string_view, Kind> kKeys[] = {
    {"ver", Kind::Version},      {"offset", Kind::Offset},  {"tracksCt", Kind::TrackCount},
    {"noteCt", Kind::NoteCount}, {"eventLy", Kind::LayerCount}, {"bpmGp", Kind::Bpm},
    {"noteCk", Kind::Click},     {"noteDg", Kind::Drag},    {"noteFk", Kind::Flick},
    {"noteHd", Kind::Hold},      {"noteDf", Kind::DFlick},  {"trackM", Kind::Event},
    {"trackR", Kind::Event},     {"trackAp", Kind::Event},  {"trackSc", Kind::Event},
    {"trackSp", Kind::Event},
};

// Searched in this order and with exact case; the first key found anywhere in an event record
// decides its list.
constexpr std::pair<std::string_view, Obsoleted::LegacyList> kLists[] = {
    {"Mx", Obsoleted::LegacyList::MoveX},   {"My", Obsoleted::LegacyList::MoveY},
    {"Mz", Obsoleted::LegacyList::MoveZ},   {"Rx", Obsoleted::LegacyList::RotateX},
    {"Ry", Obsoleted::LegacyList::RotateY}, {"Rz", Obsoleted::LegacyList::RotateZ},
    {"Ap", Obsoleted::LegacyList::Alpha},   {"Sc", Obsoleted::LegacyList::Scale},
    {"Sp", Obsoleted::LegacyList::Speed},
};

// Table order decides, not position in the record: one that holds both "noteCk" and "ver" is a
// Version record because "ver" is listed first. Records that match nothing become None, which both
// passes skip without an error.
Kind Classify(std::string_view record) {
    for (const auto& [key, kind] : kKeys)
        if (record.find(key) != std::string_view::npos) return kind;
    return Kind::None;
}

// Text is a view into the caller's chart text, so a Record must not outlive that text.
struct Record {
    std::string_view Text;
    Obsoleted::Place At;
};

// Yields at least one record, even for empty text, and keeps empty pieces so that record numbers
// match the separators: "a;b;" gives three records, the last one empty.
std::vector<Record> SplitRecords(std::string_view text) {
    std::vector<Record> records;
    int line = 1;
    std::size_t start = 0;
    while (true) {
        // Without a further ';', find returns npos, and the minimum turns that into the end of the
        // text, so the last record needs no terminator.
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        // A record is placed on the line where its text begins, after the break that ended the
        // previous one.
        std::size_t i = 0;
        // Counts a line break once whichever style is used: in "\r\n" only the '\n' counts, while
        // a '\r' with no '\n' after it counts by itself.
        const auto advance = [&] {
            if (piece[i] == '\n' || (piece[i] == '\r' && (i + 1 == piece.size() || piece[i + 1] != '\n'))) ++line;
            ++i;
        };
        while (i < piece.size() && IsAsciiWhite(piece[i])) advance();
        // The place is taken between the two loops: after the leading white space, so that line
        // points at the record's text, but before the breaks inside or behind that text are
        // counted. The stored piece is still untrimmed.
        records.push_back({piece, {line, static_cast<int>(records.size()) + 1}});
        while (i < piece.size()) advance();
        if (end == text.size()) break;
        start = end + 1;
    }
    return records;
}

// Returns at least one field and keeps empty ones, so positions stay fixed: "a,,b" gives "a", ""
// and "b". The fields are untrimmed views into the record.
std::vector<std::string_view> SplitFields(std::string_view record) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(record.find(',', start), record.size());
        fields.push_back(record.substr(start, end - start));
        if (end == record.size()) return fields;
        start = end + 1;
    }
}

// Makes two passes over the same records, so notes and events may stand before the header records
// they depend on. An object serves for one Parse, which moves the result out.
class V3Parser {
public:
    explicit V3Parser(std::string_view text) : records_(SplitRecords(text)) {}

    Obsoleted::Parsed Parse() {
        for (const Record& record : records_) ReadHeader(record);
        // Summed in 64 bits because each count may be as large as the number of records, and many
        // of them could overflow an int.
        std::int64_t layers = 0;
        for (const int n : parsed_.LayerCounts) layers += n;
        // Bounds what BuildFormatV3 allocates per layer by the size of the text. No usable chart
        // is refused, since the builder wants an event in each of the nine lists of a layer, so at
        // least nine records per layer.
        if (layers > static_cast<std::int64_t>(records_.size()))
            throw ChartReadError("the layer records announce " + Str(layers) + " layers in all, more than the " +
                                 Str(static_cast<std::int64_t>(records_.size())) + " records of the text");
        // The temporary Record lives until ReadBody returns, which matters because Fields keeps a
        // reference to it.
        for (const Record& record : records_) ReadBody({TrimWhite(record.Text), record.At});
        return std::move(parsed_);
    }

private:
    // One record cut into fields, with what it takes to report on it.
    struct Fields {
        // A reference, not a copy: the record must outlive this object.
        const Record& Source;
        // Item 0 is the key, so the numbered fields of the messages and of Require, Int and Dec
        // start at 1.
        std::vector<std::string_view> Items;

        // Limits the key to 24 bytes to keep messages short, then drops the first and last
        // characters of what Quote returns, so that result must have at least two characters.
        std::string Name() const {
            const std::string quoted = ChartReadError::Quote(TrimWhite(Items[0]).substr(0, 24));
            return quoted.substr(1, quoted.size() - 2);
        }
    };

    // Being noreturn, it lets Int and Dec dereference their optional right after the failure
    // branch.
    [[noreturn]] static void Fail(const Fields& fields, const std::string& message) {
        throw ChartReadError("line " + Str(fields.Source.At.Line) + ", record " + Str(fields.Source.At.Record) +
                             " (" + fields.Name() + "): " + message);
    }

    // Sets a minimum only; surplus fields are accepted and ignored. The key is not counted, so
    // "offset,1.5" has one field.
    static void Require(const Fields& fields, int count) {
        const auto found = static_cast<std::int64_t>(fields.Items.size()) - 1;
        if (found < count)
            Fail(fields, "expected " + Str(count) + (count == 1 ? " field" : " fields") + ", found " + Str(found));
    }

    // Legacy texts break lines between records, so numbers may carry white space around them.
    static std::int32_t Int(const Fields& fields, int index) {
        // The index is not checked here, so a Require that covers it has to come first. The same
        // holds for Dec.
        const std::string_view text = TrimWhite(fields.Items[static_cast<std::size_t>(index)]);
        const auto value = ParseInt32(text);
        if (!value) Fail(fields, "field " + Str(index) + " is not an integer: " + ChartReadError::Quote(text));
        return *value;
    }

    static float Dec(const Fields& fields, int index) {
        const std::string_view text = TrimWhite(fields.Items[static_cast<std::size_t>(index)]);
        const auto value = ParseFloat(text);
        if (!value)
            Fail(fields, "field " + Str(index) + " is not a float number: " + ChartReadError::Quote(text));
        return *value;
    }

    // Rejects counts the text could not back up, before they are used to size anything. With 10
    // records, a count of 10 passes and 11 fails; 0 passes too.
    std::int32_t CheckCount(const Fields& fields, std::int32_t count, std::string_view what) const {
        if (count < 0) Fail(fields, "negative " + std::string(what) + " count (" + Str(count) + ")");
        if (count > static_cast<std::int64_t>(records_.size()))
            Fail(fields, "announces " + Str(count) + " " + std::string(what) + ", more than the " +
                             Str(static_cast<std::int64_t>(records_.size())) + " records of the text");
        return count;
    }

    void ReadHeader(const Record& record) {
        const Kind kind = Classify(record.Text);
        // Leaves note and event records unsplit in this pass; the comparison relies on the order
        // of Kind.
        if (kind == Kind::None || kind >= Kind::Click) return;
        const Fields fields{record, SplitFields(record.Text)};
        switch (kind) {
            case Kind::Version: {
                // A missing field, an unreadable number and a version below 3 all end in the same
                // message. Versions above 3 pass and select the shorter record layouts, without
                // the extra trailing fields.
                const auto version =
                    fields.Items.size() > 1 ? ParseInt32(TrimWhite(fields.Items[1])) : std::optional<std::int32_t>{};
                if (!version || *version < 3) throw ChartReadError(std::string(Obsoleted::ObsoletedVersionMessage));
                parsed_.Version = *version;
                break;
            }
            case Kind::Offset:
                Require(fields, 1);
                // Repeated offset records are all kept; BuildFormatV3 adds them up.
                parsed_.Offsets.push_back(Dec(fields, 1));
                break;
            case Kind::TrackCount: {
                Require(fields, 1);
                const std::int32_t n = CheckCount(fields, Int(fields, 1), "tracks");
                if (n > ChartUtility::MaxTracks)
                    Fail(fields, "announces " + Str(n) + " tracks; a chart may have at most " +
                                     Str(ChartUtility::MaxTracks));
                // Starts each track at 0 layers, and a repeated 'tracksCt' record discards the
                // layer counts read so far. HasTracks is kept apart so that a declared count of 0
                // differs from no record at all.
                parsed_.LayerCounts.assign(static_cast<std::size_t>(n), 0);
                parsed_.HasTracks = true;
                break;
            }
            case Kind::NoteCount:
                Require(fields, 1);
                parsed_.NoteCount = CheckCount(fields, Int(fields, 1), "notes");
                break;
            case Kind::LayerCount: {
                Require(fields, 2);
                const std::int32_t track = Int(fields, 1);
                const std::int32_t n = Int(fields, 2);
                // Layer records need the array that 'tracksCt' sizes, so among the header records
                // this order is compulsory. Both numbers are parsed before this, so a malformed
                // one is reported first.
                if (!parsed_.HasTracks) Fail(fields, "layer record before the 'tracksCt' record");
                const auto tracks = static_cast<std::int64_t>(parsed_.LayerCounts.size());
                if (track < 0 || track >= tracks)
                    Fail(fields, "names track " + Str(track) + ", outside the track array (" + Str(tracks) + " tracks)");
                // A count of 0 or less leaves the track's count as it was; if that is still 0,
                // BuildFormatV3 rejects the track. A later positive count replaces an earlier one.
                if (n > 0) parsed_.LayerCounts[static_cast<std::size_t>(track)] = CheckCount(fields, n, "layers");
                break;
            }
            case Kind::Bpm: {
                Require(fields, 2);
                Data::BpmGroup group;
                group.ChangeBeat = Dec(fields, 1);
                group.TargetBpm = Dec(fields, 2);
                parsed_.BpmGroups.push_back(group);
                break;
            }
            default: break;
        }
    }

    // Called only once a note or event has been parsed, so a text without either passes with no
    // tempo record, and a malformed field is reported ahead of the missing tempo.
    void RequireTempo(const Fields& fields) const {
        if (parsed_.BpmGroups.empty()) Fail(fields, "the chart has no 'bpmGp' record to convert its beats");
    }

    bool TrackExists(int track) const {
        return track >= 0 && track < static_cast<std::int64_t>(parsed_.LayerCounts.size());
    }

    void ReadBody(const Record& record) {
        const Kind kind = Classify(record.Text);
        // Drops None as well as the header kinds, which the first pass has already handled.
        if (kind < Kind::Click) return;
        if (kind == Kind::Event) {
            ReadEvent(record);
            return;
        }
        const Fields fields{record, SplitFields(record.Text)};
        const bool v3 = parsed_.Version == 3;
        Obsoleted::Note note;
        note.At = record.At;
        // The fields from here on shift with the type. Hold puts one extra field before speed and
        // DFlick two, so speed is field 3, 4 or 5, followed by alpha and, for version 3, the
        // attribute.
        int next = 3;  // the field after track and beat
        switch (kind) {
            // The bool adds 1 for the attribute of version 3. A Hold then needs 6 fields: track,
            // beat, hold length, speed, alpha and attribute.
            case Kind::Hold: Require(fields, 5 + v3); break;
            case Kind::DFlick: Require(fields, 6 + v3); break;
            default: Require(fields, 4 + v3); break;
        }
        note.Track = Int(fields, 1);
        note.Beat = Dec(fields, 2);
        switch (kind) {
            case Kind::Click: note.Type = NoteType::Click; break;
            case Kind::Drag: note.Type = NoteType::Drag; break;
            case Kind::Flick: note.Type = NoteType::Flick; break;
            case Kind::Hold:
                note.Type = NoteType::Hold;
                note.HoldBeats = Dec(fields, next++);
                break;
            default:
                note.Type = NoteType::DFlick;
                note.DFlickKey = Int(fields, next++);
                note.DFlickNum = Int(fields, next++);
                break;
        }
        note.Speed = Dec(fields, next++);
        note.Alpha = Dec(fields, next++);
        if (v3) note.Attribute = Int(fields, next);
        RequireTempo(fields);
        // A note on an undeclared track is dropped silently, but only after its fields were
        // checked, so a malformed one still fails. BuildFormatV3 relies on this when it indexes by
        // track.
        if (TrackExists(note.Track)) parsed_.Notes.push_back(note);
    }

    void ReadEvent(const Record& record) {
        const Obsoleted::LegacyList* list = nullptr;
        for (const auto& [key, candidate] : kLists)
            if (record.Text.find(key) != std::string_view::npos) {
                list = &candidate;
                break;
            }
        // The kind keys are looser than the list keys: a record with "trackM" but none of "Mx",
        // "My" or "Mz", nor another list key, counts as an event yet feeds no list and is skipped.
        if (!list) return;
        const Fields fields{record, SplitFields(record.Text)};
        const bool v3 = parsed_.Version == 3;
        // Version 3 needs 9 fields because two easing range values follow the easing type; other
        // versions need 7 and keep the default range of 0 to 1.
        Require(fields, 7 + 2 * v3);
        Obsoleted::Event event;
        event.At = record.At;
        event.List = *list;
        event.Track = Int(fields, 1);
        event.Layer = Int(fields, 2);
        event.StartBeat = Dec(fields, 3);
        event.EndBeat = Dec(fields, 4);
        event.StartValue = Dec(fields, 5);
        event.EndValue = Dec(fields, 6);
        event.EasingType = Int(fields, 7);
        if (v3) {
            event.StartRange = Dec(fields, 8);
            event.EndRange = Dec(fields, 9);
        }
        RequireTempo(fields);
        // TrackExists has to be tested first, since the last condition indexes LayerCounts by the
        // track.
        if (TrackExists(event.Track) && event.Layer >= 0 &&
            event.Layer < parsed_.LayerCounts[static_cast<std::size_t>(event.Track)])
            parsed_.Events.push_back(event);
    }

    // Its size doubles as the ceiling for the announced counts.
    std::vector<Record> records_;
    Obsoleted::Parsed parsed_;
};

std::string PlaceText(const Obsoleted::Place& at) {
    return "line " + Str(at.Line) + ", record " + Str(at.Record) + ": ";
}

// Indexed by the number of a LegacyList value, so the order must follow that enum and the length
// must be LegacyListCount.
constexpr std::string_view kListNames[] = {"Mx", "My", "Mz", "Rx", "Ry", "Rz", "Ap", "Sc", "Sp"};

}  // namespace

// The result holds numbers and no views, so the text need only live for the duration of this call.
Obsoleted::Parsed Obsoleted::ParseFormatV3(std::string_view text) { return V3Parser(text).Parse(); }

// Takes the parser's guarantees as preconditions: layer counts are not negative, and each note and
// event names an existing track and layer. The parsed value is only read, so it can be built again
// with other options.
Data::ChartData Obsoleted::BuildFormatV3(const Parsed& parsed, const ChartUserOptions& options) {
    const float noteSpeed = options.GlobalNoteSpeed;

    Data::ChartData chart;
    chart.Version = parsed.Version;
    chart.Offset = -options.ChartOffsetReal;
    // Record offsets add up and the user's offset is taken away. With records of 0.5 and 0.25 and
    // a user offset of 0.1, Offset is 0.65, and a beat at 10 s lands at 9.35 s. The sum must be
    // complete before the time lambda below is used.
    for (const float seconds : parsed.Offsets) chart.Offset = chart.Offset + seconds;
    chart.NoteCount = parsed.NoteCount;
    if (!parsed.HasTracks) throw ChartReadError("the chart has no 'tracksCt' record");

    // Copies the groups into the chart, and the reference lets Init work on that copy. Init comes
    // before the check of Duration and before any beat is converted.
    auto& groups = chart.BpmGroups.emplace(parsed.BpmGroups);
    GameplayUtility::Init(groups);
    for (const auto& g : groups)
        if (!std::isfinite(g.Duration)) throw ChartReadError("the tempo map gives a time that is not finite (is a BPM 0?)");
    const auto time = [&](float beat, const Place& at, std::string_view what) {
        const float t = GameplayUtility::GetTimeFromBeat(beat, groups) - chart.Offset;
        if (!std::isfinite(t))
            throw ChartReadError(PlaceText(at) + "the " + std::string(what) +
                                 " is not a finite number (check the beats and the tempo map)");
        return t;
    };

    const std::size_t trackCount = parsed.LayerCounts.size();
    std::vector<std::vector<Data::NoteData>> notes(trackCount);
    for (const Note& source : parsed.Notes) {
        Data::NoteData note;
        note.Type = source.Type;
        note.HitTime = time(source.Beat, source.At, "note's hit time");
        // The length is the difference of two converted times, not a conversion of HoldBeats
        // alone, because the tempo may change during the hold. The offset cancels out.
        if (source.Type == NoteType::Hold)
            note.HoldTime = time(source.Beat + source.HoldBeats, source.At, "note's hold end") - note.HitTime;
        note.DFlickKey = source.DFlickKey;
        note.DFlickNum = source.DFlickNum;
        note.LocalSpeed = source.Speed * noteSpeed;
        note.LocalAlpha = source.Alpha;
        note.Attribute = source.Attribute;
        // Finite inputs are not enough: the product of two finite floats, or the difference of two
        // finite times, can still overflow.
        if (!std::isfinite(note.HoldTime) || !std::isfinite(note.LocalSpeed))
            throw ChartReadError(PlaceText(source.At) + "the note's hold time or speed is not a finite number");
        notes[static_cast<std::size_t>(source.Track)].push_back(note);
    }

    using Lists = std::array<std::vector<Data::TrackEvent>, LegacyListCount>;
    std::vector<std::vector<Lists>> events(trackCount);
    // Every declared layer gets its nine lists here, even if no event names it, so that the check
    // for empty lists below can find it.
    for (std::size_t k = 0; k < trackCount; ++k) events[k].resize(static_cast<std::size_t>(parsed.LayerCounts[k]));
    for (const Event& source : parsed.Events) {
        Data::TrackEvent event;
        event.StartTime = time(source.StartBeat, source.At, "event's start time");
        event.EndTime = time(source.EndBeat, source.At, "event's end time");
        event.StartValue = source.StartValue;
        event.EndValue = source.EndValue;
        event.EasingType = source.EasingType;
        event.StartRange = source.StartRange;
        event.EndRange = source.EndRange;
        events[static_cast<std::size_t>(source.Track)][static_cast<std::size_t>(source.Layer)]
              [static_cast<std::size_t>(source.List)]
                  .push_back(event);
    }

    auto& tracks = chart.Tracks.emplace(trackCount);
    for (std::size_t k = 0; k < trackCount; ++k) {
        Data::TrackData& track = tracks[k];
        ChartUtility::SortNotes(notes[k]);
        track.Notes = std::move(notes[k]);
        // Reached only after all notes and events were converted, so a bad time in any track is
        // reported before a missing layer.
        if (parsed.LayerCounts[k] <= 0)
            throw ChartReadError("track " + Str(static_cast<std::int64_t>(k)) + " has no layers (no 'eventLy' record)");
        auto& layers = track.EventLayers.emplace(events[k].size());
        for (std::size_t i = 0; i < layers.size(); ++i) {
            Lists& lists = events[k][i];
            for (int l = 0; l < LegacyListCount; ++l)
                if (lists[static_cast<std::size_t>(l)].empty())
                    throw ChartReadError("track " + Str(static_cast<std::int64_t>(k)) + ", layer " +
                                         Str(static_cast<std::int64_t>(i)) + " has no '" +
                                         std::string(kListNames[l]) + "' event");
            // Moves the list out and leaves the source emptied, so each list is to be taken once.
            // Fields are matched by name because the legacy numbering cannot index the newer
            // layout.
            const auto take = [&](LegacyList list, bool sort) {
                auto& source = lists[static_cast<std::size_t>(list)];
                if (sort) ChartUtility::SortEvents(source);
                return std::move(source);
            };
            Data::EventLayerData& layer = layers[i];
            layer.MoveXEvent = take(LegacyList::MoveX, true);
            layer.MoveYEvent = take(LegacyList::MoveY, true);
            layer.MoveZEvent = take(LegacyList::MoveZ, true);
            layer.RotateXEvent = take(LegacyList::RotateX, true);
            layer.RotateYEvent = take(LegacyList::RotateY, true);
            layer.RotateZEvent = take(LegacyList::RotateZ, true);
            layer.AlphaEvent = take(LegacyList::Alpha, true);
            layer.ScaleEvent = take(LegacyList::Scale, false);  // scale events keep their text order
            layer.SpeedEvent = take(LegacyList::Speed, true);
        }
    }

    // Both calls come last, when the notes and event lists of all tracks are in place.
    ChartUtility::InitNoteHighLight(chart);
    ChartUtility::InitSpeedEvents(chart);
    return chart;
}

Data::ChartData Obsoleted::ReadFormatV3(std::string_view text, const ChartUserOptions& options) {
    return BuildFormatV3(ParseFormatV3(text), options);
}

}  // namespace TOVAMI::Utils
