/*
 * Drives the central panel manager on a headless host with three panels that only count their
 * hooks. A request goes through TransitionManager::DoScene, and the host must then be stepped
 * before its effect can be checked. Building the scene named by Home creates the canvas, the
 * panels and the manager, so panels_ is empty until that scene has been entered. A SceneName
 * carries a Name, the scene to load, and a State, the panel inside it, and the tests rest on that
 * difference.
 */
#include "screens/CentralPanelManager.h"

#include "common/SceneDatabase.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Widgets.h"
#include "screens/TransitionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TOVAMI::GameUI::Central {
namespace {

using Global::SceneDatabase;
using Global::SceneName;

// A panel that counts its hooks.
class CountingPanel final : public CentralPanelBase {
public:
    SceneName Scene;
    int Inits = 0, Opens = 0, Closes = 0;
    SceneName GetSceneName() const override { return Scene; }

protected:
    void OnPanelInit() override { ++Inits; }
    void OnPanelOpen() override { ++Opens; }
    void OnPanelClose() override { ++Closes; }
};

class CentralPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manager and the transition code keep static state that outlives a test, so it is
        // cleared both before and after each one.
        CentralPanelManager::ResetStatics();
        TransitionManager::ResetSceneName();
        host_.App().GetScenes().Register(SceneDatabase::Home.Name, [this](Engine::Scene& scene) { Build(scene); });
        host_.App().GetScenes().Register(SceneDatabase::Settings.Name, [](Engine::Scene&) {});
    }
    void TearDown() override {
        CentralPanelManager::ResetStatics();
        TransitionManager::ResetSceneName();
    }
    void Build(Engine::Scene& scene) {
        Engine::UI::Canvas& canvas = Engine::UI::Build::CreateCanvas(scene, "Central");
        std::vector<CentralPanelBase*> panels;
        // Every build makes new panels, so pointers from an earlier build are dropped and the
        // indexes 0 to 2 refer to the latest scene.
        panels_.clear();
        // The order fixes the indexes the tests use: Panel(0) is Home, Panel(1) the chapter panel
        // and Panel(2) the store.
        for (const SceneName* name : {&SceneDatabase::Home, &SceneDatabase::SelectChapter, &SceneDatabase::Store}) {
            auto& node = Engine::UI::CreateUiNode(canvas.GetNode(), *name->State).GetNode();
            auto& panel = node.AddComponent<CountingPanel>();
            panel.Scene = *name;
            panels.push_back(&panel);
            panels_.push_back(&panel);
        }
        scene.CreateNode("CentralPanelManager").AddComponent<CentralPanelManager>().Init(panels, nullptr);
    }
    CountingPanel& Panel(int i) { return *panels_[static_cast<std::size_t>(i)]; }

    Engine::Headless::HeadlessHost host_;
    std::vector<CountingPanel*> panels_;
};

TEST_F(CentralPanelTest, EnteringOpensTheRecordedPanelAndQuickSwitchesInsideAreDropped) {
    // Asked for from another scene: recorded, opened when the scene starts, however recent.
    TransitionManager::DoScene(SceneDatabase::SelectChapter, TransitionType::Loading);
    // SelectChapter was asked for, yet the wait is for Home's Name: both panels live in one scene
    // and differ in State.
    ASSERT_TRUE(host_.StepUntil([&] { return host_.App().GetScenes().ActiveScene().Name() == SceneDatabase::Home.Name; }, 10));
    host_.Step(2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Panel(i).Inits, 1);
    EXPECT_FALSE(Panel(0).isOpened());
    EXPECT_TRUE(Panel(1).isOpened());

    // Two switches within 0.5 s inside the scene: only the first.
    host_.StepSeconds(0.6);
    // The wait above takes this switch clear of the entry. The one to Home follows a single step
    // later, inside the debounce, so the store stays open.
    TransitionManager::DoScene(SceneDatabase::Store, TransitionType::Loading);
    host_.Step(1);
    TransitionManager::DoScene(SceneDatabase::Home, TransitionType::Loading);
    host_.Step(2);
    EXPECT_TRUE(Panel(2).isOpened());
    EXPECT_FALSE(Panel(0).isOpened());
    EXPECT_FALSE(Panel(1).isOpened());
    EXPECT_EQ(Panel(1).Closes, 1);
    // The dropped target is still the scene asked for.
    EXPECT_EQ(TransitionManager::CurrentSceneName().State, SceneDatabase::Home.State);

    // Re-opening an open panel does nothing.
    Panel(2).OpenPanel();
    EXPECT_EQ(Panel(2).Opens, 1);
    host_.StepSeconds(0.6);
    // isOpened() turned false soon after the switch, while the node is hidden only after the fade,
    // hence the wait before this check.
    EXPECT_TRUE(Panel(2).GetNode().ActiveSelf());
    EXPECT_FALSE(Panel(1).GetNode().ActiveSelf()) << "a closed panel is hidden once it faded";
}

TEST_F(CentralPanelTest, BackTargetsDefaultToHomeAndTheSameSceneIsNotReloadedExceptSettings) {
    EXPECT_EQ(CentralPanelBase::GetSceneToGo("Level").State, SceneDatabase::Home.State);
    // An entry in JumpDict replaces the Home default for that key.
    CentralPanelBase::JumpDict["Level"] = SceneDatabase::SelectChapter;
    EXPECT_EQ(CentralPanelBase::GetSceneToGo("Level").State, SceneDatabase::SelectChapter.State);

    int builds = 0;
    host_.App().GetScenes().Register(SceneDatabase::Settings.Name, [&](Engine::Scene&) { ++builds; });
    TransitionManager::DoScene(SceneDatabase::Settings, TransitionType::Loading);
    host_.Step(3);
    EXPECT_EQ(builds, 1);
    // The same scene again: the count going from 1 to 2 proves that the builder ran a second time.
    TransitionManager::DoScene(SceneDatabase::Settings, TransitionType::Loading);
    host_.Step(3);
    EXPECT_EQ(builds, 2) << "Settings to Settings reloads";
    TransitionManager::DoScene(SceneDatabase::Home, TransitionType::Loading);
    host_.Step(3);
    const std::string central = host_.App().GetScenes().ActiveScene().Name();
    TransitionManager::DoScene(SceneDatabase::Store, TransitionType::Loading);
    host_.Step(3);
    EXPECT_EQ(host_.App().GetScenes().ActiveScene().Name(), central) << "a panel change is not a load";
}

}  // namespace
}  // namespace TOVAMI::GameUI::Central
