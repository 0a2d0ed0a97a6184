#pragma once
// The player's profile: one TovPrefsData record kept in memory and stored, serialised and
// encrypted, as one entry of the engine's key-value store. Every setter writes the whole record
// at once. Values kept directly in the engine store by older versions move into the record on
// first read. Main thread only.
//
// The profile is never lost to a damaged record: the text of a record that cannot be decoded is
// kept beside the store ("xlrxjkiworzg.corrupt-<UTC time>") for `tovami --import-profile`, and
// the record of the store's backup is tried before a new profile is started. Beside the record
// the store keeps a short digest keyed with the cipher key and IV ("xlrxjkiworzg.check"), which
// tells a record of another build's key (the profile is left alone and the program stops) from a
// damaged one without keeping the key itself.

#include "profile/TovPrefsData.h"

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TOVAMI::Global {

// The stored profile cannot be used, and starting a new one would hide it: it was saved with
// another cipher key, or its file cannot be read (permission, I/O error). The message says what
// and which file; nothing was changed.
class ProfileUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TovPrefs {
public:
    // The engine store entry that holds the encrypted record.
    static constexpr std::string_view PrefsKey = "xlrxjkiworzg";
    // The engine store entry beside it that holds KeyCheck of the key and IV the record was
    // saved with.
    static constexpr std::string_view KeyCheckKey = "xlrxjkiworzg.check";

    // Loads the record from the engine store. A missing entry gives a new record and writes
    // nothing. An entry that cannot be decoded is kept as a file beside the store (see above);
    // then the backup's record, or else a new one, becomes the profile and is stored at once, and
    // a warning says what happened and how to restore the kept text. Throws ProfileUnavailable
    // (the profile stays as it is, and a later call tries again) when the record was saved with
    // another key or the store cannot be read.
    static void InitPrefs();
    static bool IsInited();
    // The live record (loaded on first use).
    static TovPrefsData& CurrentPrefs();

    // Stamps and stores the live record (without forcing it to disk).
    static void SavePrefsLocal();
    // Adopts `prefs` (a cloud save) as the live record, stamped now, stores it and forces the
    // engine store to disk. The caller restarts the game: other caches are not reloaded.
    static void ReplacePrefsLocal(TovPrefsData prefs);

    // The record's value, else a value migrated from an old engine-store entry of that name,
    // else `defaultValue` (never stored).
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static bool GetBool(std::string_view key, bool defaultValue = false);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    // Adds or overwrites the value and stores the whole record.
    static void SetInt(std::string_view key, std::int32_t value);
    static void SetBool(std::string_view key, bool value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    // An object stored as indented JSON in JsonDict. T either has `std::string ToJson() const`
    // and `static T FromJson(const std::string&)`, or converts with nlohmann::json (lists of
    // strings). Throws when the stored JSON does not fit T.
    template <class T>
    static T GetClass(std::string_view key, T defaultValue);
    template <class T>
    static void SetClass(std::string_view key, const T& value);

    // True when any map of the record, or else the engine store, has `key`.
    static bool HasKey(std::string_view key);

    // The stored text of a record (JSON, encrypted, Base64) and back; Decode throws when the
    // text is not a record. Also the cloud-save form.
    static std::string EncodeRecord(const TovPrefsData& data);
    static TovPrefsData DecodeRecord(std::string_view storedText);

    // 16 hexadecimal digits of HMAC-SHA-256 keyed with `key` + `iv` over a fixed text: the same
    // for the same key and IV, and telling nothing about them.
    static std::string KeyCheck(std::string_view key, std::string_view iv);

    // The record in `file`: a record's stored text (a kept copy) or the bytes that text encodes
    // (a cloud-save file). Throws ProfileUnavailable saying why when the file cannot be read or
    // holds no record this build can decode.
    static TovPrefsData ReadProfileFile(const std::filesystem::path& file);
    // Makes `record` the profile, as a cloud save is adopted (ReplacePrefsLocal), after keeping
    // the record it replaces, if any, as "xlrxjkiworzg.replaced-<UTC time>" beside the store;
    // returns that path (empty when there was none). Throws ProfileUnavailable, changing
    // nothing, when the store cannot be read or the old record cannot be kept.
    static std::filesystem::path ImportProfile(TovPrefsData record);
    // ImportProfile of ReadProfileFile(file).
    static std::filesystem::path ImportProfile(const std::filesystem::path& file);

    // "2025-01-31 20:00 (UTC+8)": a record's stamp as its wall clock reads.
    static std::string StampText(std::int64_t lastSaveTimestamp);

    // Forgets the live record: the next access loads it again (tests, or after the engine store
    // was reopened on another folder).
    static void Reset();

    // The profile key of the best results: the cipher text of "Best_Performances".
    static const std::string& BestPerformancesKey();
    // How many best results in `data` (the live record or a cloud one) are all precise, full combo
    // and all clear, in that order: played results of catalogue levels on Easy, Parallel, Rhythm
    // and Havoc, each counted under its exact state. Zeros (and a warning) when the results
    // cannot be read; zeros without a game manager (no catalogue).
    static std::array<int, 3> GetComboStatesCount(const TovPrefsData& data);

private:
    static std::optional<std::string> RecordClassJson(std::string_view key);
    static std::optional<std::string> OldStoreString(std::string_view key);
    static void DeleteOldStoreEntry(std::string_view key);
    static void SetClassJson(std::string_view key, std::string json);

    template <class T>
    static std::string WriteClass(const T& value) {
        if constexpr (requires { { value.ToJson() } -> std::convertible_to<std::string>; }) {
            return value.ToJson();
        } else {
            return nlohmann::ordered_json(value).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
    }
    template <class T>
    static T ReadClass(const std::string& json) {
        if constexpr (requires { { T::FromJson(json) } -> std::convertible_to<T>; }) {
            return T::FromJson(json);
        } else {
            return nlohmann::ordered_json::parse(json).template get<T>();
        }
    }
};

template <class T>
T TovPrefs::GetClass(std::string_view key, T defaultValue) {
    if (const auto json = RecordClassJson(key)) return ReadClass<T>(*json);
    if (const auto old = OldStoreString(key)) {
        // Parsed before anything moves: a value that does not fit T stays where it was.
        T value = ReadClass<T>(*old);
        SetClass(key, value);
        DeleteOldStoreEntry(key);
        return value;
    }
    return defaultValue;
}

template <class T>
void TovPrefs::SetClass(std::string_view key, const T& value) {
    SetClassJson(key, WriteClass(value));
}

}  // namespace TOVAMI::Global
