/*
 * Holds the player's profile as one record in memory and stores it as a single encrypted text in
 * the engine's key-value store. Access goes through Live, which loads the record on first use;
 * each setter changes the record and then writes all of it back. InitPrefs settles what happens
 * when the stored text cannot be decoded, and the import functions replace the record with one
 * from a file. The typed getters also move values from old store entries into the record. The
 * state is shared by the whole process without a lock, so calls must not overlap between threads.
 */
#include "profile/TovPrefs.h"

#include "chart/StringEncryptor.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "common/ScoreRecord.h"
#include "profile/GameManager.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace TOVAMI::Global {

using Engine::KeyValueStore;
using Engine::KeyValueType;
using Engine::Log;
using Engine::PlayerPrefs;
using Utils::Tools::StringEncryptor;
namespace fs = std::filesystem;

namespace {

struct PrefsState {
    std::optional<TovPrefsData> current;  // engaged once InitPrefs ran
};

// A function-local static is built on the first call, so it is ready even for code that runs
// during static initialisation.
PrefsState& State() {
    static PrefsState state;
    return state;
}

// A value kept directly in the engine store by older versions. The record's own entries are not.
bool HasOldEntry(const KeyValueStore& store, std::string_view key) {
    // Without the two exclusions, GetString on the record's own key would take the encrypted
    // profile for an old value, copy it into the record and delete the stored original.
    return key != TovPrefs::PrefsKey && key != TovPrefs::KeyCheckKey && store.HasKey(key);
}

// If InitPrefs throws, nothing is engaged and the next access tries to load again. The reference
// points into the shared state and must not be used after Reset.
TovPrefsData& Live() {
    if (!State().current) TovPrefs::InitPrefs();
    return *State().current;
}

// The engine store, or ProfileUnavailable when its file cannot be read.
KeyValueStore& OpenStore() {
    try {
        return PlayerPrefs::Store();
    } catch (const Engine::StoreUnreadable& error) {
        throw ProfileUnavailable(std::string("the profile ") + error.what() +
                                 "; nothing was changed (is the file owned by another user?)");
    }
}

// Computed once, so the cipher key and IV must be settled before the first load failure or save
// asks for it.
const std::string& CurrentKeyCheck() {
    static const std::string check = TovPrefs::KeyCheck(StringEncryptor::Key(), StringEncryptor::Iv());
    return check;
}

// The string under `key` in `entries`; nothing when absent or of another type.
std::optional<std::string> StringEntry(const KeyValueStore::Entries& entries, std::string_view key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    const auto* text = std::get_if<std::string>(&it->second);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Keeps a record's text as "<folder>/xlrxjkiworzg.<what>-<UTC time>", owner-only. Empty path, and
// a log line, when it cannot be written.
fs::path KeepRecordText(const KeyValueStore& store, const std::string& text, std::string_view what) {
    const fs::path path = Engine::KeptCopyPath(store.RealPath().parent_path() / std::string(TovPrefs::PrefsKey), what);
    try {
        Engine::WritePrivateFile(path, text);
        return path;
    } catch (const std::exception& error) {
        Log::Error("Cannot keep a copy of the stored profile: " + std::string(error.what()));
        return {};
    }
}

std::string RestoreHint(const fs::path& kept) {
    if (kept.empty()) return "";
    return "; its text is kept as " + kept.string() + " (tovami --import-profile " + kept.string() +
           " brings it back)";
}

// Where a player whose profile cannot be used finds the ones kept before, if there are any.
std::string KeptCopiesHint(const KeyValueStore& store) {
    const fs::path folder = store.RealPath().parent_path();
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop. The player then
    // misses only this hint, and the message it belongs to still gets out.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(TovPrefs::PrefsKey) + ".corrupt-") ||
            name.starts_with(std::string(TovPrefs::PrefsKey) + ".replaced-"))
            return ". Profiles kept earlier (" + std::string(TovPrefs::PrefsKey) + ".corrupt-*, .replaced-* in " +
                   folder.string() + ") come back with tovami --import-profile FILE";
    }
    return "";
}

}  // namespace

// --- record -------------------------------------------------------------------------------------

