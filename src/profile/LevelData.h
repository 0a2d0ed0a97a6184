#pragma once
// One level of the catalogue as authored in its level data asset, with the resources loaded for
// it while the game runs and the player's unlocked difficulties. A level's LevelData is one
// shared object: every holder sees the same run-time members.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chart/ChartData.h"
#include "engine/Render.h"
#include "engine/audio/AudioClip.h"
#include "profile/LevelHarder.h"
#include "profile/UnlockLogicGroup.h"

namespace TOVAMI::Data {

class LevelData {
public:
    // Authored fields, in asset order.
    std::string identifier;  // unique; also the level's folder name under its chapter folder
    std::string musicName;
    std::string composerName;
    std::string illustratorName;
    std::array<float, 2> previewTime{0, 0};  // start and end of the preview excerpt, seconds
    std::array<float, 2> previewBpm{0, 0};   // lowest and highest BPM
    LevelBackGroundType backGroundType = LevelBackGroundType::Normal;
    bool isOfficial = false;
    bool isDebug = false;  // everything offered counts as unlocked; nothing is stored
    LevelHarder levelHarder = LevelHarder::None;
    LevelHarder levelHarderDefault = LevelHarder::None;
    std::vector<std::string> charterName;  // by difficulty index
    std::vector<float> levelDifficulty;    // by difficulty index
    std::vector<UnlockLogicGroup> unlockLogics;  // by difficulty index

    // Run-time members, never authored.
    Engine::Audio::ClipPtr UsingMusicClip;
    std::shared_ptr<Engine::Texture> UsingIllustration;
    std::shared_ptr<ChartData> UsingChart;
    LevelHarder UsingLevelHarder = LevelHarder::None;
    std::string PathFather;  // the chapter folder, copied from the level data asset

    // "Levels/" + PathFather + "/" + identifier.
    std::string PathBase() const;

    // The unlocked difficulties. Reading adds the default set to the in-memory map when the level
    // has no entry yet (not stored); a debug level reports levelHarder. Throws when the stored map
    // cannot be decrypted or parsed.
    LevelHarder UnlockedHarder() const;
    // Overwrites the entry and stores the whole map; ignored for a debug level.
    void SetUnlockedHarder(LevelHarder value) const;
    // True when the level offers every flag of `harder` and at least one of them is locked.
    bool HasAndLocked(LevelHarder harder) const;

    std::string UnlockedHarderKey() const { return GetUnlockedHarderKey(identifier); }
    // The preference-store key of the map: Encrypt("UnlockedHarder").
    static std::string UnlockedHarderDictKey();
    // The map key of any level identifier: Encrypt(id).
    static std::string GetUnlockedHarderKey(std::string_view id);

    // Level key → unlocked set, loaded from the store on first use and kept for the run.
    using UnlockMap = nlohmann::ordered_map<std::string, std::int32_t>;
    static UnlockMap& UnlockedHarderDict();
    // Forgets the in-memory map so the next use reads the store again (tests).
    static void ResetUnlockedHarderDict();

    // Reads the authored fields; absent members keep their defaults.
    static LevelData FromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json ToJson() const;

private:
    std::int32_t& EnsureEntry() const;
};

// The level data asset: a LevelData and the folder of the chapter it lies in.
class LevelDataObject {
public:
    std::shared_ptr<LevelData> levelData = std::make_shared<LevelData>();
    std::string pathFather;

    // Sets levelData's PathFather and returns levelData (the same object every time).
    const std::shared_ptr<LevelData>& CurrentData() const;

    // The asset's JSON form: {"pathFather": ..., "levelData": {...}}.
    static LevelDataObject FromJson(const nlohmann::ordered_json& json);
    // True when `json` looks like a level data asset.
    static bool IsLevelDataJson(const nlohmann::ordered_json& json);
    // Loads the asset by resource path through the current application (cached, so shared);
    // null when missing.
    static std::shared_ptr<LevelDataObject> Load(std::string_view path);
};

}  // namespace TOVAMI::Data
