/*
 * Defines the scene constants. Home, SelectChapter, SelectLevel and Store share one scene path and
 * differ only in their panel, so operator== treats them as equal; code that must tell them apart
 * has to compare State.
 */
#include "common/SceneDatabase.h"

namespace TOVAMI::Global {

const SceneName SceneDatabase::Testplay{"Scenes/TestplayScene"};
const SceneName SceneDatabase::Splash{"Scenes/0SplashScene"};
const SceneName SceneDatabase::Entry{"Scenes/EntryScene"};
const SceneName SceneDatabase::Home{"Scenes/CentralScene", "Home"};
const SceneName SceneDatabase::SelectChapter{"Scenes/CentralScene", "Chapter"};
const SceneName SceneDatabase::SelectLevel{"Scenes/CentralScene", "Level"};
const SceneName SceneDatabase::Store{"Scenes/CentralScene", "Store"};
const SceneName SceneDatabase::Gameplay{"Scenes/GameScene"};
const SceneName SceneDatabase::Result{"Scenes/ResultScene"};
const SceneName SceneDatabase::Settings{"Scenes/SettingsScene"};

}  // namespace TOVAMI::Global
