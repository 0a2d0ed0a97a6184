// A cloud-save (or exported profile) file on arbitrary bytes: the encrypted record is decoded or
// refused with a clear error, and a record it accepts survives its own stored form unchanged.

#include "profile/TovPrefs.h"
#include "profile/TovPrefsData.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

using TOVAMI::Global::TovPrefs;
using TOVAMI::Global::TovPrefsData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TovPrefsData record(0);
    try {
        record = TovPrefs::DecodeRecord(text);
    } catch (const std::runtime_error&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;  // not Base64
    }
    const std::string stored = TovPrefs::EncodeRecord(record);
    if (TovPrefs::EncodeRecord(TovPrefs::DecodeRecord(stored)) != stored) __builtin_trap();
    return 0;
}
