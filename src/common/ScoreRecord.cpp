/*
 * Counts note judgements and derives score, accuracy, grade, combo state and ranking values from
 * them, with a JSON form for storage. AddScoreRecord raises the counts; the derived figures are
 * computed afresh on each call, and the grade, the combo state and the ranking values build on
 * score and accuracy. The counts are ObscuredInt values, held masked beside a check word, so
 * reading one can call the shared handler and throw.
 */
#include "common/ScoreRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/PopupManager.h"
#include "engine/Application.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::Gameplay {

namespace {

// Rotates the key left by 13 bits (13 + 19 = 32) and flips fixed bits, giving the check word a
// different mask from the value's.
constexpr std::uint32_t CheckMask(std::uint32_t key) { return ((key << 13) | (key >> 19)) ^ 0xA5C3F00Fu; }

// Rounds to the nearest integer, halves to even; values outside int32 (and non-finite ones) give
// INT32_MIN, as the hardware conversion does.
std::int32_t RoundHalfEven(float value) {
    // Follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
    const float rounded = std::nearbyint(value);
    // Written as a negated range so that NaN, which fails every comparison, is caught too. The
    // upper bound is exclusive because a float can hold 2147483648 but not 2147483647.
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t ReadCount(const nlohmann::ordered_json& json, const char* name) {
    const auto& value = json.at(name);
    if (value.is_number_integer()) {
        // The library stores non-negative parsed integers as unsigned, so each kind is
        // range-checked in its own type before narrowing.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return static_cast<std::int32_t>(u);
        } else {
            const auto i = value.get<std::int64_t>();
            if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(i);
        }
    } else if (value.is_number_float()) {
        // Other writers may put whole numbers as 5.0.
        const double d = value.get<double>();
        // 5.0 is accepted as 5, while 5.5 drops through to the exception. A double holds both
        // int32 limits exactly, so the bounds are inclusive.
        if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0) return static_cast<std::int32_t>(d);
    }
    throw std::runtime_error(std::string("score record: \"") + name + "\" is not a 32-bit integer");
}

}  // namespace

// ---- ObscuredInt ---------------------------------------------------------------------------

namespace {
ObscuredInt::TamperHandler& Handler() {
    static ObscuredInt::TamperHandler handler;
    return handler;
}
}  // namespace

void ObscuredInt::SetTamperHandler(TamperHandler handler) { Handler() = std::move(handler); }

ObscuredInt::TamperHandler ObscuredInt::PopupAndQuit() {
    // The flag is shared, so copies of the returned handler also act only once between them,
    // however many reads fail.
    return [answered = std::make_shared<bool>(false)] {
        if (*answered) return;
        *answered = true;
        const auto quit = [] {
            if (auto* app = Engine::Application::TryCurrent()) app->Quit();
        };
        using GameUI::Global::Popup::PopupManager;
        // Checked first because a request without a manager is dropped along with its action; in
        // that case the application quits directly instead of after the button press.
        const bool canShow = PopupManager::Instance() != nullptr;
        GameUI::Global::Popup::PopupCustomInfo warning;
        warning.IsWarning = true;
        PopupManager::PopupSingleStatic(Language::LanguageManager::Translate("basic.tampered"), quit, warning);
        if (!canShow) quit();
    };
}

std::uint32_t ObscuredInt::NextKey() {
    // Main thread only; a counter scrambled by a multiplicative hash is enough to vary keys.
    static std::uint32_t counter = 0x9E3779B9u;
    // Unsigned arithmetic wraps, so the overflow here and in the multiplications is well defined.
    counter += 0x6D2B79F5u;
    std::uint32_t z = counter;
    z = (z ^ (z >> 15)) * 0x2C1B3C6Du;
    z = (z ^ (z >> 12)) * 0x297A2D39u;
    return z ^ (z >> 15);
}

std::int32_t ObscuredInt::Get() const {
    const std::uint32_t value = hidden_ ^ key_;
    // Both words must unmask to the same number. The handler may return, so the exception is what
    // keeps the caller from using the value.
    if ((check_ ^ CheckMask(key_)) != value) {
        if (Handler()) Handler()();
        throw std::runtime_error("tampered value");
    }
    return static_cast<std::int32_t>(value);
}

// Stores the value twice under the current key. With key 1 and value 5, hidden_ is 4, the mask is
// 0xA5C3D00F and check_ is 0xA5C3D00A; Get turns both back into 5.
void ObscuredInt::Set(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    hidden_ = bits ^ key_;
    check_ = bits ^ CheckMask(key_);
}

