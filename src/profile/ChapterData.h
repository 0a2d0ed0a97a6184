#pragma once
// A chapter of the catalogue: its names, the levels in play order, its pack companion and the
// condition group that unlocks it; and the chapter data asset it is built from.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "localisation/LanguageManager.h"
#include "profile/LevelData.h"
#include "profile/UnlockLogicGroup.h"

namespace TOVAMI::Data {

class ChapterDataObject;

class ChapterData {
public:
    // From the chapter data asset's values; copies each level asset's folder into PathFather.
    ChapterData(std::string chapterName, std::string identifier, std::string languageKey, bool hasDlc,
                std::string dlcIdentifier, const std::vector<std::shared_ptr<LevelDataObject>>& levelDataObjects,
                UnlockLogicGroup unlockLogics);
    // From a ready list of levels (the chapter "All" of the chapter screen).
    ChapterData(std::string chapterName, std::string languageKey, std::vector<std::shared_ptr<LevelData>> levelData);

    std::string identifier;
    std::string languageKey;
    bool hasDlc = false;
    std::string dlcIdentifier;  // the companion chapter whose data the chapter screen also shows
    std::vector<std::shared_ptr<LevelData>> levelData;  // play order
    UnlockLogicGroup unlockLogics;

    const std::string& ChapterName() const { return chapterName_; }
    // Translations of "chapter.title." / "chapter.description." + the trimmed, lower-cased key.
    // (Inline: the keyword tables live in the localisation part of the library.)
    std::string ChapterTitle() const { return Language::LanguageManager::Translate("chapter.title." + TrimmedLowerKey()); }
    std::string ChapterDescription() const {
        return Language::LanguageManager::Translate("chapter.description." + TrimmedLowerKey());
    }
    std::string TrimmedLowerKey() const;

private:
    std::string chapterName_;
};

// The chapter data asset ("Levels/[ INFO ]/" + identifier). `levelDataObjects` are the resource
// paths of its level data assets, loaded (and so shared) when the asset is read.
class ChapterDataObject {
public:
    std::string identifier;
    std::string chapterName;
    std::string chapterLangKey;
    bool chapterHasDlc = false;
    std::string chapterDlc;
    std::vector<std::shared_ptr<LevelDataObject>> levelDataObjects;
    UnlockLogicGroup unlockLogics;

    // A new ChapterData from the values, every time.
    ChapterData CurrentData() const;

    // Reads the asset's JSON; `loadLevel` turns each level path into its asset (null entries are
    // dropped with a warning).
    using LevelLoader = std::function<std::shared_ptr<LevelDataObject>(std::string_view path)>;
    static ChapterDataObject FromJson(const nlohmann::ordered_json& json, const LevelLoader& loadLevel);
    // The level resource paths listed in a chapter asset's JSON.
    static std::vector<std::string> LevelPaths(const nlohmann::ordered_json& json);

    // The folder of the chapter assets and the resource path of one.
    static constexpr std::string_view InfoFolder = "Levels/[ INFO ]";
    static std::string PathOf(std::string_view chapterId) { return std::string(InfoFolder) + "/" + std::string(chapterId); }
    // Loads a chapter asset by identifier through the current application (cached); null when
    // missing.
    static std::shared_ptr<ChapterDataObject> Load(std::string_view chapterId);
};

}  // namespace TOVAMI::Data
