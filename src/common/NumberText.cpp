/*
 * Converts numbers to and from text with to_chars and from_chars, which ignore the locale. The
 * parsers accept only input that is consumed whole and fits the type.
 */
#include "common/NumberText.h"

#include <charconv>
#include <cmath>

namespace TOVAMI::Utils {

std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    // The float overload gives "0.1" for 0.1f; widening to double first would expose extra digits.
    // No terminator is written, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatFloatWithPoint(float value) {
    std::string text = FormatFloat(value);
    // 3 becomes "3.0", while "1e-07" stays as it is. Without the isfinite test, "NaN" would become
    // "NaN.0".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

namespace {
std::string_view StripPlus(std::string_view text) {
    // from_chars accepts "-" but not "+". "+5" becomes "5", while "+-5" keeps its plus and is
    // therefore refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}
}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    text = StripPlus(text);
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The pointer test refuses "12a", and the error code refuses 2147483648, one above the largest
    // int32.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view text) {
    text = StripPlus(text);
    // from_chars would also take "inf", "nan" and hex forms; a number starts with a digit or a point.
    const std::string_view unsigned_part = (!text.empty() && text[0] == '-') ? text.substr(1) : text;
    // Checked after the minus sign, so "-.5" passes and "-inf" does not.
    if (unsigned_part.empty() || !((unsigned_part[0] >= '0' && unsigned_part[0] <= '9') || unsigned_part[0] == '.'))
        return std::nullopt;
    float value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace TOVAMI::Utils
