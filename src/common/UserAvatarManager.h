#pragma once
// The player avatars: the catalogue (resource "User/Avatars/list", one "id nameKey" per line),
// which avatars gifts have unlocked, and which one the player uses; the latter two are kept in
// the profile. Ids of "N" and three digits are free and unlocked from the start; "N001" is the
// default. Call Init once at start-up, after the profile and the keyword tables. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Render.h"

namespace TOVAMI::GameUI::Global::Managers {

class UserAvatarManager {
public:
    static constexpr std::string_view ListResource = "User/Avatars/list";
    static constexpr std::string_view ImageFolder = "User/Avatars/";
    static constexpr std::string_view PlaceholderImage = "监修中";
    static constexpr std::string_view DefaultKey = "N001";
    static constexpr std::string_view NamePrefix = "avatar.name.";

    using Catalogue = nlohmann::ordered_map<std::string, std::string>;

    // Reads the catalogue and the stored unlocked list (an undecodable list is left empty).
    static void Init();
    // Adds the entries of a catalogue text to `catalogue` (blank lines skipped, a line without
    // both parts logged and skipped, the first entry of an id kept).
    static void ParseCatalogue(std::string_view text, Catalogue& catalogue);

    // Avatar id → name key, in catalogue order.
    static const Catalogue& AvatarDict();
    // Ids unlocked by gifts.
    static const std::vector<std::string>& UnlockedKeys();

    // Profile keys: the cipher of "User_Avatar_Key" (id in use, plain text) and of
    // "User_Avatar_Unlocked" (encrypted JSON array of unlocked ids).
    static const std::string& AvatarPrefsKey();
    static const std::string& UnlockedPrefsKey();

    // "N" followed by three ASCII digits.
    static bool IsFreeKey(std::string_view key);
    // False for an id not in the catalogue; true for a free id; else whether a gift unlocked it.
    static bool IsAvatarUnlocked(std::string_view key);

    // The stored id when it is in the catalogue and unlocked, else "N001".
    static std::string GetUsingKey();
    // Stores `key`, or "N001" when it is not in the catalogue or not unlocked.
    static void SetUsingAvatar(std::string_view key);
    // Unlocks a catalogue id and stores the list; unknown ids are ignored.
    static void SetAvatarUnlocked(std::string_view key);

    // The image "User/Avatars/<id>", or the placeholder image when there is none (null when the
    // placeholder is missing too).
    static std::shared_ptr<Engine::Texture> GetAvatar(std::string_view id);
    static std::shared_ptr<Engine::Texture> GetUsingAvatar() { return GetAvatar(GetUsingKey()); }

    // The translated name of `key`, or of "N001" for an id not in the catalogue.
    static std::string GetAvatarName(std::string_view key);

    // Forgets the catalogue and the unlocked list (tests).
    static void Reset();
};

}  // namespace TOVAMI::GameUI::Global::Managers
