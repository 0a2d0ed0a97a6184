#pragma once
// The game's scenes and the panels of the central scene.

#include "common/SceneName.h"

namespace TOVAMI::Global {

class SceneDatabase {
public:
    static const SceneName Testplay;       // "Scenes/TestplayScene"
    static const SceneName Splash;         // "Scenes/0SplashScene"
    static const SceneName Entry;          // "Scenes/EntryScene"
    static const SceneName Home;           // "Scenes/CentralScene", panel "Home"
    static const SceneName SelectChapter;  // "Scenes/CentralScene", panel "Chapter"
    static const SceneName SelectLevel;    // "Scenes/CentralScene", panel "Level"
    static const SceneName Store;          // "Scenes/CentralScene", panel "Store"
    static const SceneName Gameplay;       // "Scenes/GameScene"
    static const SceneName Result;         // "Scenes/ResultScene"
    static const SceneName Settings;       // "Scenes/SettingsScene"
};

}  // namespace TOVAMI::Global
