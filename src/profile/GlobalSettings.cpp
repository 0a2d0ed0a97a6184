/*
 * Holds the one shared settings record, converts it to and from JSON, and tells listeners when it
 * is replaced. The first read loads it from the profile; if that fails, a second pass recovers it
 * member by member. An edit runs on a copy, which is clamped, compared with the shared record and,
 * if different, installed, stored and announced in that order. Most member handling is generated
 * by expanding the header's table with a different macro each time, while the note speed, being
 * private, goes through its getter and setter.
 */
#include "profile/GlobalSettings.h"

#include "common/NumberText.h"
#include "engine/Log.h"
#include "profile/TovPrefs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace TOVAMI::Global {

namespace {

// Fractions read as long double so a float32 written as its shortest text reads back exactly.
using SettingsJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                          std::uint64_t, long double>;

// Seconds to either side of zero, applied when the local offset is read or set through its
// methods; loading leaves the stored members as they are.
constexpr float OffsetLimit = 0.5f;
constexpr float NoteSpeedMin = 1.0f;
constexpr float NoteSpeedMax = 1.5f;

// Bounds first, then the value: NaN passes through unchanged.
float Clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Empty means not loaded yet. References from CurrentSettings() point into this optional: a save
// overwrites the object behind them, and a reset destroys it.
std::optional<GlobalSettings>& Shared() {
    static std::optional<GlobalSettings> shared;
    return shared;
}

// Throws std::runtime_error because that is the type ReadMember catches to keep the other members.
[[noreturn]] void Fail(std::string_view member, std::string_view expected) {
    throw std::runtime_error("settings member \"" + std::string(member) + "\" is not " + std::string(expected));
}

float ReadFloat(const SettingsJson& value, std::string_view member) {
    // Unsigned must be tested first: is_number_integer() is true for unsigned numbers too, and
    // reading a value above the signed 64-bit maximum that way would change it.
    if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) return static_cast<float>(value.get<long double>());
    if (value.is_string()) {
        // How non-finite floats are written (JSON has no number for them).
        const auto& text = value.get_ref<const std::string&>();
        // Accepted as a float here, but FromJson ends in Clamped(), which swaps it for the
        // member's default.
        if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (text == "Infinity") return std::numeric_limits<float>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    Fail(member, "a number");
}

std::int32_t ReadInt(const SettingsJson& value, std::string_view member) {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Compared while still unsigned 64-bit: 3000000000 is above the 32-bit maximum, skips the
        // return and reaches Fail below.
        if (number <= static_cast<std::uint64_t>(high)) return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= low && number <= high) return static_cast<std::int32_t>(number);
    } else if (value.is_number_float()) {
        const long double number = value.get<long double>();
        // A whole number written with a fraction part is accepted: 120.0 reads as 120, while 120.5
        // truncates to 120, differs from itself and fails.
        if (std::trunc(number) == number && number >= low && number <= high) return static_cast<std::int32_t>(number);
    }
    Fail(member, "a 32-bit whole number");
}

void Read(const SettingsJson& value, std::string_view member, float& out) { out = ReadFloat(value, member); }
void Read(const SettingsJson& value, std::string_view member, std::int32_t& out) { out = ReadInt(value, member); }
void Read(const SettingsJson& value, std::string_view member, bool& out) {
    // Numbers are not taken as switches: 0 and 1 fail here.
    if (!value.is_boolean()) Fail(member, "true or false");
    out = value.get<bool>();
}
void Read(const SettingsJson& value, std::string_view member, std::string& out) {
    if (!value.is_string()) Fail(member, "a text");
    out = value.get<std::string>();
}

// Reads one member over its current value; with `problems`, a member of the wrong type keeps the
// current value and is noted instead of failing the whole record.
template <class T>
void ReadMember(const SettingsJson& value, std::string_view member, T& out, std::vector<std::string>* problems) {
    // Without a problem list the exception leaves FromJson and the whole record is rejected.
    if (!problems) return Read(value, member, out);
    try {
        // Read into a copy, so `out` changes only once the read has succeeded.
        T read = out;
        Read(value, member, read);
        out = std::move(read);
    } catch (const std::runtime_error& error) {
        problems->emplace_back(error.what());
    }
}

