/*
 * Turns the judgement data asset into checked timing windows and names the hit results. Load
 * fetches the asset's text and passes it to FromJson, which reads each member through ReadWindow
 * or ReadPair. The four windows are required, while the two ranges may be left out. Problems in
 * the data surface as std::runtime_error, whichever step finds them.
 */
#include "common/Judgement.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Resources.h"

namespace TOVAMI::Gameplay {

std::string_view ToString(const HitAccuracy accuracy) {
    switch (accuracy) {
        case HitAccuracy::Precise: return "Precise";
        case HitAccuracy::Great: return "Great";
        case HitAccuracy::Blur: return "Blur";
        case HitAccuracy::Miss: return "Miss";
    }
    // Covers integers cast to HitAccuracy that match no enumerator.
    return "Unknown";
}

namespace {

float ReadWindow(const nlohmann::json& data, const char* key) {
    // at() throws the library's exception for a missing key; FromJson converts it, so call this
    // inside its try block.
    const auto& value = data.at(key);
    if (!value.is_number()) throw std::runtime_error(std::string("judgement window \"") + key + "\" is not a number");
    const float window = value.get<float>();
    // Checked after narrowing to float, so 1e-50, which rounds to zero, is refused as well.
    if (!std::isfinite(window) || !(window > 0))
        throw std::runtime_error(std::string("judgement window \"") + key + "\" must be a positive number");
    return window;
}

Engine::Vector2 ReadPair(const nlohmann::json& data, const char* key, const Engine::Vector2 fallback) {
    const auto found = data.find(key);
    if (found == data.end()) return fallback;
    // The order matters: the elements are indexed only once the value is known to be an array of
    // two. A member that is present but null is an error, not a reason to use the fallback.
    if (!found->is_array() || found->size() != 2 || !(*found)[0].is_number() || !(*found)[1].is_number())
        throw std::runtime_error(std::string("\"") + key + "\" must be a pair of numbers");
    return {(*found)[0].get<float>(), (*found)[1].get<float>()};
}

}  // namespace

JudgementData JudgementData::FromJson(const std::string_view text) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("judgement data is not JSON: ") + e.what());
    }
    // The std::runtime_error messages thrown inside pass through unchanged, because the handler
    // below takes only the JSON library's exceptions.
    try {
        const auto& data = root.at("judgementData");
        if (!data.is_object()) throw std::runtime_error("\"judgementData\" is not an object");
        JudgementData result;
        result.preciseRange = ReadWindow(data, "preciseRange");
        result.greatRange = ReadWindow(data, "greatRange");
        result.blurRange = ReadWindow(data, "blurRange");
        result.missRange = ReadWindow(data, "missRange");
        // The member's own default is passed as the fallback, so an absent range keeps the value
        // from the struct.
        result.heightRange = ReadPair(data, "heightRange", result.heightRange);
        result.widthRange = ReadPair(data, "widthRange", result.widthRange);
        return result;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("malformed judgement data: ") + e.what());
    }
}

JudgementData JudgementData::Load() {
    constexpr std::string_view path = "DataAssets/JudgementData";
    const auto asset = Engine::Resources::Load<Engine::TextAsset>(path);
    if (!asset) throw std::runtime_error("judgement data \"DataAssets/JudgementData\" is missing");
    return FromJson(asset->Text());
}

}  // namespace TOVAMI::Gameplay
