#pragma once
// The game's built content (the `content` target) as the tests that play shipped levels see it.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "profile/ChapterData.h"
#include "profile/LevelData.h"

namespace TOVAMI::Testing {

inline const std::filesystem::path ShippedContentDir = std::filesystem::path(TOVAMI_BINARY_DIR) / "content";

// The chapter identifiers of the built content's catalogue index.
inline std::vector<std::string> ShippedChapters() {
    std::vector<std::string> chapters;
    std::ifstream in(ShippedContentDir / "DataAssets" / "CatalogueIndex.json");
    if (!in) return {"<no content>"};
    const auto json = nlohmann::ordered_json::parse(in);
    for (const auto& [id, name] : json.at("AllChaptersName").items()) chapters.push_back(id);
    return chapters;
}

// The levels of a shipped chapter (none when it cannot be read).
inline std::vector<std::shared_ptr<Data::LevelData>> ShippedLevels(const std::string& chapter) {
    std::vector<std::shared_ptr<Data::LevelData>> levels;
    if (const auto asset = Data::ChapterDataObject::Load(chapter))
        for (const auto& level : asset->levelDataObjects) levels.push_back(level->CurrentData());
    return levels;
}

}  // namespace TOVAMI::Testing
