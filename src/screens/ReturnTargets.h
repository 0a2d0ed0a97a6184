#pragma once
// Where the back buttons lead once a central panel opened: the settings screen's return target
// (always), the game and result screens', the level panel's and the store panel's back targets.

#include "common/SceneName.h"

namespace TOVAMI::GameUI::Central {

struct ReturnTargets {
    bool Game = true;        // the game scene and the result screen
    bool LevelPanel = true;  // the level panel's back button
    bool StorePanel = true;  // the store panel's back button
};

// Records `panel` as the return target of the screens `which` names.
void RecordReturnTargets(const TOVAMI::Global::SceneName& panel, ReturnTargets which);

}  // namespace TOVAMI::GameUI::Central
