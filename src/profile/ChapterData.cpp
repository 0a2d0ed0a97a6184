/*
 * Turns chapter JSON into a ChapterDataObject and that asset into the ChapterData used at run
 * time. Load registers the JSON loader and asks the resources for the chapter; the loader runs
 * FromJson, which in turn loads each listed level through the callback it is given. CurrentData
 * then builds a ChapterData whose level list follows the asset's order. Keys absent from the JSON
 * leave the defaults of the fields.
 */
#include "profile/ChapterData.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace TOVAMI::Data {

namespace {

// Only the ends are trimmed: "  My Key " becomes "my key", with its inner space kept.
std::string TrimmedLower(std::string_view text) {
    // The character functions are undefined for negative values other than EOF, so bytes above 127
    // must arrive as unsigned char.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// An absent key leaves the field as it was. A key that is present with the wrong type, null
// included, throws from get.
template <class T>
void ReadIfPresent(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (const auto it = json.find(name); it != json.end()) field = it->get<T>();
}

}  // namespace

ChapterData::ChapterData(std::string chapterName, std::string identifierValue, std::string languageKeyValue, bool hasDlcValue,
                         std::string dlcIdentifierValue, const std::vector<std::shared_ptr<LevelDataObject>>& levelDataObjects,
                         UnlockLogicGroup unlockLogicsValue)
    : identifier(std::move(identifierValue)),
      languageKey(std::move(languageKeyValue)),
      hasDlc(hasDlcValue),
      dlcIdentifier(std::move(dlcIdentifierValue)),
      unlockLogics(std::move(unlockLogicsValue)),
      chapterName_(std::move(chapterName)) {
    levelData.reserve(levelDataObjects.size());
    // Each entry is dereferenced unchecked, so the list must hold no null pointers; FromJson keeps
    // them out.
    for (const auto& object : levelDataObjects) levelData.push_back(object->CurrentData());
}

// The identifier, pack companion and unlock conditions keep their defaults here, so such a chapter
// cannot be told apart by its identifier.
ChapterData::ChapterData(std::string chapterName, std::string languageKeyValue, std::vector<std::shared_ptr<LevelData>> levels)
    : languageKey(std::move(languageKeyValue)), levelData(std::move(levels)), chapterName_(std::move(chapterName)) {}

std::string ChapterData::TrimmedLowerKey() const { return TrimmedLower(languageKey); }

ChapterData ChapterDataObject::CurrentData() const {
    return ChapterData(chapterName, identifier, chapterLangKey, chapterHasDlc, chapterDlc, levelDataObjects, unlockLogics);
}

// Reads the paths without loading a level; a chapter without the key gives an empty list.
std::vector<std::string> ChapterDataObject::LevelPaths(const nlohmann::ordered_json& json) {
    std::vector<std::string> paths;
    ReadIfPresent(json, "levelDataObjects", paths);
    return paths;
}

ChapterDataObject ChapterDataObject::FromJson(const nlohmann::ordered_json& json, const LevelLoader& loadLevel) {
    ChapterDataObject object;
    ReadIfPresent(json, "identifier", object.identifier);
    ReadIfPresent(json, "chapterName", object.chapterName);
    ReadIfPresent(json, "chapterLangKey", object.chapterLangKey);
    ReadIfPresent(json, "chapterHasDlc", object.chapterHasDlc);
    ReadIfPresent(json, "chapterDlc", object.chapterDlc);
    for (const auto& path : LevelPaths(json)) {
        // Order is kept when a level is missing: of paths A, B and C with B missing, the chapter
        // holds A and C, and C moves up to second place.
        if (auto level = loadLevel(path)) {
            object.levelDataObjects.push_back(std::move(level));
        } else {
            Engine::Log::Warning("Chapter " + object.identifier + " lists a missing level data asset: " + path);
        }
    }
    if (const auto it = json.find("unlockLogics"); it != json.end()) object.unlockLogics = UnlockLogicGroup::FromJson(*it);
    return object;
}

std::shared_ptr<ChapterDataObject> ChapterDataObject::Load(std::string_view chapterId) {
    auto& resources = Engine::Application::Current().GetResources();
    // Registered before the Load below, which needs it to read this type. Loading a chapter
    // therefore loads its levels too, from inside this loader.
    resources.RegisterLoader<ChapterDataObject>({".json"}, [](const std::filesystem::path& file, const std::string&) {
        std::ifstream in(file, std::ios::binary);
        return std::make_shared<ChapterDataObject>(
            FromJson(nlohmann::ordered_json::parse(in), [](std::string_view path) { return LevelDataObject::Load(path); }));
    });
    return resources.Load<ChapterDataObject>(PathOf(chapterId));
}

}  // namespace TOVAMI::Data
