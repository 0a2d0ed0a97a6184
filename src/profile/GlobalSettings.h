#pragma once
// The user's settings record, kept as indented JSON under "Global_Settings" in the profile.

#include <cstdint>
#include <string>
#include <string_view>

namespace TOVAMI::Global {

class GlobalSettings {
public:
    // The profile's JsonDict entry that holds the record.
    static constexpr std::string_view SettingsKey = "Global_Settings";

    float MusicVolume = 1;
    float HitSoundVolume = 1;
    float UIVolume = 1;
    std::int32_t TargetFrameRate = 120;
    std::string ClickSoundResId = "Default";
    std::string DragSoundResId = "Default";
    std::string FlickSoundResId = "Default";
    float ChartOffsetLocalWired = 0;    // seconds
    float ChartOffsetLocalWireless = 0; // seconds
    bool UsingWireless = false;
    bool UsingHaptic = true;
    float HitFxSize = 1;
    std::int32_t DSPBufferSize = 512;   // sample frames

    // Clamped to [1, 1.5] on every read and write.
    float GlobalNoteSpeed() const;
    void SetGlobalNoteSpeed(float value);

    float ChartOffsetDSP() const;                 // DSPBufferSize × 0.13 / 1000 s
    float ChartOffsetLocal() const;               // the active offset clamped to [−0.5, 0.5]
    void SetChartOffsetLocal(float value);        // clamps, stores into the active offset only
    float ChartOffsetReal() const;                // ChartOffsetLocal + ChartOffsetDSP
    bool UsingAutoPlay() const { return false; }  // never switched on by the settings

    // The stored form: indented JSON, members in their fixed order.
    std::string ToJson() const;
    // Reads over `defaults`: missing members keep the default, unknown ones are ignored. Throws on
    // text that is not a settings record. (Two overloads: GCC rejects a `= {}` default argument
    // of the class's own type inside the class.)
    static GlobalSettings FromJson(const std::string& json, GlobalSettings defaults);
    static GlobalSettings FromJson(const std::string& json);

    // The shared instance, read from the profile on first access. When the stored JSON is not
    // a settings record, that first access throws and the defaults become the shared instance.
    static GlobalSettings& CurrentSettings();
    // Makes `settings` the shared instance and stores it in the profile.
    static void SaveSettings(const GlobalSettings& settings);
    // Makes `settings` the shared instance without touching the profile (tools, tests).
    static void UseSettings(const GlobalSettings& settings);
    // Forgets the shared instance: the next CurrentSettings() reads the profile again (tests).
    static void ResetCurrentSettings();

    // Same values as read: the note speed compares as clamped.
    bool operator==(const GlobalSettings& other) const;

private:
    float globalNoteSpeed_ = 0;  // stored value; reads clamp it
};

}  // namespace TOVAMI::Global
