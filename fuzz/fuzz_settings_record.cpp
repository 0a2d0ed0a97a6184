// The settings record reader (the "Global_Settings" JSON of a profile) on arbitrary text. Whatever
// it accepts must come back unchanged through its own written form; it may only fail with
// std::runtime_error.

#include "profile/GlobalSettings.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

using TOVAMI::Global::GlobalSettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GlobalSettings settings;
    try {
        settings = GlobalSettings::FromJson(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string written = settings.ToJson();
    if (GlobalSettings::FromJson(written).ToJson() != written) __builtin_trap();
    // What the reader and the play derive from the record must be computable.
    (void)settings.ChartOffsetReal();
    (void)settings.GlobalNoteSpeed();
    return 0;
}
