#pragma once
// The result of one play: four judgement counts, current and best combo, the chart's declared note
// count. Score, accuracy, result level, combo state and the ranking figures derive from it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "common/Judgement.h"

namespace TOVAMI::Gameplay {

// An int32 kept with a check copy so that a value changed behind the program's back is noticed;
// reads as a plain int32. A failed check calls the tamper handler, then throws std::runtime_error.
class ObscuredInt {
public:
    // What the program does about a failed check (main thread). Unset, the read only throws.
    using TamperHandler = std::function<void()>;
    static void SetTamperHandler(TamperHandler handler);
    // The game's answer: a warning popup ("basic.tampered") whose button quits the application;
    // without a popup service it quits at once. Only the first failure is answered: the value
    // cannot be trusted, and further reads would only queue more popups.
    static TamperHandler PopupAndQuit();

    ObscuredInt(std::int32_t value = 0) { Set(value); }  // NOLINT: behaves as int32
    operator std::int32_t() const { return Get(); }       // NOLINT
    ObscuredInt& operator=(std::int32_t value) {
        Set(value);
        return *this;
    }
    ObscuredInt& operator++() {
        Set(Get() + 1);
        return *this;
    }
    std::int32_t Get() const;
    void Set(std::int32_t value);

private:
    // A different key for every object, so equal values are stored differently.
    static std::uint32_t NextKey();

    std::uint32_t key_ = NextKey();
    std::uint32_t hidden_ = 0;  // value ^ key
    std::uint32_t check_ = 0;   // value ^ a second mask derived from the key
};

class ScoreRecord {
public:
    enum class ResultLevel : std::int32_t { False = 0, C = 1, B = 2, A = 3, S = 4, Ex = 5, Exp = 6, Tv = 7 };
    enum class ComboState : std::int32_t { Failed = -1, AllClear = 0, FullCombo = 1, AllPrecise = 2 };

    ObscuredInt LastCombo;
    ObscuredInt MaxCombo;
    ObscuredInt Precise;
    ObscuredInt Great;
    ObscuredInt Blur;
    ObscuredInt Miss;
    bool IsPlayed = false;
    ObscuredInt NoteCount;

    ScoreRecord() = default;
    explicit ScoreRecord(int noteCount) : NoteCount(noteCount) {}

    std::int32_t JudgedNoteCount() const;
    void AddScoreRecord(HitAccuracy accuracy);
    float ToScore() const;
    std::int32_t ToFixedScore() const;
    // Seven digits at least, leading zeros.
    std::string ToString() const;
    // Brings MaxCombo up to date, then returns it (isMaxCombo) or LastCombo.
    std::int32_t ToCombo(bool isMaxCombo);
    float ToAccuracy() const;
    ResultLevel ToResultLevel() const;
    ComboState ToComboState() const;
    float ToRankingsParamA(float difficulty) const;
    float ToRankingsParamB(float difficulty) const;
    static float CalculateMirrorRank(std::span<const float> paramsA, std::span<const float> paramsB);

    // {"lc":…,"mc":…,"ex":…,"dv":…,"ht":…,"ak":…,"pd":…,"NoteCount":…,"JudgedNoteCount":…}
    nlohmann::ordered_json ToJson() const;
    // Throws std::runtime_error on a member of the wrong kind; JudgedNoteCount is ignored.
    static ScoreRecord FromJson(const nlohmann::ordered_json& json);
};

std::string_view ToString(ScoreRecord::ResultLevel level);  // "False", "C", … "Tv"
std::string_view ToString(ScoreRecord::ComboState state);   // "Failed", "AllClear", …

}  // namespace TOVAMI::Gameplay
