#include "profile/TovPrefs.h"

#include "chart/StringEncryptor.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "common/ScoreRecord.h"
#include "profile/GameManager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace TOVAMI::Global {

using Engine::KeyValueStore;
using Engine::KeyValueType;
using Engine::Log;
using Engine::PlayerPrefs;
using Utils::Tools::StringEncryptor;

namespace {

struct PrefsState {
    std::optional<TovPrefsData> current;  // engaged once InitPrefs ran
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

// A value kept directly in the engine store by older versions. The record's own entry is not one.
bool HasOldEntry(const KeyValueStore& store, std::string_view key) {
    return key != TovPrefs::PrefsKey && store.HasKey(key);
}

TovPrefsData& Live() {
    if (!State().current) TovPrefs::InitPrefs();
    return *State().current;
}

// Keeps the text of a record that could not be decoded next to the store file, so a fresh
// record overwriting the entry does not lose the player's data for good.
void SaveUndecodable(const KeyValueStore& store, const std::string& text, const std::string& reason) {
    const auto folder = store.FilePath().parent_path();
    const auto path = Engine::CorruptCopyPath(folder / std::string(TovPrefs::PrefsKey));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) {
        Log::Warning("The stored profile cannot be decoded (" + reason + "); its text is kept as " + path.string() +
                     " and a new profile is used");
    } else {
        Log::Warning("The stored profile cannot be decoded (" + reason + ") and its text could not be kept as " +
                     path.string() + "; a new profile is used");
    }
}

}  // namespace

// --- record -------------------------------------------------------------------------------------

void TovPrefs::InitPrefs() {
    KeyValueStore& store = PlayerPrefs::Store();
    const auto type = store.TypeOf(PrefsKey);
    std::optional<TovPrefsData> loaded;
    if (type == KeyValueType::String) {
        const std::string text = store.GetString(PrefsKey);
        if (!text.empty()) {
            try {
                loaded = DecodeRecord(text);
            } catch (const std::exception& error) {
                SaveUndecodable(store, text, error.what());
            }
        }
    } else if (type) {
        // Not ours to read; the next save replaces it, the store's backup keeps the old file.
        Log::Warning("The stored profile entry is not a text; a new profile is used");
    }
    State().current = loaded ? std::move(*loaded) : TovPrefsData();
}

bool TovPrefs::IsInited() { return State().current.has_value(); }

TovPrefsData& TovPrefs::CurrentPrefs() { return Live(); }

void TovPrefs::Reset() { State().current.reset(); }

std::string TovPrefs::EncodeRecord(const TovPrefsData& data) { return StringEncryptor::Encrypt(data.ToJson()); }

TovPrefsData TovPrefs::DecodeRecord(std::string_view storedText) {
    return TovPrefsData::FromJson(StringEncryptor::Decrypt(storedText));
}

void TovPrefs::SavePrefsLocal() {
    TovPrefsData& data = Live();
    data.LastSaveTimestamp = TovPrefsData::CurrentTimestamp();
    PlayerPrefs::Store().SetString(PrefsKey, EncodeRecord(data));
}

void TovPrefs::ReplacePrefsLocal(TovPrefsData prefs) {
    prefs.LastSaveTimestamp = TovPrefsData::CurrentTimestamp();
    State().current = std::move(prefs);
    SavePrefsLocal();
    PlayerPrefs::Store().Flush();
}

// --- typed values ---------------------------------------------------------------------------------

std::int32_t TovPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    if (const auto* value = Live().IntDict.Find(key)) return *value;
    KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key)) return defaultValue;
    const std::int32_t value = store.GetInt(key, defaultValue);
    SetInt(key, value);
    store.DeleteKey(key);
    return value;
}

bool TovPrefs::GetBool(std::string_view key, bool defaultValue) {
    if (const auto* value = Live().BoolDict.Find(key)) return *value;
    KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key)) return defaultValue;
    // Older versions kept flags as integers: exactly 1 is true.
    const bool value = store.GetInt(key, defaultValue ? 1 : 0) == 1;
    SetBool(key, value);
    store.DeleteKey(key);
    return value;
}

float TovPrefs::GetFloat(std::string_view key, float defaultValue) {
    if (const auto* value = Live().FloatDict.Find(key)) return *value;
    KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key)) return defaultValue;
    const float value = store.GetFloat(key, defaultValue);
    SetFloat(key, value);
    store.DeleteKey(key);
    return value;
}

