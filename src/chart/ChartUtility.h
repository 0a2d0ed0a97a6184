#pragma once
// Chart reading and preparation.

#include <optional>
#include <string>
#include <string_view>

#include "chart/ChartData.h"

namespace TOVAMI::Utils {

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

    // Preparation, run by the readers after sorting. Both throw std::runtime_error on a track
    // without Notes or EventLayers.
    static void InitNoteHighLight(Data::ChartData& chart);
    static void InitSpeedEvents(Data::ChartData& chart);
};

}  // namespace TOVAMI::Utils
