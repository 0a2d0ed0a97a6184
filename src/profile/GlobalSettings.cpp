#include "profile/GlobalSettings.h"

#include "common/NumberText.h"
#include "engine/Log.h"
#include "profile/TovPrefs.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace TOVAMI::Global {

namespace {

// Fractions read as long double so a float32 written as its shortest text reads back exactly.
using SettingsJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                          std::uint64_t, long double>;

constexpr float OffsetLimit = 0.5f;
constexpr float NoteSpeedMin = 1.0f;
constexpr float NoteSpeedMax = 1.5f;

// Bounds first, then the value: NaN passes through unchanged.
float Clamp(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

std::optional<GlobalSettings>& Shared() {
    static std::optional<GlobalSettings> shared;
    return shared;
}

[[noreturn]] void Fail(std::string_view member, std::string_view expected) {
    throw std::runtime_error("settings member \"" + std::string(member) + "\" is not " + std::string(expected));
}

float ReadFloat(const SettingsJson& value, std::string_view member) {
    if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
    if (value.is_number_float()) return static_cast<float>(value.get<long double>());
    if (value.is_string()) {
        // How non-finite floats are written (JSON has no number for them).
        const auto& text = value.get_ref<const std::string&>();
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
        if (number <= static_cast<std::uint64_t>(high)) return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= low && number <= high) return static_cast<std::int32_t>(number);
    } else if (value.is_number_float()) {
        const long double number = value.get<long double>();
        if (std::trunc(number) == number && number >= low && number <= high) return static_cast<std::int32_t>(number);
    }
    Fail(member, "a 32-bit whole number");
}

bool ReadBool(const SettingsJson& value, std::string_view member) {
    if (!value.is_boolean()) Fail(member, "true or false");
    return value.get<bool>();
}

std::string ReadString(const SettingsJson& value, std::string_view member) {
    if (!value.is_string()) Fail(member, "a text");
    return value.get<std::string>();
}

// Writes members as `"Name": value` lines of an indented object.
class IndentedWriter {
public:
    void Float(std::string_view name, float value) {
        if (std::isfinite(value)) {
            Member(name, Utils::FormatFloatWithPoint(value));
        } else {
            Member(name, "\"" + Utils::FormatFloat(value) + "\"");
        }
    }
    void Int(std::string_view name, std::int32_t value) { Member(name, std::to_string(value)); }
    void Bool(std::string_view name, bool value) { Member(name, value ? "true" : "false"); }
    void String(std::string_view name, const std::string& value) {
        Member(name, nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    std::string Finish() { return text_ + "\n}"; }

private:
    void Member(std::string_view name, const std::string& value) {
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

void GlobalSettings::SetGlobalNoteSpeed(float value) { globalNoteSpeed_ = Clamp(value, NoteSpeedMin, NoteSpeedMax); }

float GlobalSettings::ChartOffsetDSP() const {
    // 0.13 ms of latency per sample frame of the output buffer.
    const float milliseconds = static_cast<float>(DSPBufferSize) * 0.13f;
    return milliseconds / 1000.0f;
}

float GlobalSettings::ChartOffsetLocal() const {
    return Clamp(UsingWireless ? ChartOffsetLocalWireless : ChartOffsetLocalWired, -OffsetLimit, OffsetLimit);
}

void GlobalSettings::SetChartOffsetLocal(float value) {
    const float clamped = Clamp(value, -OffsetLimit, OffsetLimit);
    (UsingWireless ? ChartOffsetLocalWireless : ChartOffsetLocalWired) = clamped;
}

float GlobalSettings::ChartOffsetReal() const { return ChartOffsetLocal() + ChartOffsetDSP(); }

// --- stored form ---------------------------------------------------------------------------------

std::string GlobalSettings::ToJson() const {
    IndentedWriter out;
    out.Float("MusicVolume", MusicVolume);
    out.Float("HitSoundVolume", HitSoundVolume);
    out.Float("UIVolume", UIVolume);
    out.Int("TargetFrameRate", TargetFrameRate);
    out.String("ClickSoundResId", ClickSoundResId);
    out.String("DragSoundResId", DragSoundResId);
    out.String("FlickSoundResId", FlickSoundResId);
    out.Float("ChartOffsetLocalWired", ChartOffsetLocalWired);
    out.Float("ChartOffsetLocalWireless", ChartOffsetLocalWireless);
    out.Bool("UsingWireless", UsingWireless);
    out.Bool("UsingHaptic", UsingHaptic);
    out.Bool("UsingAutoPlay", UsingAutoPlay());
    out.Float("GlobalNoteSpeed", GlobalNoteSpeed());
    out.Float("HitFxSize", HitFxSize);
    out.Int("DSPBufferSize", DSPBufferSize);
    return out.Finish();
}

GlobalSettings GlobalSettings::FromJson(const std::string& json, GlobalSettings defaults) {
    SettingsJson record;
    try {
        record = SettingsJson::parse(json);
    } catch (const SettingsJson::exception& error) {
        throw std::runtime_error(std::string("settings are not JSON: ") + error.what());
    }
    if (!record.is_object()) throw std::runtime_error("settings are not a JSON object");

    GlobalSettings settings = std::move(defaults);
    // Later duplicates of a member have already replaced earlier ones; "UsingAutoPlay" and
    // unknown members are skipped.
    for (const auto& [name, value] : record.items()) {
        if (name == "MusicVolume") settings.MusicVolume = ReadFloat(value, name);
        else if (name == "HitSoundVolume") settings.HitSoundVolume = ReadFloat(value, name);
        else if (name == "UIVolume") settings.UIVolume = ReadFloat(value, name);
        else if (name == "TargetFrameRate") settings.TargetFrameRate = ReadInt(value, name);
        else if (name == "ClickSoundResId") settings.ClickSoundResId = ReadString(value, name);
        else if (name == "DragSoundResId") settings.DragSoundResId = ReadString(value, name);
        else if (name == "FlickSoundResId") settings.FlickSoundResId = ReadString(value, name);
        else if (name == "ChartOffsetLocalWired") settings.ChartOffsetLocalWired = ReadFloat(value, name);
        else if (name == "ChartOffsetLocalWireless") settings.ChartOffsetLocalWireless = ReadFloat(value, name);
        else if (name == "UsingWireless") settings.UsingWireless = ReadBool(value, name);
        else if (name == "UsingHaptic") settings.UsingHaptic = ReadBool(value, name);
        else if (name == "GlobalNoteSpeed") settings.SetGlobalNoteSpeed(ReadFloat(value, name));
        else if (name == "HitFxSize") settings.HitFxSize = ReadFloat(value, name);
        else if (name == "DSPBufferSize") settings.DSPBufferSize = ReadInt(value, name);
    }
    return settings;
}

GlobalSettings GlobalSettings::FromJson(const std::string& json) { return FromJson(json, GlobalSettings{}); }

// --- shared instance -----------------------------------------------------------------------------

GlobalSettings& GlobalSettings::CurrentSettings() {
    auto& shared = Shared();
    if (!shared) {
        try {
            shared = TovPrefs::GetClass<GlobalSettings>(SettingsKey, GlobalSettings{});
        } catch (const std::exception& error) {
            // Reported to this first reader; the run goes on with the defaults. The stored JSON
            // stays in the profile until the settings are saved.
            shared = GlobalSettings{};
            Engine::Log::Warning("The stored settings cannot be read (" + std::string(error.what()) +
                                 "); the defaults are used");
            throw;
        }
    }
    return *shared;
}

void GlobalSettings::SaveSettings(const GlobalSettings& settings) {
    const GlobalSettings copy = settings;  // `settings` may be the shared instance itself
    Shared() = copy;
    TovPrefs::SetClass(SettingsKey, copy);
}

void GlobalSettings::UseSettings(const GlobalSettings& settings) {
    const GlobalSettings copy = settings;
    Shared() = copy;
}

void GlobalSettings::ResetCurrentSettings() { Shared().reset(); }

bool GlobalSettings::operator==(const GlobalSettings& other) const {
    return MusicVolume == other.MusicVolume && HitSoundVolume == other.HitSoundVolume && UIVolume == other.UIVolume &&
           TargetFrameRate == other.TargetFrameRate && ClickSoundResId == other.ClickSoundResId &&
           DragSoundResId == other.DragSoundResId && FlickSoundResId == other.FlickSoundResId &&
           ChartOffsetLocalWired == other.ChartOffsetLocalWired &&
           ChartOffsetLocalWireless == other.ChartOffsetLocalWireless && UsingWireless == other.UsingWireless &&
           UsingHaptic == other.UsingHaptic && GlobalNoteSpeed() == other.GlobalNoteSpeed() &&
           HitFxSize == other.HitFxSize && DSPBufferSize == other.DSPBufferSize;
}

}  // namespace TOVAMI::Global
