/*
 * Covers how scenes are named and how objects that exist once per class behave. Scene names
 * compare by path, while an optional State tells apart panels that share a scene. A singleton
 * claims its class's instance as soon as it is added, and a later copy is destroyed. The scene to
 * go to is kept statically per class, so it outlives applications and has to be put back by the
 * test that changes it.
 */
#include "common/SceneSingleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "profile/GameManager.h"
#include "common/SceneDatabase.h"

namespace TOVAMI {
namespace {

using Global::SceneDatabase;
using Global::SceneName;

TEST(SceneDatabaseTest, NamesCompareByScenePathOnly) {
    EXPECT_TRUE(SceneDatabase::Home == SceneDatabase::SelectLevel);
    EXPECT_FALSE(SceneDatabase::Home == SceneDatabase::Settings);
    EXPECT_TRUE(SceneDatabase::Home != SceneDatabase::Settings);
    // Store and SelectChapter are two panels of one scene path, so they count as equal although
    // their states differ.
    EXPECT_TRUE(SceneDatabase::Store.Equals(SceneDatabase::SelectChapter));
    EXPECT_EQ(SceneDatabase::Store.ToString(), "Scenes/CentralScene");
    EXPECT_EQ(SceneDatabase::Store.State, "Store");
    // A scene without panels has no state at all, which is different from an empty string.
    EXPECT_EQ(SceneDatabase::Gameplay.State, std::nullopt);
    // The hash sees the panel too.
    EXPECT_NE(SceneDatabase::Home.GetHashCode(), SceneDatabase::SelectLevel.GetHashCode());
    EXPECT_EQ(SceneDatabase::Home.GetHashCode(), SceneName("Scenes/CentralScene", "Home").GetHashCode());
    const std::vector<std::pair<SceneName, std::string>> table = {
        {SceneDatabase::Testplay, "Scenes/TestplayScene"}, {SceneDatabase::Splash, "Scenes/0SplashScene"},
        {SceneDatabase::Entry, "Scenes/EntryScene"},       {SceneDatabase::Gameplay, "Scenes/GameScene"},
        {SceneDatabase::Result, "Scenes/ResultScene"},     {SceneDatabase::Settings, "Scenes/SettingsScene"},
    };
    for (const auto& [scene, path] : table) EXPECT_EQ(scene.Name, path);
}

struct Manager final : Utils::Singleton::SceneSingleton<Manager> {
    // The log belongs to the test and must be declared before the application, so that it outlives
    // the managers writing to it.
    std::vector<std::string>* log = nullptr;
    explicit Manager(std::vector<std::string>& l) : log(&l) {}

protected:
    void OnAwake() override { log->push_back("awake " + GetNode().Name()); }
    void Start() override { log->push_back("start " + GetNode().Name()); }
};

struct OtherManager final : Utils::Singleton::SceneSingleton<OtherManager> {};

TEST(SceneSingletonTest, TheFirstInstanceWinsAndASecondIsDestroyedAfterItsOnAwake) {
    std::vector<std::string> log;
    Engine::Application app;
    Engine::Scene& scene = app.GetScenes().ActiveScene();
    Manager& first = scene.CreateNode("first").AddComponent<Manager>(log);
    scene.CreateNode("second").AddComponent<Manager>(log);
    OtherManager& other = scene.CreateNode("other").AddComponent<OtherManager>();
    // No frame has been stepped yet: the instance is set while the component is being added, and
    // adding the second does not replace it.
    EXPECT_EQ(Manager::Instance(), &first);
    EXPECT_EQ(OtherManager::Instance(), &other);  // one instance per class
    app.StepFrame(0.02);
    // The second manager still gets its OnAwake, but is gone before Start would run. An override
    // of OnAwake must therefore not assume that it belongs to the surviving instance.
    EXPECT_EQ(log, (std::vector<std::string>{"awake first", "awake second", "start first"}));
    EXPECT_EQ(scene.Find("second"), nullptr);
    EXPECT_NE(scene.Find("first"), nullptr);

    // Once the first is gone the next one takes its place.
    Engine::DestroyImmediate(first.GetNode());
    // Destroying the holder clears the instance at once, which frees the place for the third
    // without a frame in between.
    EXPECT_EQ(Manager::Instance(), nullptr);
    Manager& third = scene.CreateNode("third").AddComponent<Manager>(log);
    EXPECT_EQ(Manager::Instance(), &third);
}

TEST(SceneSingletonTest, SceneToGoIsPerClassAndOutlivesScenes) {
    EXPECT_EQ(OtherManager::SceneToGo(), SceneDatabase::Home);
    Manager::SetSceneToDo(SceneDatabase::SelectLevel);
    EXPECT_EQ(Manager::SceneToGo().State, "Level");
    // The change made through Manager must not reach OtherManager, which still has the default,
    // Home.
    EXPECT_EQ(OtherManager::SceneToGo().State, "Home");
    {
        Engine::Application app;  // a whole run of scenes later
    }
    EXPECT_EQ(Manager::SceneToGo().State, "Level");
    // Static state would leak into later tests, so the default is restored.
    Manager::SetSceneToDo(SceneDatabase::Home);
}

TEST(SceneSingletonTest, EmptySingletonKeepsItsObjectAcrossLoads) {
    Engine::Application app;
    Engine::SceneManager& scenes = app.GetScenes();
    // Each scene carries the application-wide object; only the first copy survives.
    scenes.Register("Scenes/A", [](Engine::Scene& scene) {
        Engine::Node& managers = scene.CreateNode("[ Managers ]");
        managers.AddComponent<Utils::Singleton::EmptySingleton>();
        managers.AddComponent<Global::GameManager>().buildIndex = 7;
    });
    scenes.LoadScene("Scenes/A");
    app.StepFrame(0.02);
    // The singleton has moved its node out of the loaded scene into the kept scene, which a load
    // does not empty.
    Engine::Node* kept = scenes.KeptScene().Find("[ Managers ]");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Global::GameManager::BuildIndex(), 7);
    scenes.LoadScene("Scenes/A");
    // The second load builds a copy of the node; two frames are enough for the scene to load and
    // the copy to be destroyed.
    app.StepFrames(2, 0.02);
    EXPECT_EQ(scenes.KeptScene().RootCount(), 1);
    // Comparing pointers shows that the original survived, not a replacement with the same name.
    EXPECT_EQ(scenes.KeptScene().Find("[ Managers ]"), kept);
    EXPECT_EQ(scenes.ActiveScene().Find("[ Managers ]"), nullptr);
    EXPECT_EQ(Utils::Singleton::EmptySingleton::Instance(), kept->GetComponent<Utils::Singleton::EmptySingleton>());
}

// Reading the index without a manager gives -1 rather than requiring an instance, so callers can
// ask at any time.
TEST(SceneSingletonTest, BuildIndexWithoutAManagerIsMinusOne) { EXPECT_EQ(Global::GameManager::BuildIndex(), -1); }

}  // namespace
}  // namespace TOVAMI
