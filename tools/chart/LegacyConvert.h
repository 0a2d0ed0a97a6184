#pragma once
// Rewrites a legacy (version 3) chart as a version-4 restored text.

#include <string>
#include <vector>

#include "chart/ChartUtilityObsoleted.h"

namespace TOVAMI::Tools {

struct ConvertedChart {
    std::string Text;                   // restored version-4 text, first line "#4"
    std::vector<std::string> Warnings;  // what the version-4 text cannot say exactly
};

// `parsed` must build (ChartUtilityObsoleted::BuildFormatV3) without failure. Beats, values and
// the tempo map are kept as written; the offset in seconds becomes whole milliseconds; the alpha
// and scale lists swap their kind indexes.
ConvertedChart ConvertLegacyChart(const Utils::ChartUtility::ChartUtilityObsoleted::Parsed& parsed);

}  // namespace TOVAMI::Tools
