/*
 * Turns level data assets into LevelData objects and back, and keeps the player's unlocked
 * difficulties in the encrypted preference store. Load parses an asset into a LevelDataObject;
 * CurrentData then passes the folder on to the level, which PathBase needs to build resource
 * paths. The unlock state lives in one process-wide map, read from TovPrefs at the first query.
 * Queries go through EnsureEntry and change at most that map, while SetUnlockedHarder also writes
 * it back.
 */
#include "profile/LevelData.h"

#include <fstream>
#include <stdexcept>

#include "chart/StringEncryptor.h"
#include "engine/Resources.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Data {

using Global::TovPrefs;
using Utils::Tools::StringEncryptor;

namespace {

// An empty optional means the store has not been read yet, which differs from a map that was read
// and has no entries.
std::optional<LevelData::UnlockMap>& UnlockMapSlot() {
    static std::optional<LevelData::UnlockMap> map;
    return map;
}

void SaveUnlockMap(const LevelData::UnlockMap& map) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : map) json[key] = value;
    TovPrefs::SetString(LevelData::UnlockedHarderDictKey(), StringEncryptor::Encrypt(json.dump()));
}

// An absent member leaves `field` alone. One that is present with the wrong type makes get throw,
// so a JSON null does not count as absent.
template <class T>
void ReadIfPresent(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (const auto it = json.find(name); it != json.end()) field = it->get<T>();
}

}  // namespace

std::string LevelData::PathBase() const { return "Levels/" + PathFather + "/" + identifier; }

// Stored entries are found again only while Encrypt gives the same text for the same input, here
// and in GetUnlockedHarderKey.
std::string LevelData::UnlockedHarderDictKey() {
    static const std::string key = StringEncryptor::Encrypt("UnlockedHarder");
    return key;
}

std::string LevelData::GetUnlockedHarderKey(std::string_view id) { return StringEncryptor::Encrypt(id); }

LevelData::UnlockMap& LevelData::UnlockedHarderDict() {
    auto& slot = UnlockMapSlot();
    if (!slot) {
        UnlockMap map;
        if (TovPrefs::HasKey(UnlockedHarderDictKey())) {
            const auto json = nlohmann::ordered_json::parse(StringEncryptor::Decrypt(TovPrefs::GetString(UnlockedHarderDictKey())));
            if (!json.is_object()) throw std::runtime_error("The stored unlock map is not a JSON object");
            for (const auto& [key, value] : json.items()) map[key] = value.get<std::int32_t>();
        }
        // Filled only after decrypting, parsing and converting have succeeded, so a throw leaves
        // the slot empty and the next call reads the store again.
        slot = std::move(map);
    }
    return *slot;
}

void LevelData::ResetUnlockedHarderDict() { UnlockMapSlot().reset(); }

// The reference points into an ordered_map, which keeps its entries in a vector: adding another
// level's entry can move them, so use it at once and do not hold it.
std::int32_t& LevelData::EnsureEntry() const {
    auto& map = UnlockedHarderDict();
    const std::string key = UnlockedHarderKey();
    if (const auto it = map.find(key); it != map.end()) return it->second;
    return map[key] = ToInt(levelHarderDefault);
}

LevelHarder LevelData::UnlockedHarder() const {
    if (isDebug) return levelHarder;
    return static_cast<LevelHarder>(EnsureEntry());
}

// The new value is not merged with the old set: with Easy and Parallel unlocked (3), passing
// Rhythm alone stores 4, while passing 7 keeps all three.
void LevelData::SetUnlockedHarder(LevelHarder value) const {
    if (isDebug) return;
    EnsureEntry() = ToInt(value);
    SaveUnlockMap(UnlockedHarderDict());
}

// With levelHarder 15 and an unlocked set of 1, Parallel (2) gives true and Error (16) gives false
// because it is not offered. None gives false, as an empty set counts as contained.
bool LevelData::HasAndLocked(LevelHarder harder) const {
    return HasAll(levelHarder, harder) && !HasAll(UnlockedHarder(), harder);
}

