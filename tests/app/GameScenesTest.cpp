#include "app/GameScenes.h"

#include <gtest/gtest.h>

#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "gameplay/GameScene.h"

namespace TOVAMI::App {
namespace {

TEST(GameScenes, TheScenesThatExistAreRegisteredUnderTheirDatabaseNames) {
    Engine::Application app;
    RegisterGameScenes(app.GetScenes());
    EXPECT_TRUE(app.GetScenes().IsRegistered(Global::SceneDatabase::Gameplay.Name));
    // A restart reloads the game scene by its own constant: both names must agree.
    EXPECT_EQ(Global::SceneDatabase::Gameplay.Name, Gameplay::GameSceneName);
}

}  // namespace
}  // namespace TOVAMI::App
