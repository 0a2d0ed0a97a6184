/*
 * Sets the game up and starts it at Home, or sends it from Home into one level and back.
 * InstallGame puts the services first, then the online wiring, the transition manager and the
 * scenes, and the other entry points build on it. The round trip is a coroutine on a kept node, so
 * it survives the scene changes it waits for.
 */
#include "app/GameStartup.h"

#include <cstdio>

#include "app/GameLaunch.h"
#include "app/GameScenes.h"
#include "app/OnlineWiring.h"
#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "gameplay/PlaySession.h"
#include "app/GameServices.h"
#include "profile/LevelDataHelper.h"
#include "screens/HomePanel.h"
#include "screens/TransitionManager.h"
#include "screens/TransitionOverlay.h"

namespace TOVAMI::App {

using Global::SceneDatabase;

namespace {

// Home → the level → whatever the play leads to → Home again, on a kept object.
class HomeJourney final : public Engine::Component {
public:
    // `level` must not be null, as the journey dereferences it. The coroutine takes its parameters
    // by value, so they live on in its frame after this call returns.
    void Begin(std::shared_ptr<Data::LevelData> level, Data::LevelHarder harder,
               std::function<void()> backHome) {
        Run(Journey(std::move(level), harder, std::move(backHome)));
    }

private:
    // The name alone is not enough: the scene may already be active while a transition still
    // covers the screen.
    bool Showing(const Global::SceneName& scene) const {
        return App().GetScenes().ActiveScene().Name() == scene.Name && !App().GetScenes().IsScreenCovered();
    }
    Engine::Task<> Journey(std::shared_ptr<Data::LevelData> level, Data::LevelHarder harder,
                           std::function<void()> backHome) {
        co_await Engine::WaitUntil([this] { return Showing(SceneDatabase::Home); });
        co_await Engine::WaitSeconds(1);
        level->UsingLevelHarder = harder;
        level->UsingChart = nullptr;
        // The hand-off and both loads are registered before the transition that they belong to is
        // started.
        Gameplay::PlayHandOff::RequestPlay(level);
        GameUI::TransitionManager::LoadBehind(Data::LevelDataHelper::LoadChartAsync(level, harder));
        GameUI::TransitionManager::LoadBehind(Data::LevelDataHelper::LoadMusicClip(level));
        GameUI::TransitionManager::DoScene(SceneDatabase::Gameplay, GameUI::TransitionType::Gameplay);
        // Home is still the active scene when the transition is requested, so without this wait
        // the next one could succeed at once, before the play.
        co_await Engine::WaitUntil(
            [this] { return App().GetScenes().ActiveScene().Name() == SceneDatabase::Gameplay.Name; });
        co_await Engine::WaitUntil([this] { return Showing(SceneDatabase::Home); });
        Engine::Log::Info("Back at Home: frame " + std::to_string(App().GetTime().FrameCount()));
        if (backHome) backHome();
    }
};

}  // namespace

void InstallGame(Engine::Application& app) {
    Global::GameServices::Install(app);
    WireOnlineIntoScreens();
    GameUI::BuildTransitionManager(app);
    RegisterGameScenes(app.GetScenes());
}

void StartAtHome(Engine::Application& app) {
    InstallGame(app);
    GameUI::TransitionManager::DoScene(SceneDatabase::Home, GameUI::TransitionType::Loading);
}

int PlayFromHome(Engine::Application& app, const std::string& identifier, Data::LevelHarder harder,
                 std::function<void()> backHome) {
    StartAtHome(app);
    // The lookup goes through the game manager, so it has to follow StartAtHome, which installs
    // it. On failure the move to Home has therefore already been requested, and it is up to the
    // caller to stop.
    std::shared_ptr<Data::LevelData> level = GameLaunch::FindLevel(identifier);
    std::string problem;
    if (!level)
        problem = "unknown level '" + identifier + "'";
    else if (!Data::HasAll(level->levelHarder, harder))
        problem = "level '" + identifier + "' has no difficulty " +
                  std::string(Data::LevelDataHelper::Abbr(harder));
    if (!problem.empty()) {
        std::fprintf(stderr, "tovami: %s\n", problem.c_str());
        return 2;
    }
    app.GetScenes()
        .KeptScene()
        .CreateNode("HomeJourney")
        .AddComponent<HomeJourney>()
        .Begin(level, harder, std::move(backHome));
    return 0;
}

}  // namespace TOVAMI::App
