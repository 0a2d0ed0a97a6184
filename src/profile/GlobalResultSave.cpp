/*
 * Keeps two maps of score records in one static state, the best results and those of this run,
 * both filled or emptied by a lazy load that each entry point triggers. A finished result travels
 * in three steps: CommitPerformance puts it in the run's map, a push lets it compete with the
 * stored best, and SavePerformances writes the best map to the profile as encrypted JSON. Skipping
 * the push means the result is never saved. The mirror rank and the chapter counts are worked out
 * from the best map on each call.
 */
#include "profile/GlobalResultSave.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "chart/StringEncryptor.h"
#include "common/NumberText.h"
#include "common/StringHelper.h"
#include "common/Utf8.h"
#include "engine/Resources.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "profile/LevelDataHelper.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Global {

using Gameplay::ScoreRecord;
using Utils::Tools::StringEncryptor;

namespace {

struct State {
    GlobalResultSave::PerformanceMap best;
    GlobalResultSave::PerformanceMap last;
    bool refreshed = false;
};

State& Live() {
    static State state;
    return state;
}

void EnsureRefreshed() {
    if (!Live().refreshed) GlobalResultSave::RefreshPerformances();
}

// The rating of a result key's level and difficulty from the catalogue index (0 when the index
// has no number there); none when the level is not in the catalogue. A difficulty that is not a
// single known flag throws.
std::optional<float> RatingOf(const std::string& key, const GameManager* manager) {
    // Level ids may contain "_" themselves: "a_b_8" splits into "a_b" and "8".
    const std::size_t cut = key.rfind('_');
    if (cut == std::string::npos || !manager) return std::nullopt;
    const auto level = manager->AllLevelsDiff.find(key.substr(0, cut));
    if (level == manager->AllLevelsDiff.end()) return std::nullopt;
    // A suffix that does not parse as a number is taken as flag 1.
    const auto flag =
        static_cast<Data::LevelHarder>(Utils::ParseInt32(std::string_view(key).substr(cut + 1)).value_or(1));
    const auto index = static_cast<std::size_t>(Data::LevelDataHelper::Index(flag));
    const auto ratings = Utils::Tools::StringHelper::FastSplit(level->second, ",", false);
    // The index text is a comma-separated list with one rating per difficulty: for "3,7.5,11",
    // index 1 gives 7.5 and index 3 lies past the end, giving 0.
    if (index >= ratings.size()) return 0.0f;
    return Utils::ParseFloat(Utils::TrimWhiteSpace(ratings[index])).value_or(0.0f);
}

}  // namespace

std::string GlobalResultSave::ResultKey(std::string_view id, Data::LevelHarder harder) {
    return std::string(id) + "_" + std::to_string(Data::ToInt(harder));
}

const std::string& GlobalResultSave::SaveKey() { return TovPrefs::BestPerformancesKey(); }

void GlobalResultSave::RefreshPerformances() {
    // Filled aside and moved into the state only after every record has been read, so a throw
    // halfway leaves the live maps alone.
    PerformanceMap best;
    if (TovPrefs::HasKey(SaveKey())) {
        const auto json =
            nlohmann::ordered_json::parse(StringEncryptor::Decrypt(TovPrefs::GetString(SaveKey(), "")));
        if (!json.is_object()) throw std::runtime_error("The stored best results are not a JSON object");
        for (const auto& [key, value] : json.items())
            best[key] = std::make_shared<ScoreRecord>(ScoreRecord::FromJson(value));
    }
    State& state = Live();
    state.best = std::move(best);
    state.last.clear();
    // Set last: until a load has succeeded, EnsureRefreshed keeps trying.
    state.refreshed = true;
}

bool GlobalResultSave::IsRefreshed() { return Live().refreshed; }

const GlobalResultSave::PerformanceMap& GlobalResultSave::BestPerformances() {
    EnsureRefreshed();
    return Live().best;
}

const GlobalResultSave::PerformanceMap& GlobalResultSave::LastPerformances() {
    EnsureRefreshed();
    return Live().last;
}

void GlobalResultSave::CommitPerformance(std::string_view key, RecordPtr record) {
    if (!record) throw std::invalid_argument("CommitPerformance: no record");
    EnsureRefreshed();
    Live().last[std::string(key)] = std::move(record);
}

void GlobalResultSave::CommitPerformance(std::string_view id, Data::LevelHarder harder, RecordPtr record) {
    CommitPerformance(ResultKey(id, harder), std::move(record));
}

