// The central scene as the program builds it, on the shipped content: the panel it opens, where
// its buttons lead, the back targets it records and its music.

#include "screens/CentralScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/PopupManager.h"
#include "common/SceneDatabase.h"
#include "engine/Log.h"
#include "engine/ui/Selectable.h"
#include "gameplay/LevelManager.h"
#include "profile/LoopAudio.h"
#include "screens/HomePanel.h"
#include "screens/ScreensFixture.h"
#include "screens/StorePanel.h"

namespace TOVAMI::GameUI::Central {
namespace {

using Gameplay::Managers::LevelManager;
using TOVAMI::Global::SceneDatabase;
using TOVAMI::Global::SceneName;

// Each test starts with Home open, the screen uncovered and the switch debounce run out, so its
// first change of panel is not dropped.
class CentralSceneTest : public Testing::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The hook stores the State it is given, which lets the tests see the return target
        // without a real settings screen. It is set before the first DoScene, because entering
        // Home already calls it.
        CentralPanelManager::SettingsSceneToDo = [this](const SceneName& scene) {
            settingsReturn_ = scene.State;
        };
        App().GetScenes().Register(SceneDatabase::Home.Name, BuildCentralScene);
        App().GetScenes().Register(SceneDatabase::Settings.Name,
                                   [](Engine::Scene& scene) { scene.CreateNode("Settings"); });
        InstallTransitions();
        TransitionManager::DoScene(SceneDatabase::Home, TransitionType::Loading);
        // The home panel has to exist and the loading cover has to be gone; either condition alone
        // would let a test start in the middle of the transition.
        ASSERT_TRUE(host_->StepUntil(
            [&] { return HomePanel::Instance && !App().GetScenes().IsScreenCovered(); }, 600));
        // Past the switch debounce.
        host_->StepSeconds(0.6);
    }
    void TearDown() override {
        // The hook captures this fixture, so it must not outlive it: a later call would reach a
        // destroyed object.
        CentralPanelManager::SettingsSceneToDo = nullptr;
        ScreensTest::TearDown();
    }
    // Matches on State, since the panels share one scene Name. With no match it throws, which
    // fails the test instead of returning a reference to nothing.
    static CentralPanelBase& PanelOf(const SceneName& scene) {
        for (CentralPanelBase* panel : CentralPanelManager::Instance()->centralPanels())
            if (panel->GetSceneName().State == scene.State) return *panel;
        throw std::logic_error("no panel " + *scene.State);
    }
    // Returns the whole list, so that one comparison shows both that the expected panel is open
    // and that no other is.
    static std::vector<std::string> OpenPanels() {
        std::vector<std::string> open;
        for (CentralPanelBase* panel : CentralPanelManager::Instance()->centralPanels())
            if (panel->isOpened()) open.push_back(*panel->GetSceneName().State);
        return open;
    }
    // Press and release are stamped 0.01 s and 0.05 s ahead of the host's clock, and the steps
    // afterwards let the host run past both.
    void PressEscape() {
        host_->Input().Key(host_->Now() + 0.01, Engine::KeyCode::Escape, true);
        host_->Input().Key(host_->Now() + 0.05, Engine::KeyCode::Escape, false);
        host_->Step(6);
    }

    // Empty until the hook is called, so a hook that never ran cannot be mistaken for a recorded
    // target.
    std::optional<std::string> settingsReturn_;
};

TEST_F(CentralSceneTest, TheGameOpensAtHomeWhichRecordsItselfAsEveryBackTarget) {
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Home"});
    EXPECT_EQ(LevelManager::SceneToGo().State, SceneDatabase::Home.State);
    EXPECT_EQ(settingsReturn_, SceneDatabase::Home.State);
    EXPECT_EQ(CentralPanelBase::GetSceneToGo("Level").State, SceneDatabase::Home.State);
    EXPECT_EQ(CentralPanelBase::GetSceneToGo("Store").State, SceneDatabase::Home.State);
    // The keyboard starts on free play: Return chooses it.
    host_->Input().Key(host_->Now() + 0.01, Engine::KeyCode::Return, true);
    host_->Input().Key(host_->Now() + 0.05, Engine::KeyCode::Return, false);
    host_->Step(6);
    // The names listed are States, so the chapter panel appears as "Chapter". The same strings are
    // the keys of GetSceneToGo.
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Chapter"});
}

TEST_F(CentralSceneTest, FreePlayOpensTheChapterPanelWhoseBackLeadsHome) {
    HomePanel::Instance->GetButtons().freeModeButton.Press();
    host_->Step(2);
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Chapter"});
    EXPECT_FALSE(App().GetScenes().IsScreenCovered()) << "a change of panel is not a load";
    // Opening the chapter panel leaves its own back target at Home, while the target of "Level"
    // checked below moves to the chapter panel.
    EXPECT_EQ(CentralPanelBase::GetSceneToGo("Chapter").State, SceneDatabase::Home.State);
    // The chapter panel is now where the other screens return and the level panel's back.
    EXPECT_EQ(LevelManager::SceneToGo().State, SceneDatabase::SelectChapter.State);
    EXPECT_EQ(settingsReturn_, SceneDatabase::SelectChapter.State);
    EXPECT_EQ(CentralPanelBase::GetSceneToGo("Level").State, SceneDatabase::SelectChapter.State);

    // Free play has just switched panels, so the debounce must run out or the switch made by
    // Escape would be dropped.
    host_->StepSeconds(0.6);
    PressEscape();
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Home"});
    EXPECT_EQ(TransitionManager::CurrentSceneName().State, SceneDatabase::Home.State);
    host_->StepSeconds(0.5);
    EXPECT_FALSE(PanelOf(SceneDatabase::SelectChapter).GetNode().ActiveSelf()) << "hidden once faded";
}