// A value held to its member's range; a float that is not finite takes the member's default.
float Hold(float value, float low, float high, float fallback) {
    // Finiteness is tested before the range, as std::clamp would hand NaN back. For HitFxSize, 5
    // becomes 3, but infinity becomes the default 1 and not the upper bound.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}
// Takes the offsets. As a non-template it is preferred over the template below, which would let
// NaN through.
float Hold(float value, Unbounded, Unbounded, float fallback) { return std::isfinite(value) ? value : fallback; }
// The default goes unused, since every integer can be clamped: a frame rate of 20 becomes 30 and
// 500 becomes 300.
std::int32_t Hold(std::int32_t value, std::int32_t low, std::int32_t high, std::int32_t) {
    return std::clamp(value, low, high);
}
// For texts and switches. F is separate from T because a text's default is a string literal while
// its value is a std::string.
template <class T, class F>
T Hold(T value, Unbounded, Unbounded, const F&) {
    return value;
}

// Writes members as `"Name": value` lines of an indented object.
class IndentedWriter {
public:
    void Float(std::string_view name, float value) {
        if (std::isfinite(value)) {
            Member(name, Utils::FormatFloatWithPoint(value));
        } else {
            // Quoted because a bare NaN or Infinity would make the text invalid JSON.
            Member(name, "\"" + Utils::FormatFloat(value) + "\"");
        }
    }
    void Int(std::string_view name, std::int32_t value) { Member(name, std::to_string(value)); }
    void Bool(std::string_view name, bool value) { Member(name, value ? "true" : "false"); }
    void String(std::string_view name, const std::string& value) {
        // The library adds the quotes and escapes, and replaces invalid UTF-8 where it would
        // otherwise throw.
        Member(name, nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    // The overloads let one macro write every member type. Pass texts as std::string: a string
    // literal would convert to bool and pick that overload.
    void Write(std::string_view name, float value) { Float(name, value); }
    void Write(std::string_view name, std::int32_t value) { Int(name, value); }
    void Write(std::string_view name, bool value) { Bool(name, value); }
    void Write(std::string_view name, const std::string& value) { String(name, value); }
    std::string Finish() { return text_ + "\n}"; }

private:
    void Member(std::string_view name, const std::string& value) {
        // A length of 1 means only "{" is there, so the first member gets no comma. Names go in
        // unescaped and must be plain identifiers.
        text_ += text_.size() == 1 ? "\n  \"" : ",\n  \"";
        text_ += name;
        text_ += "\": ";
        text_ += value;
    }
    std::string text_ = "{";
};

}  // namespace

// --- derived members -----------------------------------------------------------------------------

float GlobalSettings::GlobalNoteSpeed() const { return Clamp(globalNoteSpeed_, NoteSpeedMin, NoteSpeedMax); }

// NaN passes through and is stored; Clamped() later turns it into 0, which reads as 1.
void GlobalSettings::SetGlobalNoteSpeed(float value) { globalNoteSpeed_ = Clamp(value, NoteSpeedMin, NoteSpeedMax); }

float GlobalSettings::ChartOffsetDSP() const {
    // 0.13 ms of latency per sample frame of the output buffer.
    const float milliseconds = static_cast<float>(DSPBufferSize) * 0.13f;
    // For the default 512 frames: 512 × 0.13 = 66.56 ms, returned as 0.06656 s.
    return milliseconds / 1000.0f;
}

float GlobalSettings::ChartOffsetLocal() const {
    // The stored offset may lie outside the limit: 0.8 stays in the record and is used as 0.5.
    return Clamp(UsingWireless ? ChartOffsetLocalWireless : ChartOffsetLocalWired, -OffsetLimit, OffsetLimit);
}

void GlobalSettings::SetChartOffsetLocal(float value) {
    // Changes this record only; on the shared settings, call it inside Change() so that the value
    // is stored and announced.
    const float clamped = Clamp(value, -OffsetLimit, OffsetLimit);
    (UsingWireless ? ChartOffsetLocalWireless : ChartOffsetLocalWired) = clamped;
}

// A local offset of 0.02 s with a 512-frame buffer gives 0.02 + 0.06656 = 0.08656 s.
float GlobalSettings::ChartOffsetReal() const { return ChartOffsetLocal() + ChartOffsetDSP(); }

GlobalSettings GlobalSettings::Clamped() const {
    GlobalSettings held = *this;
// The types of the bounds and of the member choose the Hold overload. Special rows expand to
// nothing, which is why the note speed is handled by hand after the table.
#define TOVAMI_SETTINGS_HOLD(name, type, fallback, low, high) held.name = Hold(held.name, low, high, fallback);
#define TOVAMI_SETTINGS_SPECIAL(name)
    TOVAMI_SETTINGS_MEMBERS(TOVAMI_SETTINGS_HOLD, TOVAMI_SETTINGS_SPECIAL)
#undef TOVAMI_SETTINGS_HOLD
#undef TOVAMI_SETTINGS_SPECIAL
    if (!std::isfinite(held.globalNoteSpeed_)) held.globalNoteSpeed_ = 0;
    // A finite note speed outside its range is left in the copy, because its getter clamps it on
    // every read.
    return held;
}

// --- stored form ---------------------------------------------------------------------------------

std::string GlobalSettings::ToJson() const {
    IndentedWriter out;
// The JSON key is the member's identifier, so renaming a table row makes values stored under the
// old name be ignored.
#define TOVAMI_SETTINGS_WRITE(name, type, fallback, low, high) out.Write(#name, name);
// Special members are written through their getters, so a note speed held as 0 is stored as 1.
#define TOVAMI_SETTINGS_SPECIAL(name) out.Write(#name, name());
    TOVAMI_SETTINGS_MEMBERS(TOVAMI_SETTINGS_WRITE, TOVAMI_SETTINGS_SPECIAL)
#undef TOVAMI_SETTINGS_WRITE
#undef TOVAMI_SETTINGS_SPECIAL
    return out.Finish();
}

GlobalSettings GlobalSettings::FromJson(const std::string& json, GlobalSettings defaults,
                                        std::vector<std::string>* problems) {
    SettingsJson record;
    try {
        record = SettingsJson::parse(json);
    } catch (const SettingsJson::exception& error) {
        // Rethrown as std::runtime_error, so callers meet one exception type for bad syntax, a
        // wrong top level and wrong members.
        throw std::runtime_error(std::string("settings are not JSON: ") + error.what());
    }
    if (!record.is_object()) throw std::runtime_error("settings are not a JSON object");

    GlobalSettings settings = std::move(defaults);
    // Later duplicates of a member have already replaced earlier ones; "UsingAutoPlay" and
    // unknown members are skipped.
    for (const auto& [name, value] : record.items()) {
        if (name == "GlobalNoteSpeed") {
            // Starts from the raw stored value, which is what remains if the read is noted as a
            // problem; the setter then clamps it either way.
            float speed = settings.globalNoteSpeed_;
            ReadMember(value, name, speed, problems);
            settings.SetGlobalNoteSpeed(speed);
            continue;
        }
// Each table row becomes one name test, so a new row is read without further code here.
#define TOVAMI_SETTINGS_READ(member, type, fallback, low, high) \
    if (name == #member) {                                     \
        ReadMember(value, name, settings.member, problems);    \
        continue;                                              \
    }
#define TOVAMI_SETTINGS_SPECIAL(member)
        TOVAMI_SETTINGS_MEMBERS(TOVAMI_SETTINGS_READ, TOVAMI_SETTINGS_SPECIAL)
#undef TOVAMI_SETTINGS_READ
#undef TOVAMI_SETTINGS_SPECIAL
    }
    return settings.Clamped();
}

GlobalSettings GlobalSettings::FromJson(const std::string& json, GlobalSettings defaults) {
    return FromJson(json, std::move(defaults), nullptr);
}

GlobalSettings GlobalSettings::FromJson(const std::string& json) { return FromJson(json, GlobalSettings{}, nullptr); }

bool GlobalSettings::operator==(const GlobalSettings& other) const {
// Ordinary float comparison: a record holding NaN is unequal even to itself, which is one reason
// to compare clamped records.
#define TOVAMI_SETTINGS_COMPARE(name, type, fallback, low, high) \
    if (!(name == other.name)) return false;
#define TOVAMI_SETTINGS_SPECIAL(name) \
    if (!(name() == other.name())) return false;
    TOVAMI_SETTINGS_MEMBERS(TOVAMI_SETTINGS_COMPARE, TOVAMI_SETTINGS_SPECIAL)
#undef TOVAMI_SETTINGS_COMPARE
#undef TOVAMI_SETTINGS_SPECIAL
    return true;
}

// --- shared instance -----------------------------------------------------------------------------

namespace {

// The stored record read member by member after it failed to read whole: what can be read is kept.
GlobalSettings ReadDamaged(const std::string& reason) {
    std::vector<std::string> problems;
    GlobalSettings settings;
    // True when nothing could be recovered and the defaults stand for the entire record; it also
    // decides the wording of the warning.
    bool whole = false;
    try {
        const std::string* stored = TovPrefs::CurrentPrefs().JsonDict.Find(GlobalSettings::SettingsKey);
        if (stored) settings = GlobalSettings::FromJson(*stored, GlobalSettings{}, &problems);
        else whole = true;
    } catch (const std::exception&) {
        // Text that is not a JSON object throws even with a problem list, as there are no members
        // to pick from.
        settings = GlobalSettings{};
        whole = true;
    }
    std::string what = reason;
    if (!whole && !problems.empty()) {
        what.clear();
        // The notes on single members replace the general reason, joined by "; ".
        for (const std::string& problem : problems) what += (what.empty() ? "" : "; ") + problem;
    }
    Engine::Log::Warning("The stored settings cannot be read (" + what + "); the defaults are used" +
                         (whole ? "" : " for those members"));
    return settings;
}

Engine::Event<const GlobalSettings&>& ChangedEvent() {
    static Engine::Event<const GlobalSettings&> changed;
    return changed;
}

}  // namespace

const GlobalSettings& GlobalSettings::CurrentSettings() {
    auto& shared = Shared();
    if (!shared) {
        try {
            // An absent entry yields the defaults; only an entry that fails to read goes on to
            // ReadDamaged.
            shared = TovPrefs::GetClass<GlobalSettings>(SettingsKey, GlobalSettings{});
        } catch (const std::exception& error) {
            // The stored text stays in the profile until the settings are saved, whole, again.
            shared = ReadDamaged(error.what());
        }
    }
    return *shared;
}

void GlobalSettings::SaveSettings(const GlobalSettings& settings) {
    // Installed before the event is raised, so a listener that calls CurrentSettings() already
    // sees the new values.
    Shared() = settings.Clamped();
    TovPrefs::SetClass(SettingsKey, *Shared());
    ChangedEvent().Invoke(*Shared());
}

void GlobalSettings::Change(const std::function<void(GlobalSettings&)>& edit) {
    // Edits a copy: if `edit` throws, the shared settings and the profile stay as they were.
    GlobalSettings next = CurrentSettings();
    if (edit) edit(next);
    // Clamped before comparing, so raising a MusicVolume of 1 to 2 comes back to 1 and counts as
    // no change.
    next = next.Clamped();
    // The text is compared as well, so an edit is dropped only when the stored form would stay the
    // same too.
    if (next == CurrentSettings() && next.ToJson() == CurrentSettings().ToJson()) return;
    SaveSettings(next);
}

Engine::Event<const GlobalSettings&>& GlobalSettings::Changed() { return ChangedEvent(); }

void GlobalSettings::UseSettings(const GlobalSettings& settings) {
    // Taken as given: unlike SaveSettings, nothing is clamped here.
    Shared() = settings;
    ChangedEvent().Invoke(*Shared());
}

// Raises no event, so listeners keep the values they last received until the next change.
void GlobalSettings::ResetCurrentSettings() { Shared().reset(); }

}  // namespace TOVAMI::Global
