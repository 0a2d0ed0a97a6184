/*
 * Keeps the avatar catalogue and the unlocked ids in one function-local state and answers lock and
 * name queries from it. Init fills both halves, the catalogue from a text resource and the ids
 * from an encrypted profile entry; until the catalogue is filled, no id counts as unlocked.
 * Unlocking changes the list in memory and writes it back whole. The id in use is not held in
 * memory: it is read from the profile and checked again on each request.
 */
#include "common/UserAvatarManager.h"

#include <algorithm>
#include <exception>

#include "chart/StringEncryptor.h"
#include "common/Utf8.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "localisation/LanguageManager.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::GameUI::Global::Managers {

using Engine::Log;
using Engine::Resources;
using Engine::TextAsset;
using Engine::Texture;
using Utils::Tools::StringEncryptor;
using Prefs = ::TOVAMI::Global::TovPrefs;

namespace {

struct AvatarState {
    UserAvatarManager::Catalogue avatarDict;
    std::vector<std::string> unlockedKeys;
};

AvatarState& State() {
    static AvatarState state;
    return state;
}


bool IsBlank(std::string_view text) { return Utils::TrimWhiteSpace(text).empty(); }

void StoreUnlocked() {
    // The whole list is written as one array, for example ["G001","G002"], so each save replaces
    // the earlier one.
    const nlohmann::json list = State().unlockedKeys;
    Prefs::SetString(UserAvatarManager::UnlockedPrefsKey(), StringEncryptor::Encrypt(list.dump()));
}

std::vector<std::string> ReadStoredUnlocked() {
    const std::string stored = Prefs::GetString(UserAvatarManager::UnlockedPrefsKey());
    if (IsBlank(stored)) return {};
    std::string json;
    if (!StringEncryptor::TryDecrypt(stored, json)) {
        Log::Warning("The unlocked avatar list cannot be decrypted; no gift avatars are unlocked");
        return {};
    }
    if (IsBlank(json)) return {};
    try {
        // get throws when the JSON is not an array or holds a non-string element, so one bad
        // element drops the whole list.
        return nlohmann::json::parse(json).get<std::vector<std::string>>();
    } catch (const std::exception& e) {
        Log::Warning(std::string("The unlocked avatar list is not a list of ids: ") + e.what());
        return {};
    }
}

}  // namespace

void UserAvatarManager::ParseCatalogue(std::string_view text, Catalogue& catalogue) {
    std::size_t start = 0;
    while (start <= text.size()) {
        // On the last line find_first_of gives npos, which min turns into the text size; start
        // then becomes size + 1 and ends the loop. A "\r\n" pair yields one extra empty line,
        // which is skipped below.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = Utils::TrimWhiteSpace(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        // Only the first space splits the line: "N001 my name" gives id "N001" and name "my name".
        const std::size_t space = line.find(' ');
        const bool named = space != std::string_view::npos;
        const std::string_view id = Utils::TrimWhiteSpace(named ? line.substr(0, space) : line);
        const std::string_view name = named ? Utils::TrimWhiteSpace(line.substr(space + 1)) : std::string_view();
        if (id.empty() || name.empty()) {
            Log::Error("Avatar list line without an id and a name key: " + std::string(line));
            continue;
        }
        if (!catalogue.emplace(std::string(id), std::string(name)).second) {
            Log::Warning("Avatar list names " + std::string(id) + " twice; the first entry is kept");
        }
    }
}

void UserAvatarManager::Init() {
    AvatarState& state = State();
    state.avatarDict.clear();
    state.unlockedKeys.clear();
    try {
        if (const auto list = Resources::Load<TextAsset>(ListResource)) {
            ParseCatalogue(list->Text(), state.avatarDict);
            // ParseCatalogue copied the ids and names into strings of their own, so the asset can
            // go.
            Resources::Release(ListResource);
        } else {
            Log::Error("The avatar list " + std::string(ListResource) + " is missing");
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("The avatar list cannot be read: ") + e.what());
    }
    state.unlockedKeys = ReadStoredUnlocked();
}

const UserAvatarManager::Catalogue& UserAvatarManager::AvatarDict() { return State().avatarDict; }
const std::vector<std::string>& UserAvatarManager::UnlockedKeys() { return State().unlockedKeys; }

const std::string& UserAvatarManager::AvatarPrefsKey() {
    // Encrypted once per run and then reused. A saved entry is found again only while Encrypt
    // gives the same text for the same input, so changing the cipher or this literal loses the
    // player's choice.
    static const std::string key = StringEncryptor::Encrypt("User_Avatar_Key");
    return key;
}

const std::string& UserAvatarManager::UnlockedPrefsKey() {
    static const std::string key = StringEncryptor::Encrypt("User_Avatar_Unlocked");
    return key;
}

bool UserAvatarManager::IsFreeKey(std::string_view key) {
    return key.size() == 4 && key[0] == 'N' &&
           std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool UserAvatarManager::IsAvatarUnlocked(std::string_view key) {
    const AvatarState& state = State();
    // Comes first so that an id dropped from the catalogue counts as locked even when it is free
    // or still in the stored list.
    if (state.avatarDict.find(std::string(key)) == state.avatarDict.end()) return false;
    if (IsFreeKey(key)) return true;
    return std::find(state.unlockedKeys.begin(), state.unlockedKeys.end(), key) != state.unlockedKeys.end();
}

std::string UserAvatarManager::GetUsingKey() {
    std::string stored = Prefs::GetString(AvatarPrefsKey(), DefaultKey);
    // The fallback is not written back, so the stored id takes effect again once it passes the
    // check.
    return IsAvatarUnlocked(stored) ? stored : std::string(DefaultKey);
}

void UserAvatarManager::SetUsingAvatar(std::string_view key) {
    Prefs::SetString(AvatarPrefsKey(), IsAvatarUnlocked(key) ? key : DefaultKey);
}

void UserAvatarManager::SetAvatarUnlocked(std::string_view key) {
    AvatarState& state = State();
    if (state.avatarDict.find(std::string(key)) == state.avatarDict.end()) return;
    if (std::find(state.unlockedKeys.begin(), state.unlockedKeys.end(), key) == state.unlockedKeys.end()) {
        state.unlockedKeys.emplace_back(key);
    }
    // Runs even when the id was already in the list, so a repeated unlock rewrites the profile
    // entry.
    StoreUnlocked();
}

std::shared_ptr<Texture> UserAvatarManager::GetAvatar(std::string_view id) {
    if (auto image = Resources::Load<Texture>(std::string(ImageFolder) + std::string(id))) return image;
    return Resources::Load<Texture>(PlaceholderImage);
}

std::string UserAvatarManager::GetAvatarName(std::string_view key) {
    const Catalogue& catalogue = State().avatarDict;
    auto entry = catalogue.find(std::string(key));
    // Without an entry for "N001" either, the name key stays empty and only the bare prefix is
    // translated.
    if (entry == catalogue.end()) entry = catalogue.find(std::string(DefaultKey));
    const std::string nameKey = entry == catalogue.end() ? std::string() : entry->second;
    return Language::LanguageManager::Translate(std::string(NamePrefix) + nameKey);
}

void UserAvatarManager::Reset() {
    // The profile entries stay, so a later Init brings the unlocked list back.
    State().avatarDict.clear();
    State().unlockedKeys.clear();
}

}  // namespace TOVAMI::GameUI::Global::Managers
