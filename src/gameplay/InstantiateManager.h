#pragma once
// Turns the prepared chart into live objects: tracks, note controllers, double-flick pairs.

#include <functional>
#include <vector>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "engine/Node.h"

namespace TOVAMI::Gameplay::Controls {
class TrackControl;
}

namespace TOVAMI::Gameplay::Managers {

class InstantiateManager final : public Utils::Singleton::SceneSingleton<InstantiateManager> {
public:
    // Builds one track object under the given parent.
    std::function<Controls::TrackControl&(Engine::Node& parent)> trackTemplate;

    // Builds every track and note of `data` under `parent` and fills LevelManager's Tracks.
    // `data` must outlive the scene.
    void Init(const Data::ChartData& data, Engine::Node& parent);

    // The tracks built by the last Init, in chart order (also handed to LevelManager when there is
    // one). They die with the scene.
    std::vector<Controls::TrackControl*> Tracks;

    // LevelManager's tracks when there is a level manager, else those of the live
    // InstantiateManager, else none.
    static const std::vector<Controls::TrackControl*>& CurrentTracks();

    // Links the halves of every double flick (a lone half is linked with itself).
    static void CombineDFlicks(std::vector<Controls::TrackControl*>& tracks);
};

}  // namespace TOVAMI::Gameplay::Managers