void TovPrefs::InitPrefs() {
    // A missing or empty entry starts a new record without writing anything, and a readable one is
    // used as it is. For a text that fails to decode, a differing key check throws and leaves the
    // store alone. Anything else counts as damage and ends with the backup's record or a new one,
    // saved at once.
    KeyValueStore& store = OpenStore();
    const auto type = store.TypeOf(PrefsKey);
    if (!type) {
        State().current = TovPrefsData();
        return;
    }
    std::string text;
    std::string reason = "the entry is not a text";
    if (type == KeyValueType::String) {
        text = store.GetString(PrefsKey);
        if (text.empty()) {
            State().current = TovPrefsData();
            return;
        }
        try {
            State().current = DecodeRecord(text);
            return;
        } catch (const std::exception& error) {
            reason = error.what();
        }
        // A wrong cipher key and a damaged text both fail to decode; the check saved beside the
        // record tells them apart. Without a saved check the record is treated as damaged.
        const auto saved = store.TypeOf(KeyCheckKey) == KeyValueType::String
                               ? std::optional<std::string>(store.GetString(KeyCheckKey))
                               : std::nullopt;
        if (saved && *saved != CurrentKeyCheck())
            throw ProfileUnavailable(
                "the profile in " + store.RealPath().string() +
                " was saved by a build with another cipher key, which this build cannot read; it is left as it "
                "is. Start the build that saved it, or give this one that build's key and IV (config/tovami.json, "
                "or TOVAMI_CIPHER_KEY and TOVAMI_CIPHER_IV)" +
                KeptCopiesHint(store));
    }

    // Damaged. Read the backup before anything is written: an unreadable one stops here too.
    std::optional<KeyValueStore::Entries> backup;
    try {
        backup = store.BackupEntries();
    } catch (const Engine::StoreUnreadable& error) {
        throw ProfileUnavailable(std::string("the profile backup ") + error.what() + "; nothing was changed");
    }
    // The text is empty here when the entry had another type, and then there is nothing to keep.
    const fs::path kept = text.empty() ? fs::path() : KeepRecordText(store, text, "corrupt");
    std::string message = "The stored profile cannot be decoded (" + reason + ")" + RestoreHint(kept);

    std::optional<TovPrefsData> restored;
    const auto backupText = backup ? StringEntry(*backup, PrefsKey) : std::nullopt;
    // A backup identical to the main text would fail in the same way, so it is neither decoded nor
    // kept a second time.
    if (backupText && !backupText->empty() && *backupText != text) {
        try {
            restored = DecodeRecord(*backupText);
        } catch (const std::exception& error) {
            message += ". The backup's profile cannot be decoded either (" + std::string(error.what()) + ")" +
                       RestoreHint(KeepRecordText(store, *backupText, "corrupt"));
        }
    }
    if (restored) {
        // The backup's save time has to be read here, because SavePrefsLocal below overwrites it
        // with the current time.
        message += ". The backup's profile, saved " + StampText(restored->LastSaveTimestamp) + ", is used";
        State().current = std::move(*restored);
    } else {
        message += ". A new profile is used";
        State().current = TovPrefsData();
    }
    Log::Warning(message);
    // Stored at once, so the next start finds a good record rather than the damaged one again.
    SavePrefsLocal();
}

bool TovPrefs::IsInited() { return State().current.has_value(); }

TovPrefsData& TovPrefs::CurrentPrefs() { return Live(); }

// Drops only the copy in memory. The store keeps its record, and the next access loads it again.
void TovPrefs::Reset() { State().current.reset(); }

std::string TovPrefs::EncodeRecord(const TovPrefsData& data) { return StringEncryptor::Encrypt(data.ToJson()); }

// ReadProfileFile depends on the kind of exception that comes out of here: std::invalid_argument
// makes it try the file as raw bytes, any other one ends the attempt.
TovPrefsData TovPrefs::DecodeRecord(std::string_view storedText) {
    return TovPrefsData::FromJson(StringEncryptor::Decrypt(storedText));
}

// A fingerprint that lets InitPrefs compare cipher keys without the keys being stored: an
// HMAC-SHA-256 of a fixed text, with key and IV joined as the secret, cut to 8 bytes or 16 hex
// digits. Changing the text, the joining order or the length changes every check, and a damaged
// record saved earlier would then be reported as written with another key instead of being
// restored from the backup.
std::string TovPrefs::KeyCheck(std::string_view key, std::string_view iv) {
    static constexpr std::string_view Text = "TOVAMI profile cipher check";
    const std::string secret = std::string(key) + std::string(iv);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!::HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
                reinterpret_cast<const unsigned char*>(Text.data()), Text.size(), digest, &length))
        throw std::runtime_error("HMAC-SHA-256 failed");
    static constexpr char Hex[] = "0123456789abcdef";
    std::string check;
    for (unsigned int i = 0; i < 8 && i < length; ++i) {
        // The high four bits come first: byte 0xa7 adds "a", then "7".
        check += Hex[digest[i] >> 4];
        check += Hex[digest[i] & 15];
    }
    return check;
}

