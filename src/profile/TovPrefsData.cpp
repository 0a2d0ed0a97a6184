/*
 * Converts a profile record to its compact JSON text and back. Reading parses the text into a JSON
 * tree that keeps entry order, then passes each of the five maps through ReadDict with a converter
 * for its value type; a bad value ends in Fail with a message naming the entry. Writing builds the
 * text by hand instead, so that member order, entry order and float forms come out exactly as the
 * stored format needs. The two directions must change together, since what ToJson writes FromJson
 * has to read.
 */
#include "profile/TovPrefsData.h"

#include "common/NumberText.h"
#include "online/NetworkUtility.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace TOVAMI::Global {

namespace {

// Fractions are read as long double: read as double, a float32 would be rounded twice and a few
// shortest float texts would come back as the neighbouring float; long double also keeps
// integers written in fraction or exponent form exact up to 2^64.
using RecordJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, long double>;

// Being [[noreturn]], it lets the converters below end in a Fail call without a return value.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// For messages only (the library cannot print long double).
std::string Describe(const RecordJson& value) {
    if (value.is_number_float()) return std::to_string(static_cast<double>(value.get<long double>()));
    return value.dump();
}

// The parser keeps non-negative integers as unsigned, negative ones as signed and everything with
// a fraction or exponent as floating point, so each form gets its own range check. For an int32,
// 5.0 gives 5, 5.5 fails as not whole, and 5000000000 exceeds 2147483647 and falls through to the
// out-of-range message.
template <class Int>
Int IntegerValue(const RecordJson& value, const std::string& where) {
    constexpr auto low = std::numeric_limits<Int>::min();
    constexpr auto high = std::numeric_limits<Int>::max();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(high)) return static_cast<Int>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= low && number <= high) return static_cast<Int>(number);
    } else if (value.is_number_float()) {
        // Any number form is accepted ("5.0", "5e0"), but the value must be a whole number in range.
        const long double number = value.get<long double>();
        // Infinity equals its own trunc, so the whole-number test alone would let it pass.
        if (!std::isfinite(number) || std::trunc(number) != number)
            Fail(where + " is not a whole number: " + Describe(value));
        if (number >= static_cast<long double>(low) && number <= static_cast<long double>(high))
            return static_cast<Int>(number);
    } else {
        Fail(where + " is not a number");
    }
    Fail(where + " is out of range: " + Describe(value));
}

// Integers are accepted too and rounded to the nearest float32: 16777217 becomes 16777216.
float FloatValue(const RecordJson& value, const std::string& where) {
    if (value.is_string()) {
        // How non-finite floats are written (JSON has no number for them).
        const auto& text = value.get_ref<const std::string&>();
        if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (text == "Infinity") return std::numeric_limits<float>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
        Fail(where + " is a text, not a number");
    }
    if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) return static_cast<float>(value.get<long double>());
    Fail(where + " is not a number");
}

// Entries are set in the order they have in the text, so writing the record again keeps that
// order. The converter also gets the entry's place for its messages, such as IntDict["Exp"]. A
// null map or null entry is skipped, but a map of another type fails the whole record.
template <class V, class Convert>
void ReadDict(const RecordJson& record, const char* name, PrefsDict<V>& dict, Convert convert) {
    const auto member = record.find(name);
    if (member == record.end() || member->is_null()) return;
    if (!member->is_object()) Fail(std::string(name) + " is not an object");
    for (const auto& [key, value] : member->items()) {
        if (value.is_null()) continue;
        dict.Set(key, convert(value, std::string(name) + "[\"" + key + "\"]"));
    }
}

std::string StringValue(const RecordJson& value, const std::string& where) {
    if (!value.is_string()) Fail(where + " is not a text");
    return value.get<std::string>();
}

// The library does the quoting and escaping. Without the replace handler, dump would throw on
// invalid UTF-8 and one bad string would stop the record from being written.
void AppendString(std::string& out, const std::string& text) {
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Opens with a comma, so another member must already have been written. The name goes in unescaped
// and must be a plain literal; an empty map gives "IntDict":{}.
template <class V, class Write>
void AppendDict(std::string& out, const char* name, const PrefsDict<V>& dict, Write write) {
    out += ",\"";
    out += name;
    out += "\":{";
    bool first = true;
    for (const auto& [key, value] : dict) {
        if (!first) out += ',';
        first = false;
        AppendString(out, key);
        out += ':';
        write(out, value);
    }
    out += '}';
}

}  // namespace

TovPrefsData::TovPrefsData() : LastSaveTimestamp(CurrentTimestamp()) {}

// The eight hours are added before the conversion, so a save at 12:00 UTC is stamped as 20:00.
std::int64_t TovPrefsData::CurrentTimestamp() {
    return Network::NetworkUtility::ToUtc13(std::chrono::system_clock::now() + std::chrono::hours(8));
}

std::string TovPrefsData::ToJson() const {
    std::string out = "{\"LastSaveTimestamp\":";
    out += std::to_string(LastSaveTimestamp);
    AppendDict(out, "IntDict", IntDict, [](std::string& o, std::int32_t v) { o += std::to_string(v); });
    AppendDict(out, "BoolDict", BoolDict, [](std::string& o, bool v) { o += v ? "true" : "false"; });
    AppendDict(out, "FloatDict", FloatDict, [](std::string& o, float v) {
        if (std::isfinite(v)) {
            o += Utils::FormatFloatWithPoint(v);
        } else {
            // JSON has no token for NaN or the infinities, so they go in quotes, which is the form
            // FloatValue looks for.
            o += '"';
            o += Utils::FormatFloat(v);
            o += '"';
        }
    });
    AppendDict(out, "StringDict", StringDict, [](std::string& o, const std::string& v) { AppendString(o, v); });
    AppendDict(out, "JsonDict", JsonDict, [](std::string& o, const std::string& v) { AppendString(o, v); });
    out += '}';
    return out;
}

TovPrefsData TovPrefsData::FromJson(std::string_view json) {
    if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);
    RecordJson record;
    try {
        record = RecordJson::parse(json.begin(), json.end());
    } catch (const RecordJson::exception& error) {
        // The library's exceptions do not derive from std::runtime_error, so they are turned into
        // the type that FromJson promises.
        Fail(std::string("not JSON: ") + error.what());
    }
    if (!record.is_object()) Fail("not a record: the JSON is not an object");

    TovPrefsData data(0);
    const auto stamp = record.find("LastSaveTimestamp");
    data.LastSaveTimestamp = (stamp == record.end() || stamp->is_null())
                                 ? CurrentTimestamp()
                                 : IntegerValue<std::int64_t>(*stamp, "LastSaveTimestamp");
    // The maps fill a local record, so a throw at any entry leaves the caller with no half-read
    // profile.
    ReadDict(record, "IntDict", data.IntDict, IntegerValue<std::int32_t>);
    ReadDict(record, "BoolDict", data.BoolDict, [](const RecordJson& value, const std::string& where) {
        if (!value.is_boolean()) Fail(where + " is not true or false");
        return value.get<bool>();
    });
    ReadDict(record, "FloatDict", data.FloatDict, FloatValue);
    ReadDict(record, "StringDict", data.StringDict, StringValue);
    ReadDict(record, "JsonDict", data.JsonDict, StringValue);
    return data;
}

}  // namespace TOVAMI::Global
