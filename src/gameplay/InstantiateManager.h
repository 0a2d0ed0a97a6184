#pragma once
// Turns the prepared chart into live objects: tracks, note controllers, double-flick pairs.

#include <functional>
#include <vector>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "engine/Node.h"
#include "gameplay/PlayContext.h"
#include "gameplay/TrackControl.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class InstantiateManager final : public Utils::Singleton::SceneSingleton<InstantiateManager> {
public:
    // Builds one track object under the given parent and returns its parts.
    using TrackTemplate = std::function<Controls::TrackControl::Parts(Engine::Node& parent)>;

    struct View {
        TrackTemplate trackTemplate;
        PlayContext Play;  // what the tracks and notes built work with
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // Builds every track and note of `data` under `parent` into the session's Tracks. `data` must
    // outlive the scene. Throws as CheckPlayable does.
    void Init(const Data::ChartData& data, Engine::Node& parent);

    // Throws std::invalid_argument naming the first content error that keeps `data` from being
    // played: a note of an unknown type, a track bound to a track that does not exist.
    static void CheckPlayable(const Data::ChartData& data);

    // Links the halves of every double flick (a lone half stays linked with itself).
    static void CombineDFlicks(const std::vector<Controls::TrackControl*>& tracks);

private:
    Wired<View> view_;
};

}  // namespace TOVAMI::Gameplay::Managers
