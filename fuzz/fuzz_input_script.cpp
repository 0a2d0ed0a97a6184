// The input script reader (--input-script, recorded plays) on arbitrary text: it either refuses
// the script with InputScriptError or delivers every event it accepted, in time order.

#include "engine/headless/ScriptedInput.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

using TOVAMI::Engine::InputEvents;
using TOVAMI::Engine::Headless::InputScriptError;
using TOVAMI::Engine::Headless::ScriptedInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptedInput input;
    try {
        input.LoadJson(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const InputScriptError&) {
        return 0;
    }
    const std::size_t pending = input.Pending();
    InputEvents events;
    input.Poll(std::numeric_limits<double>::max(), events);
    if (input.Pending() != 0 || events.Pointers.size() + events.Keys.size() != pending) __builtin_trap();
    return 0;
}
