/*
 * Turns the vibration asset into a table with one entry per note type, and loads the skin for a
 * play. The two fail differently: a bad vibration table throws, while a bad skin is logged and
 * becomes null. Entries are gathered by their text key first and then looked up by each note
 * type's name, so their order in the asset does not matter.
 */
#include "gameplay/DataManager.h"

#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "gameplay/NoteTypes.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

float ReadNumber(const nlohmann::ordered_json& entry, const char* name, const std::string& key) {
    const auto found = entry.find(name);
    if (found == entry.end() || !found->is_number())
        throw std::runtime_error("vibration table: \"" + key + "\" has no number \"" + name + "\"");
    return found->get<float>();
}

}  // namespace

std::map<Data::NoteType, HapticVolume> DataManager::ReadVibrationTable(const nlohmann::ordered_json& asset) {
    // A root that is not an object takes the end iterator, so it fails with the same error as a
    // missing list.
    const auto volumes = asset.is_object() ? asset.find("volumes") : asset.end();
    if (volumes == asset.end() || !volumes->is_array())
        throw std::runtime_error("vibration table: no \"volumes\" list");

    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, HapticVolume, std::less<>> byKey;
    for (const auto& entry : *volumes) {
        if (!entry.is_object() || !entry.contains("key") || !entry.at("key").is_string())
            throw std::runtime_error("vibration table: an entry without a \"key\" text");
        std::string key = entry.at("key").get<std::string>();
        HapticVolume volume(key, ReadNumber(entry, "intensity", key), ReadNumber(entry, "sharpness", key),
                            ReadNumber(entry, "duration", key));
        // emplace never overwrites, so a false result means the key was already there.
        if (!byKey.emplace(key, std::move(volume)).second)
            throw std::runtime_error("vibration table: the key \"" + key + "\" is repeated");
    }

    std::map<Data::NoteType, HapticVolume> table;
    // Keys that match no note type are dropped here without an error.
    for (const Data::NoteType type : NoteTypes::All) {
        const std::string_view name = NoteTypes::Of(type).Name;
        const auto found = byKey.find(name);
        if (found == byKey.end())
            throw std::runtime_error("vibration table: no entry for the note type \"" + std::string(name) + "\"");
        table.emplace(type, found->second);
    }
    return table;
}

void DataManager::LoadVibrationTable() {
    if (!JudgeNoteHapticVolumes.empty()) return;
    const auto asset = Engine::Resources::Load<Engine::DataAsset>("DataAssets/VibrationData");
    if (!asset) throw std::runtime_error("vibration table: the asset \"DataAssets/VibrationData\" is missing");
    // Assigned only once the whole table has been read, so after a throw a later call tries again.
    JudgeNoteHapticVolumes = ReadVibrationTable(asset->Data());
}

std::shared_ptr<GameSkinData> DataManager::LoadGameSkin(std::string_view skinId) {
    try {
        return GameSkinData::Load(skinId);
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
        return nullptr;
    }
}

}  // namespace TOVAMI::Gameplay::Managers
