#pragma once
// The application-wide manager: the data it carries for the whole run. What it does at start-up
// and on focus changes is built on top of this.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/SceneSingleton.h"
#include "engine/Node.h"
#include "engine/Object.h"

namespace TOVAMI::Data {
struct NumericalConfigsObject;
}

namespace TOVAMI::Global {

class GameManager : public Utils::Singleton::SceneSingleton<GameManager> {
public:
    // Identifier → name and text, in the order the index was built.
    using CatalogueIndex = nlohmann::ordered_map<std::string, std::string>;

    Engine::WeakRef<Engine::Node> debugConsoleObj;  // the in-game console's object; destroyed at start-up
    std::int32_t buildIndex = 0;                    // set when the content is packaged
    CatalogueIndex AllChaptersName;                 // chapter identifier → chapter name
    CatalogueIndex AllLevelsDiff;                   // level identifier → "2,6.5,11"

    // The build number; −1 when no packaged build is running (no manager exists).
    static std::int32_t BuildIndex() {
        const GameManager* manager = Instance();
        return manager ? manager->buildIndex : -1;
    }

    // The numerical configuration, read from "DataAssets/GlobalNumericalConfigs" at every access
    // (no cached copy). Throws when the asset is missing or malformed.
    static Data::NumericalConfigsObject GlobalNumericalConfigs();
    // Builds the catalogue index from the content folder and stores `buildId`; the packaging
    // step's work, never run while the game runs. Throws on duplicate identifiers.
    void SearchInfoBeforeBuild(std::int32_t buildId);
};

}  // namespace TOVAMI::Global
