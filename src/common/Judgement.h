#pragma once
// Judgement results and the judgement windows of the content.

#include <cstdint>
#include <string_view>

#include "engine/Math.h"

namespace TOVAMI::Gameplay {

enum class HitAccuracy : std::int32_t { Precise = 0, Great = 1, Blur = 2, Miss = 3 };

// "Precise", "Great", "Blur", "Miss".
std::string_view ToString(HitAccuracy accuracy);

// The windows in seconds (float32), from the data asset "DataAssets/JudgementData".
struct JudgementData {
    float preciseRange = 0.045f;
    float greatRange = 0.09f;
    float blurRange = 0.135f;
    float missRange = 0.05f;
    Engine::Vector2 heightRange{0.5f, 2.5f};  // carried, not used by the session
    Engine::Vector2 widthRange{2.0f, 2.0f};

    // Reads the asset's JSON text ({"judgementData": {...}}). Throws std::runtime_error on a
    // malformed asset or a window that is not a positive finite number.
    static JudgementData FromJson(std::string_view text);
    // Loads "DataAssets/JudgementData" through the current application's resources.
    static JudgementData Load();
};

}  // namespace TOVAMI::Gameplay
