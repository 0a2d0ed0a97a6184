// The profile record reader on arbitrary text. Whatever it accepts must come back unchanged
// through its own written form; it may only fail with std::runtime_error.

#include "profile/TovPrefsData.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

using TOVAMI::Global::TovPrefsData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TovPrefsData record(0);
    try {
        record = TovPrefsData::FromJson(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string written = record.ToJson();
    if (TovPrefsData::FromJson(written).ToJson() != written) __builtin_trap();
    return 0;
}
