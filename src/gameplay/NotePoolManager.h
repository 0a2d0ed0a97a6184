#pragma once
// Pools of note visuals per note type: 64 made up front, hidden; more made when a pool runs dry.

#include <array>
#include <functional>
#include <memory>

#include "chart/ChartData.h"
#include "common/ObjectPoolQueue.h"
#include "common/SceneSingleton.h"
#include "gameplay/NoteVisual.h"

namespace TOVAMI::Gameplay::Managers {

class NotePoolManager final : public Utils::Singleton::SceneSingleton<NotePoolManager> {
public:
    using VisualTemplate = Utils::Pool::ObjectPoolQueue<Controls::NoteVisual>::Template;
    static constexpr int PoolLength = 64;

    Engine::Node* poolTransform = nullptr;  // idle visuals wait here, hidden
    VisualTemplate clickTemplate, dragTemplate, dFlickTemplate, holdTemplate, flickTemplate;

    // Builds the pools from the templates (the scene calls it once the templates are set).
    void CreatePools();

    // A visual of that type, shown.
    Controls::NoteVisual* PrepareNote(Data::NoteType type);
    // Back under poolTransform (local placement kept), hidden, queued.
    void ReturnNote(Data::NoteType type, Controls::NoteVisual* obj);

    Utils::Pool::ObjectPoolQueue<Controls::NoteVisual>& Pool(Data::NoteType type);

private:
    std::array<std::unique_ptr<Utils::Pool::ObjectPoolQueue<Controls::NoteVisual>>, 5> PoolDict;
};

}  // namespace TOVAMI::Gameplay::Managers
