#pragma once
// The catalogue index: chapter identifier → chapter name and level identifier → its difficulty
// ratings as text ("2,6.5,11"), built from the content folder when the content is packaged and
// shipped as the data asset "DataAssets/CatalogueIndex" that the game manager carries.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "profile/GameManager.h"

namespace TOVAMI::Data {

// Two chapters or two levels with one identifier: the index cannot be built.
class DuplicateIdentifierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CatalogueIndex {
    static constexpr std::string_view ResourcePath = "DataAssets/CatalogueIndex";

    std::int32_t buildIndex = 0;
    Global::GameManager::CatalogueIndex AllChaptersName;
    Global::GameManager::CatalogueIndex AllLevelsDiff;

    // Reads every chapter asset in "Levels/[ INFO ]" and every level asset under "Levels/" of
    // `contentRoot`, in path order. Throws DuplicateIdentifierError, or on an unreadable asset.
    static CatalogueIndex Build(const std::filesystem::path& contentRoot, std::int32_t buildId);

    // Ratings as "general" text of at most 7 significant digits joined by ",".
    static std::string DifficultyText(const std::vector<float>& ratings);

    nlohmann::ordered_json ToJson() const;
    static CatalogueIndex FromJson(const nlohmann::ordered_json& json);

    // Copies the index into the manager.
    void ApplyTo(Global::GameManager& manager) const;
    // Loads the shipped index resource into the manager; false (and a warning) when missing.
    static bool LoadInto(Global::GameManager& manager);
};

}  // namespace TOVAMI::Data