void TovPrefs::SavePrefsLocal() {
    // InitPrefs calls this function itself, so it must engage the record first; otherwise Live
    // would call InitPrefs again without end.
    TovPrefsData& data = Live();
    data.LastSaveTimestamp = TovPrefsData::CurrentTimestamp();
    const std::string encoded = EncodeRecord(data);
    // Record and key check go into one call, so that the check always describes the key of the
    // text beside it.
    OpenStore().SetStrings({{PrefsKey, encoded}, {KeyCheckKey, CurrentKeyCheck()}});
}

// Takes milliseconds. gmtime_r applies no time zone, so the UTC+8 label holds only for a stamp
// that already includes the eight hours. A stamp of 60000 prints as 1970-01-01 00:01. A time that
// cannot be converted is shown as the bare number.
std::string TovPrefs::StampText(std::int64_t stamp) {
    const std::time_t seconds = static_cast<std::time_t>(stamp / 1000);
    std::tm parts{};
    if (!::gmtime_r(&seconds, &parts)) return std::to_string(stamp);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M (UTC+8)", &parts);
    return buffer;
}

// Only reads and decodes; neither the current record nor the store changes, so a caller can look
// at a profile before importing it.
TovPrefsData TovPrefs::ReadProfileFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ProfileUnavailable("cannot read " + file.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw ProfileUnavailable("cannot read " + file.string());
    // A kept copy holds the stored text; a cloud-save file the bytes it encodes.
    std::optional<TovPrefsData> record;
    std::string reason;
    try {
        record = DecodeRecord(bytes);
    } catch (const std::invalid_argument& notText) {
        // Not Base64 text: the bytes themselves, then; their failure says more.
        reason = notText.what();
        try {
            // Encoding the raw bytes gives them the text form DecodeRecord expects, so both kinds
            // of file share one decoder. An empty file is not tried again and keeps the first
            // reason.
            if (!bytes.empty()) record = DecodeRecord(StringEncryptor::Base64Encode(bytes));
        } catch (const std::exception& error) {
            reason = error.what();
        }
    } catch (const std::exception& error) {
        reason = error.what();
    }
    if (!record)
        throw ProfileUnavailable(file.string() + " holds no profile this build can read (" + reason +
                                 "): it is damaged, or was saved by a build with another cipher key");
    // Returning *record alone would copy the whole profile, since it is not a plain local
    // variable.
    return std::move(*record);
}

// The file is decoded before the other overload runs, so an unreadable file throws while the
// present profile is still untouched.
fs::path TovPrefs::ImportProfile(const fs::path& file) { return ImportProfile(ReadProfileFile(file)); }

fs::path TovPrefs::ImportProfile(TovPrefsData record) {
    KeyValueStore& store = OpenStore();
    fs::path kept;
    // The old text is kept exactly as stored, without decoding, so even a profile this build
    // cannot read survives its replacement. If the copy fails, the import stops before anything is
    // replaced.
    if (store.TypeOf(PrefsKey) == KeyValueType::String && !store.GetString(PrefsKey).empty()) {
        kept = KeepRecordText(store, store.GetString(PrefsKey), "replaced");
        if (kept.empty()) throw ProfileUnavailable("the profile it would replace cannot be kept; nothing was changed");
    }
    ReplacePrefsLocal(std::move(record));
    // By now the imported record is already the current one in memory; this exception reports only
    // that it did not reach the disk.
    if (!store.IsWritten())
        throw ProfileUnavailable("the imported profile cannot be written to " + store.RealPath().string());
    return kept;
}

// The record is put in place before saving, so Live finds it and does not call InitPrefs. That
// allows an import over a stored profile whose loading would throw. The flush comes before
// ImportProfile asks whether the store is written.
void TovPrefs::ReplacePrefsLocal(TovPrefsData prefs) {
    prefs.LastSaveTimestamp = TovPrefsData::CurrentTimestamp();
    State().current = std::move(prefs);
    SavePrefsLocal();
    OpenStore().Flush();
}

// --- typed values ---------------------------------------------------------------------------------

