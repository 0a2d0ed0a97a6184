/*
 * Builds two JSON texts from a prepared chart: one with its stored fields, one with its event
 * lists evaluated at a given time. Both entry points drive one writer from the outermost bracket
 * inward, lend it to the functions for events, notes, tracks and easings, and take the finished
 * string at the end. The tables of member pointers pair an event list with its JSON name and
 * neutral value, so dump and sample use the same names in the same order. The writer checks
 * nothing: callers must match each Begin with an End and follow each Key with one value.
 */
#include "ChartJson.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chart/GameplayUtility.h"
#include "common/NumberText.h"

namespace TOVAMI::Tools {
namespace {

using Data::EventList;

// A compact streaming writer: commas and colons are placed from the nesting state.
class JsonWriter {
public:
    // Separate must run before the push: the comma belongs to the enclosing level, while the new
    // flag describes the level that opens here.
    JsonWriter& Begin(char bracket) {
        Separate();
        out_ += bracket;
        first_.push_back(true);
        return *this;
    }
    // No Separate here, as a closing bracket takes no comma. The enclosing level was already
    // marked as non-empty when this one began.
    JsonWriter& End(char bracket) {
        out_ += bracket;
        first_.pop_back();
        return *this;
    }
    // The key is copied without escaping, so it must not hold quotes, backslashes or control
    // characters. The flag set here makes the next value follow the colon directly.
    JsonWriter& Key(std::string_view key) {
        Separate();
        out_ += '"';
        out_ += key;
        out_ += "\":";
        afterKey_ = true;
        return *this;
    }
    JsonWriter& Int(std::int64_t value) { return Raw(std::to_string(value)); }
    JsonWriter& Bool(bool value) { return Raw(value ? "true" : "false"); }
    JsonWriter& Null() { return Raw("null"); }
    // Non-finite values have no JSON number; they are written as null.
    JsonWriter& Float(float value) { return std::isfinite(value) ? Raw(Utils::FormatFloat(value)) : Null(); }
    JsonWriter& String(std::string_view value) {  // only ever given plain ASCII names
        Separate();
        out_ += '"';
        out_ += value;
        out_ += '"';
        return *this;
    }

    // Empties the writer by moving its text out, so it comes last, after the outermost End.
    std::string Take() { return std::move(out_); }

private:
    JsonWriter& Raw(std::string_view text) {
        Separate();
        out_ += text;
        return *this;
    }
    // Called before each key and value. For {"a":1,"b":2}: Begin pushes true; key a finds true,
    // writes no comma and sets it to false; value 1 uses up afterKey_ and returns; key b finds
    // false and writes the comma.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // The outermost value has no enclosing level, and back() on an empty vector would be
        // undefined.
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }

