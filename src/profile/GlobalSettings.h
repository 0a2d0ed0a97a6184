#pragma once
// The user's settings record, kept as indented JSON under "Global_Settings" in the profile.
//
// One table (TOVAMI_SETTINGS_MEMBERS below) declares every stored member with its default and the
// range it is held to; reading, writing, comparing and clamping all walk it. A new setting is one
// line there plus the code that uses it.
//
// Read the shared instance through CurrentSettings() (const); change it only through Change() or
// SaveSettings(), which store the profile and then raise Changed(), so that every user of a value
// (volumes, hit sounds, frame rate, audio buffer) follows a change at once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"

namespace TOVAMI::Global {

// A member without a range (texts, switches).
struct Unbounded {};

// X(name, type, default, lowest, highest) for a plain member, S(name) for a member with rules of
// its own (see the class), in the stored order. Values read from the profile, and values given to
// Change()/SaveSettings(), are held to [lowest, highest]; a value that is not a number at all (NaN,
// infinity) takes the default. The offsets keep what was stored and are clamped where they are used
// (ChartOffsetLocal).
#define TOVAMI_SETTINGS_MEMBERS(X, S)                                                \
    X(MusicVolume, float, 1.0f, 0.0f, 1.0f)                                          \
    X(HitSoundVolume, float, 1.0f, 0.0f, 1.0f)                                       \
    X(UIVolume, float, 1.0f, 0.0f, 1.0f)                                             \
    X(TargetFrameRate, std::int32_t, 120, 30, 300) /* frames per second; 300 = ∞ */ \
    X(ClickSoundResId, std::string, "Default", Unbounded{}, Unbounded{})             \
    X(DragSoundResId, std::string, "Default", Unbounded{}, Unbounded{})              \
    X(FlickSoundResId, std::string, "Default", Unbounded{}, Unbounded{})             \
    X(ChartOffsetLocalWired, float, 0.0f, Unbounded{}, Unbounded{}) /* seconds */    \
    X(ChartOffsetLocalWireless, float, 0.0f, Unbounded{}, Unbounded{}) /* seconds */ \
    X(UsingWireless, bool, false, Unbounded{}, Unbounded{})                          \
    X(UsingHaptic, bool, true, Unbounded{}, Unbounded{})                             \
    S(UsingAutoPlay)   /* written false, ignored when read */                        \
    S(GlobalNoteSpeed) /* stored 0 (reads as 1), clamped to [1, 1.5] */              \
    X(HitFxSize, float, 1.0f, 0.0f, 3.0f)                                            \
    X(DSPBufferSize, std::int32_t, 512, 64, 4096) /* sample frames */

class GlobalSettings {
public:
    // The profile's JsonDict entry that holds the record.
    static constexpr std::string_view SettingsKey = "Global_Settings";

#define TOVAMI_SETTINGS_DECLARE(name, type, fallback, low, high) type name = fallback;
#define TOVAMI_SETTINGS_SPECIAL(name)
    TOVAMI_SETTINGS_MEMBERS(TOVAMI_SETTINGS_DECLARE, TOVAMI_SETTINGS_SPECIAL)
#undef TOVAMI_SETTINGS_DECLARE
#undef TOVAMI_SETTINGS_SPECIAL

    // Clamped to [1, 1.5] on every read and write.
    float GlobalNoteSpeed() const;
    void SetGlobalNoteSpeed(float value);

    float ChartOffsetDSP() const;                 // DSPBufferSize × 0.13 / 1000 s
    float ChartOffsetLocal() const;               // the active offset clamped to [−0.5, 0.5]
    void SetChartOffsetLocal(float value);        // clamps, stores into the active offset only
    float ChartOffsetReal() const;                // ChartOffsetLocal + ChartOffsetDSP
    bool UsingAutoPlay() const { return false; }  // never switched on by the settings

    // This record with every member held to its range.
    GlobalSettings Clamped() const;

    // The stored form: indented JSON, members in their fixed order.
    std::string ToJson() const;
    // Reads over `defaults`: missing members keep the default, unknown ones are ignored, values
    // are held to their ranges. Text that is not a JSON object throws. A member of the wrong type
    // throws too, unless `problems` is given: then that member keeps its default and a line
    // naming it is added to `problems`. (Overloads: GCC rejects a `= {}` default argument of the
    // class's own type inside the class.)
    static GlobalSettings FromJson(const std::string& json, GlobalSettings defaults,
                                   std::vector<std::string>* problems);
    static GlobalSettings FromJson(const std::string& json, GlobalSettings defaults);
    static GlobalSettings FromJson(const std::string& json);

    // The shared instance, read from the profile on first access. A stored record that cannot be
    // read whole is read member by member: unreadable members take their defaults (the others are
    // kept) and one warning says which; the whole record is written back at the next save.
    static const GlobalSettings& CurrentSettings();
    // Makes `settings` (held to the ranges) the shared instance, stores it in the profile and
    // raises Changed().
    static void SaveSettings(const GlobalSettings& settings);
    // Applies `edit` to a copy of the shared instance, then as SaveSettings. Nothing is stored or
    // raised when the edit changes nothing.
    static void Change(const std::function<void(GlobalSettings&)>& edit);
    // Raised after every change of the shared instance, with the new settings.
    static Engine::Event<const GlobalSettings&>& Changed();

    // Makes `settings` the shared instance without touching the profile, and raises Changed()
    // (tools, tests).
    static void UseSettings(const GlobalSettings& settings);
    // Forgets the shared instance: the next CurrentSettings() reads the profile again (tests).
    static void ResetCurrentSettings();

    // Same values as read: the note speed compares as clamped.
    bool operator==(const GlobalSettings& other) const;

private:
    float globalNoteSpeed_ = 0;  // stored value; reads clamp it
};

}  // namespace TOVAMI::Global
