// The score record reader (stored best results, cloud saves) on arbitrary JSON text. Whatever it
// accepts must come back unchanged through its written form, and every derived figure must be
// computable; it may only fail with std::runtime_error.

#include "common/ScoreRecord.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

using TOVAMI::Gameplay::ScoreRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    ScoreRecord record;
    try {
        record = ScoreRecord::FromJson(json);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string written = record.ToJson().dump();
    if (ScoreRecord::FromJson(nlohmann::ordered_json::parse(written)).ToJson().dump() != written) __builtin_trap();
    (void)record.ToString();
    (void)record.ToAccuracy();
    (void)record.ToResultLevel();
    (void)record.ToComboState();
    (void)record.ToRankingsParamA(12.5f);
    (void)record.ToRankingsParamB(12.5f);
    (void)record.ToCombo(true);
    return 0;
}
