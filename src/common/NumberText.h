#pragma once
// Number text with "." as decimal point whatever the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TOVAMI::Utils {

// Shortest text that reads back as the same float32 ("0.1", "1", "1e-07", "NaN", "Infinity").
std::string FormatFloat(float value);
// As FormatFloat, with ".0" added when the text would read as an integer ("1.0", "-3.0").
std::string FormatFloatWithPoint(float value);

// The whole text must be the number: an optional sign, digits, for floats an optional fraction
// and exponent. Leading "+" is accepted. Nothing else (no spaces, no hex, no "inf"/"nan").
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace TOVAMI::Utils
