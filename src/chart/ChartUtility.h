#pragma once
// Chart reading and preparation.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chart/ChartData.h"

namespace TOVAMI::Utils {

// A chart text that cannot be read; the message names the line (or legacy record) at fault.
class ChartReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // How a message quotes text of the chart: in double quotes, at most 40 bytes (cut at a
    // character's start, "..." after a cut), control characters and NUL as \xNN, so the message
    // stays one readable string.
    static std::string Quote(std::string_view text);
};

// What of the player's settings a chart is read with.
struct ChartUserOptions {
    float ChartOffsetReal = 0;  // seconds: the user's offset for the current output (later notes: > 0)
    float GlobalNoteSpeed = 1;  // note speed factor, for tracks that do not fix their speed

    // The current GlobalSettings' values.
    static ChartUserOptions FromSettings();
};

class ChartUtility {
public:
    // Format tags.
    static constexpr std::string_view V4 = "#_";
    static constexpr std::string_view All = "@";
    static constexpr std::string_view Music = "!";
    static constexpr std::string_view Bpm = "^";
    static constexpr std::string_view Length = "?";
    static constexpr std::string_view Track = ":";
    static constexpr std::string_view Note = ",";
    static constexpr std::string_view Layer = "[";
    static constexpr std::string_view Event = "]";
    static constexpr std::string_view Camera = "%";
    static constexpr std::string_view Storyboard = "~";
    static constexpr std::string_view CustomEasing = "=";

    // The first line of the restored text's header ("#_" with its number symbol restored).
    static constexpr std::string_view V4Restored = "#4";
    // Prefix of every failed read in the error log; the failure's message follows.
    static constexpr std::string_view ReadFailedLog = "谱面读取失败\n";

    // The most tracks a chart may have: every track moves every frame, so a chart of a hundred
    // thousand plays at a crawl. A chart with more is refused (the shipped ones have at most 6).
    static constexpr std::int32_t MaxTracks = 1000;

    // A chart file's text (version 4 as stored, the same encrypted, or legacy) → a prepared chart,
    // or nothing; a failure is logged as ReadFailedLog + message and its message (also when a
    // decrypted text is neither format, which is not logged) goes to `failure` when given. The
    // user's chart offset and note speed are folded in: `options`, or the current GlobalSettings'.
    // The declared note count must lie between 0 and the number of lines (records) of the text;
    // whether it matches the real notes is ChartSummary's to say.
    static std::optional<Data::ChartData> ReadChart(std::string_view input, const ChartUserOptions& options,
                                                    std::string* failure = nullptr);
    static std::optional<Data::ChartData> ReadChart(std::string_view input, std::string* failure = nullptr) {
        return ReadChart(input, ChartUserOptions::FromSettings(), failure);
    }
    // The same without logging: the message that would be logged is put in `failure` (for a read
    // on a worker thread, whose caller logs it on the main thread).
    static std::optional<Data::ChartData> ReadChart(std::string_view input, const ChartUserOptions& options,
                                                    std::optional<std::string>& failure);

    // Stored text → restored text (the twelve number symbols put back).
    static std::string ConvertChartKeyword(std::string_view text);

    // Restored version-4 text → prepared chart. Throws ChartReadError (or what preparation throws)
    // on any failure; ReadChart reports it.
    static Data::ChartData ReadFormatV4(std::string_view text, const ChartUserOptions& options);
    static Data::ChartData ReadFormatV4(std::string_view text) {
        return ReadFormatV4(text, ChartUserOptions::FromSettings());
    }

    // Preparation, run by the readers after sorting. Both throw std::runtime_error on a track
    // without Notes or EventLayers.
    static void InitNoteHighLight(Data::ChartData& chart);
    static void InitSpeedEvents(Data::ChartData& chart);

    // The readers' sort: the same result as Utility::FastSort, without its quadratic cost on lists
    // whose equal elements are indistinguishable (then every correct sort agrees with it).
    static void SortNotes(std::vector<Data::NoteData>& notes);
    static void SortEvents(std::vector<Data::TrackEvent>& events);

    class ChartUtilityObsoleted;  // the legacy version-3 reader, chart/ChartUtilityObsoleted.h
};

}  // namespace TOVAMI::Utils