std::int32_t TovPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    // The record wins over an old store entry. When neither exists the default is returned but not
    // stored, so a later call may pass another default.
    if (const auto* value = Live().IntDict.Find(key)) return *value;
    KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key)) return defaultValue;
    const std::int32_t value = store.GetInt(key, defaultValue);
    // SetInt also saves the record, and only then is the old entry deleted. In the reverse order a
    // failed save would lose the value. The other typed getters keep the same order.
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
    // An old entry of 2 is therefore recorded as false for good, since the integer is deleted
    // next.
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

// Returns a copy, so the caller's text does not depend on later changes to the dictionary.
std::string TovPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    if (const auto* value = Live().StringDict.Find(key)) return *value;
    KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key)) return std::string(defaultValue);
    const std::string value = store.GetString(key, defaultValue);
    SetString(key, value);
    store.DeleteKey(key);
    return value;
}

// Each type has its own dictionary, so setting an integer leaves a flag or text under the same key
// in place. Every setter encrypts and stores the whole record, which makes long runs of single
// sets costly.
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

// True does not say which type is held: for a key kept only as a text, GetInt still returns its
// default. An old store entry counts as well, but is not moved into the record here.
bool TovPrefs::HasKey(std::string_view key) {
    const TovPrefsData& data = Live();
    if (data.IntDict.Contains(key) || data.BoolDict.Contains(key) || data.FloatDict.Contains(key) ||
        data.StringDict.Contains(key) || data.JsonDict.Contains(key))
        return true;
    return HasOldEntry(PlayerPrefs::Store(), key);
}

// --- objects -------------------------------------------------------------------------------------

std::optional<std::string> TovPrefs::RecordClassJson(std::string_view key) {
    if (const auto* json = Live().JsonDict.Find(key)) return *json;
    return std::nullopt;
}

// Unlike the typed getters this leaves the old entry where it is. To move it, call SetClassJson
// first and DeleteOldStoreEntry after, so that the value exists in at least one place throughout.
std::optional<std::string> TovPrefs::OldStoreString(std::string_view key) {
    const KeyValueStore& store = PlayerPrefs::Store();
    if (!HasOldEntry(store, key) || store.TypeOf(key) != KeyValueType::String) return std::nullopt;
    return store.GetString(key);
}

// Does not apply the exclusions of HasOldEntry, so the caller must not pass PrefsKey or
// KeyCheckKey; that would delete the profile's own entries.
void TovPrefs::DeleteOldStoreEntry(std::string_view key) { PlayerPrefs::Store().DeleteKey(key); }

void TovPrefs::SetClassJson(std::string_view key, std::string json) {
    Live().JsonDict.Set(key, std::move(json));
    SavePrefsLocal();
}

// The dictionary key is itself an encrypted text. Finding the entry relies on Encrypt giving the
// same result for the same input, and under another cipher key the name differs too.
const std::string& TovPrefs::BestPerformancesKey() {
    static const std::string key = StringEncryptor::Encrypt("Best_Performances");
    return key;
}

namespace {

// An empty text counts as blank. The unsigned char parameter matters, as isspace is undefined for
// negative values, which bytes of non-ASCII text can be.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Easy, Parallel, Rhythm and Havoc; Error and Test results do not count.
bool EndsWithCountedDifficulty(std::string_view key) {
    // The underscore belongs to the suffix, so a key ending in "_12" does not pass as "_2".
    for (const std::string_view suffix : {"_1", "_2", "_4", "_8"})
        if (key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix) return true;
    return false;
}

bool IsCatalogueLevelKey(std::string_view key, const GameManager::CatalogueIndex& levels) {
    for (const auto& entry : levels) {
        const std::string& id = entry.first;
        // The underscore must follow the id directly: id "abc" accepts "abc_4" but not "abcd_4".
        // The length test comes first and keeps the index inside the key.
        if (key.size() > id.size() && key.substr(0, id.size()) == id && key[id.size()] == '_') return true;
    }
    return false;
}

}  // namespace

// The counts are in the order AllPrecise, FullCombo, AllClear. A result adds to one of them at
// most, so one AllPrecise result gives 1, 0, 0 and is not counted again as a full combo.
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
        // Tested only after parsing, so unreadable results are logged even when there is no game
        // manager to supply the catalogue.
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
        // One unreadable result discards the whole count: zeros are returned, not the part counted
        // so far.
        Log::Warning(std::string("Combo states of the best results unreadable: ") + e.what());
        return {};
    }
    return counts;
}

}  // namespace TOVAMI::Global