void GlobalResultSave::PushPerformance(std::string_view key) {
    EnsureRefreshed();
    State& state = Live();
    const std::string name(key);
    const auto committed = state.last.find(name);
    // A refresh empties the run's map, so a result committed before RefreshPerformances() can no
    // longer be pushed after it.
    if (committed == state.last.end())
        throw std::out_of_range("PushPerformance: nothing committed for " + name);
    const auto stored = state.best.find(name);
    if (stored == state.best.end()) {
        // Only the pointer is copied. Pushing the same key again then compares the record with
        // itself and changes nothing.
        state.best[name] = committed->second;
    } else if (committed->second->ToScore() >= stored->second->ToScore()) {
        stored->second = committed->second;
    }
}

void GlobalResultSave::PushPerformance(std::string_view id, Data::LevelHarder harder) {
    PushPerformance(ResultKey(id, harder));
}

void GlobalResultSave::PushAllPerformances() {
    EnsureRefreshed();
    // PushPerformance inserts into the best map only, which keeps this iteration valid; growing
    // `last` here could move its elements.
    for (const auto& entry : Live().last) PushPerformance(entry.first);
}

void GlobalResultSave::SavePerformances() {
    EnsureRefreshed();
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, record] : Live().best) json[key] = record->ToJson();
    // Invalid UTF-8 in a key or text is written as the replacement character; the default handler
    // would throw and nothing would be saved.
    const std::string text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    TovPrefs::SetString(SaveKey(), StringEncryptor::Encrypt(text));
}

GlobalResultSave::RecordPtr GlobalResultSave::FindPerformance(std::string_view key) {
    EnsureRefreshed();
    const auto& best = Live().best;
    // Never null on either path: loading creates each record and CommitPerformance refuses null,
    // so callers dereference the result unchecked.
    if (const auto found = best.find(std::string(key)); found != best.end()) return found->second;
    return std::make_shared<ScoreRecord>(1);
}

GlobalResultSave::RecordPtr GlobalResultSave::FindPerformance(std::string_view id, Data::LevelHarder harder) {
    return FindPerformance(ResultKey(id, harder));
}

float GlobalResultSave::GetMirrorRank() {
    EnsureRefreshed();
    const auto& best = Live().best;
    // One slot per best entry in both lists; slot i belongs to the i-th entry of the map.
    std::vector<float> paramsA(best.size(), 0.0f);
    std::vector<float> paramsB(best.size(), 0.0f);
    const GameManager* manager = GameManager::Instance();
    std::size_t i = 0;
    for (const auto& [key, record] : best) {
        // An entry that cannot be rated counts 0 and never stops the others.
        try {
            if (const auto rating = RatingOf(key, manager)) {
                paramsA[i] = record->ToRankingsParamA(*rating);
                paramsB[i] = record->ToRankingsParamB(*rating);
            }
        } catch (const std::exception&) {
            // The first parameter may already be filled when the second one throws, so both are
            // cleared together.
            paramsA[i] = paramsB[i] = 0;
        }
        // Advances for unrated entries too, leaving their slots at 0 and the later ones aligned.
        ++i;
    }
    return ScoreRecord::CalculateMirrorRank(paramsA, paramsB);
}

std::pair<int, int> GlobalResultSave::GetChapterComboStateCount(std::string_view chapterId,
                                                                Data::LevelHarder levelHarder,
                                                                ScoreRecord::ComboState comboState) {
    const auto asset = Data::ChapterDataObject::Load(chapterId);
    if (!asset) throw std::runtime_error("No chapter data asset for \"" + std::string(chapterId) + "\"");
    // Copied into a local before the release below, so the loop does not read from the released
    // asset.
    const Data::ChapterData chapter = asset->CurrentData();
    Engine::Resources::Release(Data::ChapterDataObject::PathOf(chapterId));
    int reached = 0;
    int total = 0;
    for (const auto& level : chapter.levelData) {
        if (!Data::HasAll(level->levelHarder, levelHarder)) continue;
        ++total;
        const RecordPtr record = FindPerformance(level->identifier, levelHarder);
        // Compares enumerator numbers, which relies on ComboState being declared from worst to
        // best. An unplayed level still counts in the total: three levels on offer with one played
        // well enough give {1, 3}.
        if (record->IsPlayed && static_cast<int>(record->ToComboState()) >= static_cast<int>(comboState))
            ++reached;
    }
    return {reached, total};
}

// Also clears the loaded flag, so the next access reads the profile again and results not saved
// are lost.
void GlobalResultSave::Reset() { Live() = State(); }

}  // namespace TOVAMI::Global