LevelData LevelData::FromJson(const nlohmann::ordered_json& json) {
    LevelData data;
    ReadIfPresent(json, "identifier", data.identifier);
    ReadIfPresent(json, "musicName", data.musicName);
    ReadIfPresent(json, "composerName", data.composerName);
    ReadIfPresent(json, "illustratorName", data.illustratorName);
    ReadIfPresent(json, "previewTime", data.previewTime);
    ReadIfPresent(json, "previewBpm", data.previewBpm);
    if (const auto it = json.find("backGroundType"); it != json.end())
        data.backGroundType = static_cast<LevelBackGroundType>(it->get<std::int32_t>());
    ReadIfPresent(json, "isOfficial", data.isOfficial);
    ReadIfPresent(json, "isDebug", data.isDebug);
    if (const auto it = json.find("levelHarder"); it != json.end()) data.levelHarder = static_cast<LevelHarder>(it->get<std::int32_t>());
    if (const auto it = json.find("levelHarderDefault"); it != json.end())
        data.levelHarderDefault = static_cast<LevelHarder>(it->get<std::int32_t>());
    ReadIfPresent(json, "charterName", data.charterName);
    ReadIfPresent(json, "levelDifficulty", data.levelDifficulty);
    if (const auto it = json.find("unlockLogics"); it != json.end())
        for (const auto& group : *it) data.unlockLogics.push_back(UnlockLogicGroup::FromJson(group));
    return data;
}

nlohmann::ordered_json LevelData::ToJson() const {
    nlohmann::ordered_json json;
    json["identifier"] = identifier;
    json["musicName"] = musicName;
    json["composerName"] = composerName;
    json["illustratorName"] = illustratorName;
    json["previewTime"] = previewTime;
    json["previewBpm"] = previewBpm;
    json["backGroundType"] = static_cast<std::int32_t>(backGroundType);
    json["isOfficial"] = isOfficial;
    json["isDebug"] = isDebug;
    json["levelHarder"] = ToInt(levelHarder);
    json["levelHarderDefault"] = ToInt(levelHarderDefault);
    json["charterName"] = charterName;
    json["levelDifficulty"] = levelDifficulty;
    // Creating the array first makes a level without groups write [] instead of leaving the member
    // out.
    json["unlockLogics"] = nlohmann::ordered_json::array();
    for (const auto& group : unlockLogics) json["unlockLogics"].push_back(group.ToJson());
    return json;
}

// The method is const, yet it writes to the shared level. A level taken straight from levelData
// after FromJson has an empty PathFather until this has run, and its PathBase would lack the
// folder.
const std::shared_ptr<LevelData>& LevelDataObject::CurrentData() const {
    levelData->PathFather = pathFather;
    return levelData;
}

bool LevelDataObject::IsLevelDataJson(const nlohmann::ordered_json& json) {
    return json.is_object() && json.contains("levelData") && json["levelData"].is_object();
}

LevelDataObject LevelDataObject::FromJson(const nlohmann::ordered_json& json) {
    if (!IsLevelDataJson(json)) throw std::runtime_error("Not a level data asset");
    LevelDataObject object;
    *object.levelData = LevelData::FromJson(json.at("levelData"));
    ReadIfPresent(json, "pathFather", object.pathFather);
    return object;
}

std::shared_ptr<LevelDataObject> LevelDataObject::Load(std::string_view path) {
    auto& resources = Engine::Application::Current().GetResources();
    resources.RegisterLoader<LevelDataObject>({".json"}, [](const std::filesystem::path& file, const std::string&) {
        std::ifstream in(file, std::ios::binary);
        return std::make_shared<LevelDataObject>(FromJson(nlohmann::ordered_json::parse(in)));
    });
    return resources.Load<LevelDataObject>(path);
}

}  // namespace TOVAMI::Data