TEST_F(CentralSceneTest, TheStoreRecordsOnlyTheSettingsReturnAndLeadsBackWhereItWasOpenedFrom) {
    // The level panel is opened first so that the store has an origin other than Home. From Home,
    // the default back target would give the same result as a recorded one.
    TransitionManager::DoScene(SceneDatabase::SelectLevel, TransitionType::Loading);
    host_->StepSeconds(0.6);
    TransitionManager::DoScene(SceneDatabase::Store, TransitionType::Loading);
    host_->Step(2);
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Store"});
    EXPECT_EQ(settingsReturn_, SceneDatabase::Store.State);
    // Settings now returns to the store, but LevelManager keeps the level panel: the store updates
    // one of the two targets.
    EXPECT_EQ(LevelManager::SceneToGo().State, SceneDatabase::SelectLevel.State) << "unchanged by the store";
    host_->StepSeconds(0.6);
    PressEscape();
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Level"});
}

TEST_F(CentralSceneTest, ModesStillToComeSayWhenPressed) {
    // The popups are read from the log, so the capture has to exist before the first press.
    Engine::ScopedLogCapture log;
    const HomePanel::Buttons& b = HomePanel::Instance->GetButtons();
    for (Engine::UI::Button* button : {&b.storeButton, &b.storyButton, &b.danButton, &b.playerButton})
        button->Press();
    host_->Step(2);
    // The expected line is built from the translated text, so the test holds in whichever language
    // is active.
    const std::string line = "Popup : " + Language::LanguageManager::Translate("basic.unfinished.tip");
    const std::vector<std::string> infos = log.Infos();
    // One line for each of the four buttons; other info lines are not counted.
    EXPECT_EQ(std::count(infos.begin(), infos.end(), line), 4);
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Home"});
}

TEST_F(CentralSceneTest, TheSettingsButtonLeavesThroughTheLoadingScreen) {
    // The path is made of node names in the built scene, so renaming a node on it fails the
    // assertion below.
    Engine::Node* node = App().GetScenes().ActiveScene().Find("Central/SafeArea/Panels/Settings");
    ASSERT_NE(node, nullptr);
    auto* settings = node->GetComponent<Engine::UI::Button>();
    ASSERT_NE(settings, nullptr);
    settings->Press();
    // Leaving for another scene takes a full load, so the test waits for the entry to be noted
    // instead of stepping a fixed number of times.
    ASSERT_TRUE(host_->StepUntil([&] { return EnteredAt(SceneDatabase::Settings.Name).has_value(); }, 600));
    EXPECT_EQ(TransitionManager::CurrentSceneName().Name, SceneDatabase::Settings.Name);
    // Back at the central scene, the panel recorded before opens.
    TransitionManager::DoScene(SceneDatabase::Home, TransitionType::Loading);
    // The pointer is tested first, so that isOpened() is not called before there is a home panel.
    ASSERT_TRUE(
        host_->StepUntil([&] { return HomePanel::Instance && HomePanel::Instance->isOpened(); }, 600));
}

TEST_F(CentralSceneTest, TheMenuMusicFollowsHomeAndIsMuffledWhileAPopupShows) {
    auto* music = HomePanel::Instance->Parts().baseAudio;
    ASSERT_NE(music, nullptr);
    // The cast is unchecked: it relies on the home panel's baseAudio being a LoopAudioLowPass.
    auto* lowPass = static_cast<TOVAMI::Global::Components::LoopAudioLowPass*>(music);
    EXPECT_FLOAT_EQ(music->volumeFactor, TOVAMI::Global::GlobalSettings::CurrentSettings().MusicVolume);
    EXPECT_TRUE(music->IsLooping());
    EXPECT_FALSE(lowPass->LowPassOn());

    Global::Popup::PopupManager::PopupSingleStatic("hello");
    host_->Step(2);
    EXPECT_TRUE(lowPass->LowPassOn());

    // DoScene is called directly, so the popup, which has not been answered, does not stand in the
    // way of the switch.
    TransitionManager::DoScene(SceneDatabase::SelectChapter, TransitionType::Loading);
    host_->StepSeconds(0.3);
    // An exact zero, not merely a low volume: 0.3 s after leaving Home the music has to be fully
    // faded.
    EXPECT_EQ(music->volumeFactor, 0) << "the music belongs to Home";
}

}  // namespace
}  // namespace TOVAMI::GameUI::Central
