#include "gameplay/TutorialManager.h"

namespace TOVAMI::Gameplay::Managers {

TutorialManager& AddTutorialManager(Engine::Node& managers, Engine::Node& hud) {
    (void)hud;
    return managers.CreateChild("TutorialManager").AddComponent<TutorialManager>();
}

}  // namespace TOVAMI::Gameplay::Managers