    std::string out_;
    // One flag for each open bracket, innermost last: true until that level gets its first
    // element.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

// Declaration order of the layer's lists, with their neutral values.
struct LayerList {
    std::string_view Name;
    // A pointer to member, so that one loop can visit the same list in whichever layer it is
    // applied to.
    EventList Data::EventLayerData::*List;
    // Handed to the evaluation as its default value when sampling; the dump does not use it.
    float Neutral;
};
// The order of the rows is the order of the keys in the output, and the names are the JSON keys,
// so a change here changes both texts.
constexpr LayerList kLayerLists[] = {
    {"MoveXEvent", &Data::EventLayerData::MoveXEvent, 0},
    {"MoveYEvent", &Data::EventLayerData::MoveYEvent, 0},
    {"MoveZEvent", &Data::EventLayerData::MoveZEvent, 0},
    {"RotateXEvent", &Data::EventLayerData::RotateXEvent, 0},
    {"RotateYEvent", &Data::EventLayerData::RotateYEvent, 0},
    {"RotateZEvent", &Data::EventLayerData::RotateZEvent, 0},
    {"AlphaEvent", &Data::EventLayerData::AlphaEvent, 0},
    {"ScaleEvent", &Data::EventLayerData::ScaleEvent, 1},
    {"SpeedEvent", &Data::EventLayerData::SpeedEvent, 0},
    {"GlobalScaleEvent", &Data::EventLayerData::GlobalScaleEvent, 1},
    {"JudgeScaleEvent", &Data::EventLayerData::JudgeScaleEvent, 1},
    {"JudgeOffsetEvent", &Data::EventLayerData::JudgeOffsetEvent, 0},
};

struct CameraList {
    std::string_view Name;
    EventList Data::CameraData::*List;
    float Neutral;
};
constexpr CameraList kCameraLists[] = {
    {"MoveXEvent", &Data::CameraData::MoveXEvent, 0},
    {"MoveYEvent", &Data::CameraData::MoveYEvent, 0},
    {"MoveZEvent", &Data::CameraData::MoveZEvent, 0},
    {"RotateXEvent", &Data::CameraData::RotateXEvent, 0},
    {"RotateYEvent", &Data::CameraData::RotateYEvent, 0},
    {"RotateZEvent", &Data::CameraData::RotateZEvent, 0},
    {"FOVEvent", &Data::CameraData::FOVEvent, 60},
};

// Keeps an absent list apart from an empty one: the first gives null, the second []. Either way
// exactly one value is written, which completes the key the caller has just placed.
void WriteEvents(JsonWriter& json, const EventList& list) {
    if (!list) {
        json.Null();
        return;
    }
    json.Begin('[');
    for (const Data::TrackEvent& e : *list) {
        json.Begin('{');
        json.Key("StartTime").Float(e.StartTime);
        json.Key("EndTime").Float(e.EndTime);
        json.Key("StartValue").Float(e.StartValue);
        json.Key("EndValue").Float(e.EndValue);
        json.Key("EasingType").Int(e.EasingType);
        json.Key("StartRange").Float(e.StartRange);
        json.Key("EndRange").Float(e.EndRange);
        json.Key("CustomEasingIndex").Int(e.CustomEasingIndex);
        json.Key("Duration").Float(e.Duration);
        json.End('}');
    }
    json.End(']');
}

void WriteNote(JsonWriter& json, const Data::NoteData& n) {
    json.Begin('{');
    json.Key("Type").Int(static_cast<std::int32_t>(n.Type));
    json.Key("HitTime").Float(n.HitTime);
    json.Key("HoldTime").Float(n.HoldTime);
    json.Key("DFlickKey").Int(n.DFlickKey);
    json.Key("DFlickNum").Int(n.DFlickNum);
    json.Key("LocalSpeed").Float(n.LocalSpeed);
    json.Key("LocalAlpha").Float(n.LocalAlpha);
    json.Key("Attribute").Int(n.Attribute);
    json.Key("BindingEventIndex").Int(n.BindingEventIndex);
    json.Key("BindingEventOffset").Float(n.BindingEventOffset);
    json.Key("PositionXOffset").Float(n.PositionXOffset);
    json.Key("PositionYOffset").Float(n.PositionYOffset);
    json.Key("IsHighLighted").Bool(n.IsHighLighted);
    json.End('}');
}

// The keys for notes and layers are written before the lists are tested, so both branches have to
// write a value; without the null, the next key would follow the colon.
void WriteTrack(JsonWriter& json, const Data::TrackData& track) {
    json.Begin('{');
    json.Key("BindingMovementIndex").Int(track.BindingMovementIndex);
    json.Key("BindingEventIndex").Int(track.BindingEventIndex);
    json.Key("BindingEventOffset").Float(track.BindingEventOffset);
    json.Key("BindingJudgementIndex").Int(track.BindingJudgementIndex);
    json.Key("NoteSpeedFixing").Bool(track.NoteSpeedFixing);
    json.Key("Notes");
    if (track.Notes) {
        json.Begin('[');
        for (const auto& note : *track.Notes) WriteNote(json, note);
        json.End(']');
    } else {
        json.Null();
    }
    json.Key("EventLayers");
    if (track.EventLayers) {
        json.Begin('[');
        for (const auto& layer : *track.EventLayers) {
            json.Begin('{');
            // Key returns the writer with the key still pending, so the bracket or null from
            // WriteEvents becomes its value.
            for (const auto& list : kLayerLists) WriteEvents(json.Key(list.Name), layer.*list.List);
            json.End('}');
        }
        json.End(']');
    } else {
        json.Null();
    }
    json.End('}');
}

// Picks the form by the easing's runtime type. dynamic_cast of a null pointer gives null, so an
// empty entry ends in the last branch, as does a type that neither cast matches, and both are
// written as null.
void WriteEasing(JsonWriter& json, const Data::CustomEasingData* easing) {
    const auto data = [&](const auto& values) {
        // Generic because the two kinds keep their samples in different members; it needs only
        // something that iterates as floats.
        json.Key("Data").Begin('[');
        for (const float v : values) json.Float(v);
        json.End(']');
    };
    if (const auto* bezier = dynamic_cast<const Data::CustomEasingDataBezier*>(easing)) {
        json.Begin('{').Key("Kind").String("Bezier");
        if (bezier->CurrentData) data(bezier->CurrentData->valuePreview);
        else json.Key("Data").Null();
        json.End('}');
    } else if (const auto* samples = dynamic_cast<const Data::CustomEasingDataMathExp*>(easing)) {
        json.Begin('{').Key("Kind").String("Samples");
        if (samples->CurrentData) data(*samples->CurrentData);
        else json.Key("Data").Null();
        json.End('}');
    } else {
        json.Null();
    }
}

// Adds up the distances of the track's layers at the given time; a track without layers has
// travelled 0.
float TrackDistance(const Data::TrackData& track, float time) {
    float sum = 0;
    if (track.EventLayers)
        for (const auto& layer : *track.EventLayers) sum += Utils::GameplayUtility::GetLayerDistance(time, layer);
    return sum;
}

}  // namespace

std::string DumpChartJson(const Data::ChartData& chart) {
    JsonWriter json;
    json.Begin('{');
    json.Key("Version").Int(chart.Version);
    json.Key("Offset").Float(chart.Offset);
    json.Key("NoteCount").Int(chart.NoteCount);
    json.Key("BpmGroups");
    if (chart.BpmGroups) {
        json.Begin('[');
        for (const auto& g : *chart.BpmGroups) {
            json.Begin('{');
            json.Key("TargetBpm").Float(g.TargetBpm);
            json.Key("ChangeBeat").Float(g.ChangeBeat);
            json.Key("Duration").Float(g.Duration);
            json.End('}');
        }
        json.End(']');
    } else {
        json.Null();
    }
    json.Key("Tracks");
    if (chart.Tracks) {
        json.Begin('[');
        for (const auto& track : *chart.Tracks) WriteTrack(json, track);
        json.End(']');
    } else {
        json.Null();
    }
    json.Key("Camera").Begin('{');
    // The camera is a plain member of the chart, not a pointer, so its object is written without a
    // test; its individual lists may still be null.
    for (const auto& list : kCameraLists) WriteEvents(json.Key(list.Name), chart.Camera.*list.List);
    json.Key("BindingMovementIndex").Int(chart.Camera.BindingMovementIndex);
    json.End('}');
    json.Key("CustomEasings").Begin('[');
    // An easing that cannot be shown still takes up one element as null, so positions in the array
    // match positions in the chart's list.
    for (const auto& easing : chart.CustomEasings) WriteEasing(json, easing.get());
    json.End(']');
    json.End('}');
    return json.Take();
}

// Differs from the dump in how it shows absence: missing tracks, layers or notes give empty arrays
// here, not null.
std::string SampleChartJson(const Data::ChartData& chart, float time) {
    using Utils::GameplayUtility;
    const Data::CustomEasingList* easings = &chart.CustomEasings;
    JsonWriter json;
    json.Begin('{');
    json.Key("Time").Float(time);
    json.Key("Tracks").Begin('[');
    if (chart.Tracks) {
        for (const auto& track : *chart.Tracks) {
            json.Begin('{');
            json.Key("Layers").Begin('[');
            if (track.EventLayers) {
                for (const auto& layer : *track.EventLayers) {
                    json.Begin('{');
                    for (const auto& list : kLayerLists)
                        json.Key(list.Name).Float(
                            GameplayUtility::GetValueFromTrackEvent(time, layer.*list.List, list.Neutral, easings));
                    json.Key("Distance").Float(GameplayUtility::GetLayerDistance(time, layer));
                    json.End('}');
                }
            }
            json.End(']');
            // The distance at the sampled time is the same for the whole track, so it is worked
            // out once and subtracted from each note's own distance below.
            const float distance = TrackDistance(track, time);
            json.Key("Distance").Float(distance);
            json.Key("NoteHeights").Begin('[');
            // A height is the distance still to travel until the hit, times the note's speed. With
            // a track distance of 9 now and 12 at the hit time, a note of LocalSpeed 2 stands at
            // (12 - 9) * 2 = 6; sampled at its hit time it stands at 0.
            if (track.Notes)
                for (const auto& note : *track.Notes)
                    json.Float((TrackDistance(track, note.HitTime) - distance) * note.LocalSpeed);
            json.End(']');
            json.End('}');
        }
    }
    json.End(']');
    json.Key("Camera").Begin('{');
    for (const auto& list : kCameraLists)
        json.Key(list.Name).Float(
            GameplayUtility::GetValueFromTrackEvent(time, chart.Camera.*list.List, list.Neutral, easings));
    json.End('}');
    json.End('}');
    return json.Take();
}

}  // namespace TOVAMI::Tools
