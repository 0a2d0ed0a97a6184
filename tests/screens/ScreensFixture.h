#pragma once
// A headless host on the shipped content with a blank profile in English, for the step tests of
// the transitions and the central scene, and a record of the scenes entered with their times.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/UISoundManager.h"
#include "engine/headless/HeadlessHost.h"
#include "gameplay/PlaySession.h"
#include "gameplay/ShippedContent.h"
#include "localisation/LanguageManager.h"
#include "app/GameServices.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalSettings.h"
#include "screens/CentralPanelManager.h"
#include "screens/TransitionManager.h"
#include "screens/TransitionOverlay.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {

class ScreensTest : public ::testing::Test {
protected:
    struct Entered {
        std::string Scene;
        double Time;  // game time of the frame it was entered in
    };

    void SetUp() override {
        folder_.emplace(TempFolder::ForCurrentTest());
        profile_.emplace(folder_->Path() / "prefs", [] { ResetGameState(); });
        Language::LanguageManager::SetUsingLanguage(Language::LanguageType::English);
        Engine::Headless::HeadlessOptions options;
        options.ContentDirectory = ShippedContentDir;
        host_.emplace(std::move(options));
        App().GetScenes().SceneLoaded().Add([this](Engine::Scene& scene) {
            entered_.push_back({scene.Name(), App().GetTime().GameTimeAsDouble()});
        });
    }
    void TearDown() override {
        host_.reset();
        profile_.reset();
        folder_.reset();
    }

    static void ResetGameState() {
        GameUI::TransitionManager::ResetSceneName();
        GameUI::TransitionManager::SeedRandom(1);
        GameUI::Central::CentralPanelManager::ResetStatics();
        Gameplay::PlayHandOff::RequestPlay(nullptr);
        GameUI::Global::Managers::UISoundManager::KeyQueue.clear();
        GameUI::Global::Managers::UISoundManager::soundLength = 0;
        Global::GlobalSettings::ResetCurrentSettings();
        Global::GlobalNumericalSystem::Reset();
        Global::GlobalResultSave::Reset();
    }

    Engine::Application& App() { return host_->App(); }
    double Now() { return App().GetTime().GameTimeAsDouble(); }

    // The services and the transition overlays, as the program makes them.
    GameUI::TransitionManager& InstallTransitions() {
        Global::GameServices::Install(App());
        return GameUI::BuildTransitionManager(App());
    }

    // When `scene` was last entered; none when it was not.
    std::optional<double> EnteredAt(const std::string& scene) const {
        for (auto it = entered_.rbegin(); it != entered_.rend(); ++it)
            if (it->Scene == scene) return it->Time;
        return std::nullopt;
    }

    std::optional<TempFolder> folder_;
    std::optional<ProfileScope> profile_;
    std::optional<Engine::Headless::HeadlessHost> host_;
    std::vector<Entered> entered_;
};

}  // namespace TOVAMI::Testing
