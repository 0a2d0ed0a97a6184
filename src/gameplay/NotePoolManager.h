#pragma once
// Pools of note visuals per note type: 64 made up front, hidden; more made when a pool runs dry.

#include <array>
#include <functional>
#include <memory>

#include "chart/ChartData.h"
#include "common/ObjectPoolQueue.h"
#include "common/SceneSingleton.h"
#include "gameplay/NoteVisual.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class NotePoolManager final : public Utils::Singleton::SceneSingleton<NotePoolManager> {
public:
    using VisualTemplate = Utils::Pool::ObjectPoolQueue<Controls::NoteVisual>::Template;
    static constexpr int PoolLength = 64;

    struct View {
        Engine::Node& poolTransform;  // idle visuals wait here, hidden
        VisualTemplate clickTemplate, dragTemplate, dFlickTemplate, holdTemplate, flickTemplate;
    };
    // Builds the pools from the templates; throws std::logic_error for an empty template.
    void Init(const View& view);
    const View& Parts() const { return *view_; }

    // A visual of that type, shown.
    Controls::NoteVisual& PrepareNote(Data::NoteType type);
    // Back under poolTransform (local placement kept), hidden, queued.
    void ReturnNote(Data::NoteType type, Controls::NoteVisual& obj);

    Utils::Pool::ObjectPoolQueue<Controls::NoteVisual>& Pool(Data::NoteType type);

private:
    Wired<View> view_;
    // By note type value.
    std::array<std::unique_ptr<Utils::Pool::ObjectPoolQueue<Controls::NoteVisual>>, 5> PoolDict;
};

}  // namespace TOVAMI::Gameplay::Managers
