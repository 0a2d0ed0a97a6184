/*
 * Hashes a scene path with its panel; a missing panel contributes a fixed constant instead of a
 * string's hash.
 */
#include "common/SceneName.h"

#include <functional>

namespace TOVAMI::Global {

std::size_t SceneName::GetHashCode() const {
    const std::size_t name = std::hash<std::string>{}(Name);
    const std::size_t state = State ? std::hash<std::string>{}(*State) : 0x9E3779B97F4A7C15ull;
    return name ^ (state + 0x9E3779B97F4A7C15ull + (name << 6) + (name >> 2));
}

}  // namespace TOVAMI::Global
