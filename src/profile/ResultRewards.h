#pragma once
// What one finished play earns: Prism by the difficulty's rating and the result level, Exp by the
// result level (both with an extra for the first play of that level and difficulty), and the
// Fluidium of every mirror level the new Exp reaches. Computed from the numerical configuration
// without touching the currencies; Grant then adds it.

#include <cstdint>
#include <vector>

#include "common/ScoreRecord.h"
#include "profile/LevelData.h"
#include "profile/NumericalConfigs.h"

namespace TOVAMI::Global {

struct ResultRewards {
    // The kinds of reward tiles of the result screen.
    enum class Type : std::int32_t { Prism = 0, Exp = 1, Fluidium = 2 };
    struct Card {
        Type type = Type::Prism;
        std::int32_t amount = 0;
        bool operator==(const Card&) const = default;
    };

    std::int32_t Prism = 0;
    std::int32_t Exp = 0;
    std::int32_t MirrorLevelBefore = 0;
    std::int32_t MirrorLevelAfter = 0;
    // Fluidium of each mirror level gained, from the highest new level down to the first one.
    std::vector<std::int32_t> FluidiumByLevel;

    // The Fluidium shown: that of the first new level (0 when no level was gained). All new
    // levels are granted.
    std::int32_t ShownFluidium() const { return FluidiumByLevel.empty() ? 0 : FluidiumByLevel.back(); }
    // The reward heading is shown only for Prism or Exp.
    bool ShowsTitle() const { return Prism > 0 || Exp > 0; }
    // The tiles to fill, in order: Exp, Prism, Fluidium, without zero amounts.
    std::vector<Card> Cards() const;

    // `difficulty`: the rating of the played difficulty (its whole part, negative as 0, indexes
    // the Prism table); `totalExp`: the Exp before the play. Throws std::out_of_range when the
    // tables do not cover the difficulty, the result level or a new mirror level.
    static ResultRewards Compute(const Data::NumericalConfigsObject& configs, float difficulty,
                                 Gameplay::ScoreRecord::ResultLevel level, bool isFirstPlay,
                                 std::int32_t totalExp);
    // The same for a play of `level` on its UsingLevelHarder, from the configuration asset and
    // the current Exp.
    static ResultRewards ForPlay(const Data::LevelData& level, const Gameplay::ScoreRecord& record,
                                 bool isFirstPlay);

    // Adds Prism, Exp and then the Fluidium level by level to the currencies, and saves them.
    void Grant() const;
};

}  // namespace TOVAMI::Global