// ---- ScoreRecord ---------------------------------------------------------------------------

std::int32_t ScoreRecord::JudgedNoteCount() const { return Precise + Great + Blur + Miss; }

// Precise and Great extend the running combo, Blur and Miss end it. MaxCombo is not touched here,
// see ToCombo.
void ScoreRecord::AddScoreRecord(HitAccuracy accuracy) {
    switch (accuracy) {
        case HitAccuracy::Precise:
            ++Precise;
            ++LastCombo;
            break;
        case HitAccuracy::Great:
            ++Great;
            ++LastCombo;
            break;
        case HitAccuracy::Blur:
            ++Blur;
            LastCombo = 0;
            break;
        case HitAccuracy::Miss:
            ++Miss;
            LastCombo = 0;
            break;
    }
}

// Divides by all notes of the chart, not just those judged so far, so the score climbs during
// play. With 100 notes, 90 Precise and 10 Great give (90 + 7.5) / 100 * 2000000 = 1950000. With no
// notes, 0 / 0 is NaN, which ToFixedScore turns into INT32_MIN. Reordering the float steps can
// change the last digits.
float ScoreRecord::ToScore() const {
    const float great = static_cast<float>(Great.Get()) * 0.75f;
    const float weighted = great + static_cast<float>(Precise.Get());
    const float blur = static_cast<float>(Blur.Get()) * 0.2f;
    const float total = weighted + blur;
    const float share = total / static_cast<float>(NoteCount.Get());
    return share * 2000000.0f;
}

std::int32_t ScoreRecord::ToFixedScore() const { return RoundHalfEven(ToScore()); }

std::string ScoreRecord::ToString() const {
    // Widened to 64 bits because INT32_MIN cannot be negated in 32.
    const std::int64_t score = ToFixedScore();
    char buffer[24];
    if (score < 0) {
        // The sign is written apart so that seven digits follow it: -12 becomes "-0000012".
        std::snprintf(buffer, sizeof buffer, "-%07lld", static_cast<long long>(-score));
    } else {
        std::snprintf(buffer, sizeof buffer, "%07lld", static_cast<long long>(score));
    }
    return buffer;
}

std::int32_t ScoreRecord::ToCombo(bool isMaxCombo) {
    // The only place where play raises MaxCombo, whichever figure is asked for. Call it before a
    // Blur or Miss resets LastCombo, or that run's peak is not recorded.
    if (LastCombo > MaxCombo) MaxCombo = LastCombo.Get();
    return isMaxCombo ? MaxCombo.Get() : LastCombo.Get();
}

float ScoreRecord::ToAccuracy() const {
    const std::int32_t judged = JudgedNoteCount();
    if (judged == 0) return 0;
    // Great weighs 0.5 here against 0.75 in the score, and Blur adds nothing: 90 Precise and 10
    // Great give 0.95.
    const float weighted = static_cast<float>(Great.Get()) * 0.5f + static_cast<float>(Precise.Get());
    return weighted / static_cast<float>(judged);
}

ScoreRecord::ResultLevel ScoreRecord::ToResultLevel() const {
    const std::int32_t s = ToFixedScore();
    // Tested from the highest threshold down, and the first match wins: 1950000 misses 1960000 and
    // gets S.
    if (s >= 2000000) return ResultLevel::Tv;
    if (s >= 1990000) return ResultLevel::Exp;
    if (s >= 1960000) return ResultLevel::Ex;
    if (s >= 1900000) return ResultLevel::S;
    if (s >= 1800000) return ResultLevel::A;
    if (s >= 1650000) return ResultLevel::B;
    if (s >= 1500000) return ResultLevel::C;
    return ResultLevel::False;
}

ScoreRecord::ComboState ScoreRecord::ToComboState() const {
    if (JudgedNoteCount() == 0) return ComboState::AllPrecise;
    if (Great == 0 && Blur == 0 && Miss == 0) return ComboState::AllPrecise;
    if (Blur == 0 && Miss == 0) return ComboState::FullCombo;
    // Relies on the declaration order of ResultLevel; moving an enumerator changes which records
    // count as Failed.
    return ToResultLevel() < ResultLevel::B ? ComboState::Failed : ComboState::AllClear;
}

