#pragma once
// The settings scene on the headless host with the built content and a profile of its own: the
// game's services installed, the scene (and a stand-in Home) registered, taps on widgets by their
// screen rectangles.

// The screens' headers name TOVAMI::Global from inside TOVAMI::GameUI: they come before any header
// of TOVAMI::GameUI::Global.
#include "screens/CentralPanelManager.h"
#include "screens/TransitionManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/GameTheme.h"
#include "common/SceneDatabase.h"
#include "common/UISoundManager.h"
#include "common/UserAvatarManager.h"
#include "engine/Application.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "gameplay/GameScene.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlaySession.h"
#include "gameplay/ShippedContent.h"
#include "localisation/LanguageManager.h"
#include "app/GameServices.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalSettings.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/LevelData.h"
#include "profile/TovPrefs.h"
#include "screens/SettingsAccount.h"
#include "screens/SettingsManager.h"
#include "screens/SettingsPopups.h"
#include "screens/SettingsScene.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {

class SettingsFixture : public ::testing::Test {
protected:
    using Profile = Global::GlobalSettings;
    using SceneDatabase = Global::SceneDatabase;

    explicit SettingsFixture(int fps = 60) : fps_(fps) {}

    // Stored before the game starts: the tutorial played and the calibration offered, so that
    // the scene opens on its first page with nothing over it.
    virtual void PrepareProfile() {}

    void SetUp() override {
        folder_.emplace(TempFolder::ForCurrentTest());
        profile_.emplace(folder_->Path() / "prefs", [] { ResetGameState(); });
        Global::TovPrefs::SetBool(GameUI::Settings::SettingsManager::PlayedTutorialKey, true);
        Global::TovPrefs::SetBool("Offset_Wizard_Inited", true);
        Language::LanguageManager::SetUsingLanguage(Language::LanguageType::English);
        PrepareProfile();
        Engine::Headless::HeadlessOptions options;
        options.Fps = fps_;
        options.ContentDirectory = ShippedContentDir;
        host_.emplace(std::move(options));
        Global::GameServices::Install(App());
        GameUI::InstallGameTheme("en");
        Engine::SceneManager& scenes = App().GetScenes();
        scenes.Register(SceneDatabase::Settings.Name,
                        [this](Engine::Scene& scene) {
                            view_.emplace(GameUI::Settings::BuildSettingsContent(scene));
                            ++builds_;
                        });
        scenes.Register(SceneDatabase::Home.Name, [](Engine::Scene&) {});
        scenes.Register(SceneDatabase::Testplay.Name, [](Engine::Scene&) {});
        scenes.Register(SceneDatabase::Gameplay.Name, Gameplay::BuildGameScene);
        scenes.LoadScene(SceneDatabase::Settings.Name);
        host_->Step(3);
    }
    void TearDown() override {
        view_.reset();
        host_.reset();
        profile_.reset();
        folder_.reset();
    }

    static void ResetGameState() {
        Profile::ResetCurrentSettings();
        Global::GlobalNumericalSystem::Reset();
        Global::GlobalUnlockSystem::Reset();
        Global::GlobalResultSave::Reset();
        Data::LevelData::ResetUnlockedHarderDict();
        GameUI::Global::Managers::UserAvatarManager::Reset();
        GameUI::Global::Managers::UISoundManager::KeyQueue.clear();
        GameUI::Global::Managers::UISoundManager::soundLength = 0;
        GameUI::TransitionManager::ResetSceneName();
        GameUI::Central::CentralPanelManager::ResetStatics();
        GameUI::Settings::SettingsAccount::Install(nullptr);
        GameUI::Settings::SettingsGiftsPopup::SetRedeemer(nullptr);
        GameUI::Settings::SettingsManager::SetSceneToDo(SceneDatabase::Home);
        Gameplay::Managers::LevelManager::SetSceneToDo(SceneDatabase::Home);
        Gameplay::Managers::LevelManager::SceneRequest = nullptr;
        Gameplay::PlayHandOff::TakeRequest();
    }

    Engine::Application& App() { return host_->App(); }
    Engine::Headless::HeadlessHost& Host() { return *host_; }
    GameUI::Settings::SettingsSceneView& View() { return *view_; }
    std::string ActiveScene() { return App().GetScenes().ActiveScene().Name(); }

    static Engine::Vector2 CentreOf(const Engine::Component& widget) {
        return Engine::UI::RectTransform::Of(widget.GetNode())->ScreenRect().Center();
    }
    // A point across a widget, `fraction` of its width from its left edge.
    static Engine::Vector2 Across(const Engine::Component& widget, float fraction) {
        const Engine::Rect rect = Engine::UI::RectTransform::Of(widget.GetNode())->ScreenRect();
        return {rect.X + rect.Width * fraction, rect.Y + rect.Height * 0.5f};
    }
    // A tap at `point` in the next frame, and the frames until it is released and handled.
    void TapAt(Engine::Vector2 point) {
        Host().Input().Tap(Host().Now() + 0.5 / fps_, 0, point);
        Host().StepSeconds(0.1);
    }
    void Tap(const Engine::Component& widget) { TapAt(CentreOf(widget)); }
    void Key(Engine::KeyCode key) {
        Host().Input().Key(Host().Now() + 0.5 / fps_, key, true);
        Host().Input().Key(Host().Now() + 1.5 / fps_, key, false);
        Host().Step(3);
    }

    const int fps_;
    std::optional<TempFolder> folder_;
    std::optional<ProfileScope> profile_;
    std::optional<Engine::Headless::HeadlessHost> host_;
    std::optional<GameUI::Settings::SettingsSceneView> view_;
    int builds_ = 0;  // times the settings scene was built
};

}  // namespace TOVAMI::Testing
