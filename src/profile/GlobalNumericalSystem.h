#pragma once
// The player's three currencies (Prism, Fluidium, Exp) and the mirror level derived from Exp.
//
// Each currency is kept twice in the profile: a mirror written on every change, and a saved form
// of all three with a digest, written by Save. A value that strays from its mirror by more than
// VerifyRange is not trusted: such a write is ignored and such a read gives 0. Every change
// of a currency is followed by Save at its call site. Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "profile/NumericalConfigs.h"

namespace TOVAMI::Global {

class GlobalNumericalSystem {
public:
    static constexpr std::int32_t PrismLimit = 50000;
    // The largest change a currency may make in one write. The largest legitimate one is a gift
    // or a cost of up to the whole Prism limit (a first write of 60000 Prism must still reach
    // the limit); Fluidium and Exp grow by a few hundred per play. Twice that leaves room for
    // gifts of Exp and Fluidium, while an edit of the stored profile or of memory that jumps
    // further is still refused.
    static constexpr std::int32_t VerifyRange = 100000;

    // The profile key of the saved form (88 characters, opaque on purpose).
    static constexpr std::string_view SavedFormKey =
        "kq7WZ2mB9xRfT4vLpN8sYc3HdJ6gE1uA0oKiQ5tVwXbMnCr9aF2hGzSlPy4eUj7DqO1kTx8vWmN3bLc6RsIu0Yf5";

    // Read through the mirror check (and, for Prism, the limit); 0 when the value is not trusted.
    static std::int32_t CurrentPrism();
    static std::int32_t CurrentFluidium();
    static std::int32_t CurrentExp();
    // Ignored when `value` is more than VerifyRange away from the mirror; Prism is kept within
    // [0, PrismLimit]. Stores the mirror (which saves the profile).
    static void SetCurrentPrism(std::int32_t value);
    static void SetCurrentFluidium(std::int32_t value);
    static void SetCurrentExp(std::int32_t value);

    // Writes the saved form of the current values; an error is logged and nothing is stored.
    static void Save();
    // Loads the saved form (at start-up, or on first use). A digest that does not match leaves
    // the currencies as they are without a word; an unreadable form is logged as an error.
    static void Init();
    static bool IsInited();

    // The mirror level of CurrentExp.
    static std::int32_t CurrentMirrorLevel();
    // (level, Exp beyond the level's start) for a total Exp, from the numerical configuration.
    static std::pair<std::int32_t, std::int32_t> GetMirrorLevelAndExpOver(std::int32_t totalExp);
    // The same for a given table (ascending expBegin; level 0 is its first entry). (0, 0) when
    // the first level begins above `totalExp`.
    static std::pair<std::int32_t, std::int32_t> GetMirrorLevelAndExpOver(
        std::int32_t totalExp, std::span<const Data::MirrorLevelConfig> table);
    // The player bar's progress towards the next level, 0 … 1. At the last level the divisor is
    // the Exp beyond its start plus 1.
    static float GetMirrorLevelProgress(std::int32_t totalExp,
                                        std::span<const Data::MirrorLevelConfig> table);

    // The stored text of the saved form of three values.
    static std::string EncodeSavedForm(std::int32_t prism, std::int32_t fluidium, std::int32_t exp);

    // Forgets the in-memory values and IsInited, as at a new start (tests).
    static void Reset();
};

}  // namespace TOVAMI::Global