float ScoreRecord::ToRankingsParamA(float difficulty) const {
    const float accuracy = ToAccuracy();
    // The cut-off is a step, not a slope: at difficulty 10 an accuracy just under 0.8 gives 0,
    // while 0.95 gives 0.9 * 0.9 * 10 = 8.1.
    if (difficulty < 1 || accuracy < 0.8f) return 0;
    const float stretched = (accuracy - 0.5f) * 2.0f;
    return stretched * stretched * difficulty;
}

float ScoreRecord::ToRankingsParamB(float difficulty) const {
    if (difficulty < 1) return 0;
    // All or nothing: difficulty 10 gives 22 at Tv and 0 at any other level.
    return ToResultLevel() == ResultLevel::Tv ? (difficulty + 1.0f) * 2.0f : 0.0f;
}

// Averages the 24 best A values and the single best B value. The divisor stays 25, so missing
// entries count as zero: A values 8 and 6 with a best B of 22 give 36 / 25 = 1.44.
float ScoreRecord::CalculateMirrorRank(std::span<const float> paramsA, std::span<const float> paramsB) {
    static constexpr float zero[1] = {0};
    // A lone zero stands in for an empty list, so max_element below has an element to return. The
    // array is static, so the span stays valid.
    if (paramsA.empty()) paramsA = zero;
    if (paramsB.empty()) paramsB = zero;
    std::vector<float> sorted(paramsA.begin(), paramsA.end());
    const std::size_t taken = std::min<std::size_t>(24, sorted.size());
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(taken), sorted.end(),
                      std::greater<>());
    double sum = 0;
    for (std::size_t i = 0; i < taken; ++i) sum += sorted[i];
    const float best = *std::max_element(paramsB.begin(), paramsB.end());
    const float total = static_cast<float>(sum) + best;
    return total / 25.0f;
}

nlohmann::ordered_json ScoreRecord::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["lc"] = LastCombo.Get();
    json["mc"] = MaxCombo.Get();
    json["ex"] = Precise.Get();
    json["dv"] = Great.Get();
    json["ht"] = Blur.Get();
    json["ak"] = Miss.Get();
    json["pd"] = IsPlayed;
    json["NoteCount"] = NoteCount.Get();
    // Written for readers of the JSON only; FromJson ignores it and the count is derived again.
    json["JudgedNoteCount"] = JudgedNoteCount();
    return json;
}

ScoreRecord ScoreRecord::FromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::runtime_error("score record: not a JSON object");
    ScoreRecord record(json.contains("NoteCount") ? ReadCount(json, "NoteCount") : 0);
    // A missing key leaves the field at its initial value, while a present one of the wrong kind
    // throws.
    const auto read = [&json](const char* name, ObscuredInt& into) {
        if (json.contains(name)) into = ReadCount(json, name);
    };
    read("lc", record.LastCombo);
    read("mc", record.MaxCombo);
    read("ex", record.Precise);
    read("dv", record.Great);
    read("ht", record.Blur);
    read("ak", record.Miss);
    // The derived figures add the four counts in int32.
    const std::int64_t judged = std::int64_t{record.Precise} + record.Great + record.Blur + record.Miss;
    if (judged > std::numeric_limits<std::int32_t>::max() || judged < std::numeric_limits<std::int32_t>::min())
        throw std::runtime_error("score record: the judgement counts add up beyond a 32-bit integer");
    if (json.contains("pd")) {
        const auto& played = json.at("pd");
        if (!played.is_boolean()) throw std::runtime_error("score record: \"pd\" is not a boolean");
        record.IsPlayed = played.get<bool>();
    }
    return record;
}

std::string_view ToString(ScoreRecord::ResultLevel level) {
    switch (level) {
        case ScoreRecord::ResultLevel::False: return "False";
        case ScoreRecord::ResultLevel::C: return "C";
        case ScoreRecord::ResultLevel::B: return "B";
        case ScoreRecord::ResultLevel::A: return "A";
        case ScoreRecord::ResultLevel::S: return "S";
        case ScoreRecord::ResultLevel::Ex: return "Ex";
        case ScoreRecord::ResultLevel::Exp: return "Exp";
        case ScoreRecord::ResultLevel::Tv: return "Tv";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "False";
}

std::string_view ToString(ScoreRecord::ComboState state) {
    switch (state) {
        case ScoreRecord::ComboState::Failed: return "Failed";
        case ScoreRecord::ComboState::AllClear: return "AllClear";
        case ScoreRecord::ComboState::FullCombo: return "FullCombo";
        case ScoreRecord::ComboState::AllPrecise: return "AllPrecise";
    }
    return "Failed";
}

}  // namespace TOVAMI::Gameplay
