#pragma once
// The player's best result for every level and difficulty, the results committed in this run,
// and what derives from the best results: the mirror rank and per-chapter combo-state counts.
//
// A result key is "<level id>_<difficulty flag>" ("X_8" for X on Havoc); the difficulty is
// always the part after the last "_". Records are shared: a record pushed as best is the very
// object the result screen holds. Loaded from the profile on first use. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/ScoreRecord.h"
#include "profile/LevelHarder.h"

namespace TOVAMI::Global {

class GlobalResultSave {
public:
    using RecordPtr = std::shared_ptr<Gameplay::ScoreRecord>;
    // Result key → record, in insertion order.
    using PerformanceMap = nlohmann::ordered_map<std::string, RecordPtr>;

    static std::string ResultKey(std::string_view id, Data::LevelHarder harder);
    // The profile key of the best results: the cipher text of "Best_Performances".
    static const std::string& SaveKey();

    // Loads the best results from the profile (none stored: empty) and empties the results of
    // this run. Throws when the stored text cannot be decrypted or parsed; nothing changes then
    // and the next use tries again.
    static void RefreshPerformances();
    static bool IsRefreshed();
    static const PerformanceMap& BestPerformances();
    static const PerformanceMap& LastPerformances();

    // Makes `record` the result of this run for the key (replacing an earlier one).
    static void CommitPerformance(std::string_view key, RecordPtr record);
    static void CommitPerformance(std::string_view id, Data::LevelHarder harder, RecordPtr record);
    // Makes the committed record the best unless the stored best scores higher (an equal score
    // replaces it). Throws std::out_of_range when nothing was committed for the key in this run.
    static void PushPerformance(std::string_view key);
    static void PushPerformance(std::string_view id, Data::LevelHarder harder);
    static void PushAllPerformances();
    // Stores the best results in the profile (which saves it).
    static void SavePerformances();

    // The best result, or a new unplayed record with note count 1 (not stored).
    static RecordPtr FindPerformance(std::string_view key);
    static RecordPtr FindPerformance(std::string_view id, Data::LevelHarder harder);

    // The 24 best accuracy-weighted ratings and the best perfect result's bonus, over 25. Results
    // whose level left the catalogue, or whose difficulty is not a single known flag, count 0.
    static float GetMirrorRank();
    // (reached, total) over the levels of a chapter that offer `levelHarder`: reached counts the
    // played ones whose best combo state is `comboState` or better. Throws when the chapter has
    // no data asset.
    static std::pair<int, int> GetChapterComboStateCount(std::string_view chapterId,
                                                         Data::LevelHarder levelHarder,
                                                         Gameplay::ScoreRecord::ComboState comboState);

    // Forgets both maps, as at a new start (tests).
    static void Reset();
};

}  // namespace TOVAMI::Global