std::string TovPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    if (const auto* value = Live().StringDict.Find(key)) return *value;
    KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key)) return std::string(defaultValue);
    const std::string value = store.GetString(key, defaultValue);
    SetString(key, value);
    store.DeleteKey(key);
    return value;
}

void TovPrefs::SetInt(std::string_view key, std::int32_t value) {
    Live().IntDict.Set(key, value);
    SavePrefsLocal();
}

void TovPrefs::SetBool(std::string_view key, bool value) {
    Live().BoolDict.Set(key, value);
    SavePrefsLocal();
}

void TovPrefs::SetFloat(std::string_view key, float value) {
    Live().FloatDict.Set(key, value);
    SavePrefsLocal();
}

void TovPrefs::SetString(std::string_view key, std::string_view value) {
    Live().StringDict.Set(key, std::string(value));
    SavePrefsLocal();
}

bool TovPrefs::HasKey(std::string_view key) {
    const TovPrefsData& data = Live();
    if (data.IntDict.Contains(key) || data.BoolDict.Contains(key) || data.FloatDict.Contains(key) ||
        data.StringDict.Contains(key) || data.JsonDict.Contains(key))
        return true;
    return PlayerPrefs::Store().HasKey(key);
}

// --- objects -------------------------------------------------------------------------------------

std::optional<std::string> TovPrefs::RecordClassJson(std::string_view key) {
    if (const auto* json = Live().JsonDict.Find(key)) return *json;
    return std::nullopt;
}

std::optional<std::string> TovPrefs::OldStoreString(std::string_view key) {
    const KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key) || store.TypeOf(key) != KeyValueType::String) return std::nullopt;
    return store.GetString(key);
}

void TovPrefs::DeleteOldStoreEntry(std::string_view key) { PlayerPrefs::Store().DeleteKey(key); }

void TovPrefs::SetClassJson(std::string_view key, std::string json) {
    Live().JsonDict.Set(key, std::move(json));
    SavePrefsLocal();
}

const std::string& TovPrefs::BestPerformancesKey() {
    static const std::string key = StringEncryptor::Encrypt("Best_Performances");
    return key;
}

namespace {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Easy, Parallel, Rhythm and Havoc; Error and Test results do not count.
bool EndsWithCountedDifficulty(std::string_view key) {
    for (const std::string_view suffix : {"_1", "_2", "_4", "_8"})
        if (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix) return true;
    return false;
}

bool IsCatalogueLevelKey(std::string_view key, const GameManager::CatalogueIndex& levels) {
    for (const auto& entry : levels) {
        const std::string& id = entry.first;
        if (key.size() > id.size() && key.substr(0, id.size()) == id && key[id.size()] == '_') return true;
    }
    return false;
}

}  // namespace

std::array<int, 3> TovPrefs::GetComboStatesCount(const TovPrefsData& data) {
    using ComboState = Gameplay::ScoreRecord::ComboState;
    std::array<int, 3> counts{};
    const std::string* stored = data.StringDict.Find(BestPerformancesKey());
    if (!stored || IsBlank(*stored)) return counts;
    const GameManager* manager = GameManager::Instance();
    try {
        const std::string plain = StringEncryptor::Decrypt(*stored);
        if (IsBlank(plain)) return counts;
        const auto json = nlohmann::ordered_json::parse(plain);
        if (!json.is_object()) throw std::runtime_error("the best results are not a JSON object");
        if (!manager) return counts;
        constexpr std::array<ComboState, 3> states = {ComboState::AllPrecise, ComboState::FullCombo,
                                                      ComboState::AllClear};
        for (const auto& [key, value] : json.items()) {
            const Gameplay::ScoreRecord record = Gameplay::ScoreRecord::FromJson(value);
            if (!record.IsPlayed || !EndsWithCountedDifficulty(key) || !IsCatalogueLevelKey(key, manager->AllLevelsDiff))
                continue;
            const ComboState state = record.ToComboState();
            for (std::size_t i = 0; i < states.size(); ++i)
                if (state == states[i]) ++counts[i];
        }
    } catch (const std::exception& e) {
        Log::Warning(std::string("Combo states of the best results unreadable: ") + e.what());
        return {};
    }
    return counts;
}

}  // namespace TOVAMI::Global
