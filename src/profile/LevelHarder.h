#pragma once
// Difficulty flags of a level and the play-screen background kind. A single flag names one
// difficulty; a set of flags says which difficulties a level offers or has unlocked.

#include <cstdint>

namespace TOVAMI::Data {

enum class LevelHarder : std::int32_t {
    None = 0,
    Easy = 1,
    Parallel = 2,
    Rhythm = 4,
    Havoc = 8,
    Error = 16,
    Test = 32,  // a test-play chart; shares its index with Rhythm
};

constexpr LevelHarder operator|(LevelHarder a, LevelHarder b) {
    return static_cast<LevelHarder>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr LevelHarder operator&(LevelHarder a, LevelHarder b) {
    return static_cast<LevelHarder>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr LevelHarder& operator|=(LevelHarder& a, LevelHarder b) { return a = a | b; }
// True when every flag of `flags` is in `set` (an empty `flags` is always contained).
constexpr bool HasAll(LevelHarder set, LevelHarder flags) { return (set & flags) == flags; }
constexpr std::int32_t ToInt(LevelHarder harder) { return static_cast<std::int32_t>(harder); }

enum class LevelBackGroundType : std::int32_t {
    Normal = 0,
    Hyper = 1,
};

}  // namespace TOVAMI::Data
