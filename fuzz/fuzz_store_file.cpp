// The key-value store's file reader on arbitrary text. Whatever it accepts must come back
// unchanged through its own written form; it may only fail with std::runtime_error.

#include "engine/KeyValueStore.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

using TOVAMI::Engine::KeyValueStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    KeyValueStore::Entries entries;
    try {
        entries = KeyValueStore::ParseFile(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string written = KeyValueStore::FormatFile(entries);
    if (KeyValueStore::FormatFile(KeyValueStore::ParseFile(written)) != written) __builtin_trap();
    return 0;
}
