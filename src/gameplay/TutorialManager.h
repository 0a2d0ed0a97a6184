#pragma once
// Captions of the tutorial level, shown over the play at given chart times.

#include "common/SceneSingleton.h"
#include "engine/Node.h"

namespace TOVAMI::Gameplay::Managers {

class TutorialManager final : public Utils::Singleton::SceneSingleton<TutorialManager> {
public:
};

// Adds the tutorial manager under `managers` and its caption panel under `hud`.
TutorialManager& AddTutorialManager(Engine::Node& managers, Engine::Node& hud);

}  // namespace TOVAMI::Gameplay::Managers
