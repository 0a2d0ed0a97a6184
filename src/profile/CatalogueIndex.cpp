/*
 * Scans the content folder for chapter and level assets, gathers their names and ratings into one
 * index, and moves that index between JSON and the game manager. When content is packaged,
 * SearchInfoBeforeBuild runs Build and hands the result to ApplyTo. When a shipped index is
 * loaded, LoadInto takes the data asset through FromJson to the same ApplyTo. In both paths the
 * index is complete before the manager is touched, so an exception while it is built or parsed
 * leaves the manager's old data in place.
 */
#include "profile/CatalogueIndex.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "profile/ChapterData.h"
#include "profile/NumericalConfigs.h"

namespace TOVAMI::Data {

namespace fs = std::filesystem;

namespace {

nlohmann::ordered_json ReadJsonFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open " + file.string());
    try {
        return nlohmann::ordered_json::parse(in);
    } catch (const std::exception& e) {
        // The parser's message does not name the file, so the path is put in front before the
        // error goes on to the packaging step.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

// Regular ".json" files below `folder` in a stable (path) order.
std::vector<fs::path> JsonFiles(const fs::path& folder, bool recursive) {
    std::vector<fs::path> files;
    // A missing folder counts as an empty one; the directory iterators below would throw on it.
    if (!fs::is_directory(folder)) return files;
    const auto take = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) take(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder)) take(entry);
    }
    // Directory iteration has no guaranteed order. Sorting fixes the insertion order of the index,
    // and also which of two duplicates is met second and reported.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::string CatalogueIndex::DifficultyText(const std::vector<float>& ratings) {
    std::string text;
    for (std::size_t i = 0; i < ratings.size(); ++i) {
        if (i) text += ',';
        char buffer[32];
        // Independent of the locale, so the decimal sign stays a point and cannot be mistaken for
        // the separator. Trailing zeros are dropped: {2.0, 6.5, 11.0} becomes "2,6.5,11". The
        // buffer gets no terminating zero, hence the append up to result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, ratings[i], std::chars_format::general, 7);
        text.append(buffer, result.ptr);
    }
    return text;
}

CatalogueIndex CatalogueIndex::Build(const fs::path& contentRoot, std::int32_t buildId) {
    CatalogueIndex index;
    index.buildIndex = buildId;
    for (const auto& file : JsonFiles(contentRoot / ChapterDataObject::InfoFolder, false)) {
        const auto json = ReadJsonFile(file);
        const std::string id = json.at("identifier").get<std::string>();
        // Checked before the assignment, because operator[] would silently replace the first
        // chapter's name. A missing "identifier" throws, while a missing "chapterName" is kept as
        // empty text.
        if (index.AllChaptersName.count(id) != 0) throw DuplicateIdentifierError("Duplicate chapter identifier: " + id);
        index.AllChaptersName[id] = json.value("chapterName", std::string());
    }
    for (const auto& file : JsonFiles(contentRoot / "Levels", true)) {
        const auto json = ReadJsonFile(file);
        // The recursive walk also enters the chapter folder, which lies below "Levels", so files
        // without level data are passed over here.
        if (!LevelDataObject::IsLevelDataJson(json)) continue;
        const LevelData level = LevelData::FromJson(json.at("levelData"));
        if (index.AllLevelsDiff.count(level.identifier) != 0)
            throw DuplicateIdentifierError("Duplicate level identifier: " + level.identifier);
        index.AllLevelsDiff[level.identifier] = DifficultyText(level.levelDifficulty);
    }
    return index;
}

nlohmann::ordered_json CatalogueIndex::ToJson() const {
    nlohmann::ordered_json json;
    json["buildIndex"] = buildIndex;
    // Set even when there are no chapters: FromJson reads both maps with at(), which throws if a
    // key is absent.
    json["AllChaptersName"] = nlohmann::ordered_json::object();
    for (const auto& [id, name] : AllChaptersName) json["AllChaptersName"][id] = name;
    json["AllLevelsDiff"] = nlohmann::ordered_json::object();
    for (const auto& [id, text] : AllLevelsDiff) json["AllLevelsDiff"][id] = text;
    return json;
}

CatalogueIndex CatalogueIndex::FromJson(const nlohmann::ordered_json& json) {
    CatalogueIndex index;
    index.buildIndex = json.value("buildIndex", 0);
    for (const auto& [id, name] : json.at("AllChaptersName").items()) index.AllChaptersName[id] = name.get<std::string>();
    for (const auto& [id, text] : json.at("AllLevelsDiff").items()) index.AllLevelsDiff[id] = text.get<std::string>();
    return index;
}

// Replaces both of the manager's maps whole; entries from an earlier index are not merged in.
void CatalogueIndex::ApplyTo(Global::GameManager& manager) const {
    manager.buildIndex = buildIndex;
    manager.AllChaptersName = Global::GameManager::CatalogueIndex(AllChaptersName);
    manager.AllLevelsDiff = Global::GameManager::CatalogueIndex(AllLevelsDiff);
}

bool CatalogueIndex::LoadInto(Global::GameManager& manager) {
    const auto asset = Engine::Resources::Load<Engine::DataAsset>(ResourcePath);
    if (!asset) {
        Engine::Log::Warning("The catalogue index is missing from the content");
        return false;
    }
    FromJson(asset->Data()).ApplyTo(manager);
    Engine::Resources::Release(ResourcePath);
    return true;
}

}  // namespace TOVAMI::Data

namespace TOVAMI::Global {

Data::NumericalConfigsObject GameManager::GlobalNumericalConfigs() {
    const std::string path(Data::NumericalConfigsObject::ResourcePath);
    const auto asset = Engine::Resources::Load<Engine::DataAsset>(path);
    if (!asset) throw std::runtime_error("Missing numerical configuration: " + path);
    // Released at once so the next access reads the file again.
    Engine::Resources::Release(path);
    return Data::NumericalConfigsObject::FromJson(asset->Data());
}

void GameManager::SearchInfoBeforeBuild(std::int32_t buildId) {
    const auto& root = Engine::Application::Current().GetResources().ContentDirectory();
    Data::CatalogueIndex::Build(root, buildId).ApplyTo(*this);
}

}  // namespace TOVAMI::Global
