#pragma once
// JSON views of a prepared chart for the chart tool: the whole chart (dump) and what it looks like
// at one moment of chart time (sample). Floats are written as the shortest text that reads back
// as the same float32.

#include <string>

#include "chart/ChartData.h"

namespace TOVAMI::Tools {

// Every field of the chart; absent lists are null.
std::string DumpChartJson(const Data::ChartData& chart);

// Every event list of every layer and of the camera evaluated at `time` (seconds of chart time),
// the travelled distances and the notes' heights above the judgement point.
std::string SampleChartJson(const Data::ChartData& chart, float time);

}  // namespace TOVAMI::Tools
