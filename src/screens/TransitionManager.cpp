/*
 * Runs each overlaid scene change as a coroutine. DoScene records the target in a shared slot and
 * picks a sequence; Start wraps it in Guard, which uncovers the screen afterwards. The sequence
 * covers the screen, shows its overlay and calls StartLoad, which loads whatever scene the slot
 * holds at that moment and keeps it from activating until the sequence allows it. Pending loads,
 * preloads and the random generator are function-local statics, so they do not depend on a manager
 * being alive.
 */
#include "screens/TransitionManager.h"

#include <algorithm>
#include <map>
#include <random>

#include "common/SceneDatabase.h"
#include "common/UISoundManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Tween.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "gameplay/PlaySession.h"
#include "screens/CentralPanelManager.h"
#include "screens/TransitionGameplay.h"
#include "screens/TransitionHelper.h"
#include "screens/TransitionTips.h"

namespace TOVAMI::GameUI {

using TOVAMI::Global::SceneDatabase;
using TOVAMI::Global::SceneName;
using Sounds = Global::Managers::UISoundManager;

namespace {

constexpr float CardHold = 0.75f;         // seconds: card in before the load, and out after it
constexpr float GameplayLoadHold = 3.0f;  // seconds from the game scene's load to its activation
constexpr float ColorFade = 0.25f;        // seconds of each half of a colour fade
constexpr float ColorLoadHold = 0.5f;     // seconds from the load to the activation under a fade
constexpr std::uint32_t DefaultSeed = 0x70FA11u;

std::vector<std::shared_ptr<Engine::AsyncOperation>>& PendingLoads() {
    static std::vector<std::shared_ptr<Engine::AsyncOperation>> pending;
    return pending;
}

std::map<std::string, TransitionManager::Preload, std::less<>>& Preloads() {
    static std::map<std::string, TransitionManager::Preload, std::less<>> preloads;
    return preloads;
}

std::mt19937& Random() {
    static std::mt19937 random(DefaultSeed);
    return random;
}

std::string FrameText() {
    return "frame " + std::to_string(Engine::Application::Current().GetTime().FrameCount());
}

// The level the next game scene plays, left requested.
std::shared_ptr<Data::LevelData> RequestedLevel() {
    std::shared_ptr<Data::LevelData> level = Gameplay::PlayHandOff::TakeRequest();
    // Reading the level goes through TakeRequest, so the same level is requested again for the
    // scene to come.
    Gameplay::PlayHandOff::RequestPlay(level);
    return level;
}

}  // namespace

SceneName& TransitionManager::SceneNameSlot() {
    static SceneName sceneName = SceneDatabase::Splash;
    return sceneName;
}

void TransitionManager::ResetSceneName() {
    SceneNameSlot() = SceneDatabase::Splash;
    PendingLoads().clear();
}

void TransitionManager::LoadBehind(std::shared_ptr<Engine::AsyncOperation> operation) {
    if (operation) PendingLoads().push_back(std::move(operation));
}

void TransitionManager::SetPreload(std::string sceneName, Preload preload) {
    Preloads()[std::move(sceneName)] = std::move(preload);
}

int TransitionManager::RandomIndex(int count) {
    // A count of 1 or less gives 0 without drawing, so the sequence advances only when there is a
    // choice. Otherwise the remainder is taken: a draw of 23 with count 5 gives 3.
    return count <= 1 ? 0 : static_cast<int>(Random()() % static_cast<std::uint32_t>(count));
}

void TransitionManager::SeedRandom(std::uint32_t seed) {
    Random().seed(seed);
}

void TransitionManager::DoScene(const SceneName& sceneName, TransitionType type) {
    // Compared before the slot is overwritten; afterwards the two would match on every call.
    const bool same = sceneName == SceneNameSlot();
    SceneNameSlot() = sceneName;
    if (sceneName == SceneDatabase::Home) Central::CentralPanelManager::SetActivePanel(sceneName, !same);
    // Panel changes in the central scene end here; Settings to Settings reloads the scene.
    if (same && !(sceneName == SceneDatabase::Settings)) return;

    TransitionManager* manager = Instance();
    if (!manager || !manager->parts_) {
        Engine::Application::Current().GetScenes().LoadSceneAsync(sceneName.Name);
        return;
    }
    const Parts& p = *manager->parts_;
    switch (type) {
        case TransitionType::Gameplay:
            manager->Start(manager->Gameplay(), p.gameplayGroup);
            break;
        case TransitionType::ColorBlack:
            manager->Start(manager->Color({0, 0, 0, 1}), p.colorGroup);
            break;
        case TransitionType::ColorWhite:
            manager->Start(manager->Color({1, 1, 1, 1}), p.colorGroup);
            break;
        case TransitionType::Loading:
        default:
            manager->Start(manager->Loading(), p.loadingGroup);
            break;
    }
}

void TransitionManager::OnAwake() {
    // A node already being destroyed subscribes to nothing, so its handler id stays 0 and
    // OnDestroy has nothing to remove.
    if (GetNode().IsBeingDestroyed()) return;
    if (parts_) {
        // The colour group is not in this list because BuildTransitionManager already leaves it
        // transparent and inactive.
        for (Engine::UI::CanvasGroup* group : {&parts_->loadingGroup, &parts_->gameplayGroup}) {
            group->SetAlpha(0);
            TransitionHelper::SetActiveAndInteractable(*group, false);
        }
    }
    sceneLoadedHandler_ = App().GetScenes().SceneLoaded().Add([](Engine::Scene& scene) {
        Engine::Log::Info("Scene " + scene.Name() + " entered: " + FrameText());
    });
}

void TransitionManager::OnDestroy() {
    if (sceneLoadedHandler_) App().GetScenes().SceneLoaded().Remove(sceneLoadedHandler_);
}

void TransitionManager::Start(Engine::Task<> sequence, Engine::UI::CanvasGroup& group) {
    Run(Guard(std::move(sequence), &group));
}

// Takes the task by value, so this coroutine's frame owns the sequence for as long as it is
// awaited. Cancellation is caught first and rethrown, so it is not logged as a failure and leaves
// the overlay and the cover as they are. After a normal end or a logged failure, control reaches
// UncoverScreen, which answers the CoverScreen at the head of each sequence.
Engine::Task<> TransitionManager::Guard(Engine::Task<> sequence, Engine::UI::CanvasGroup* group) {
    try {
        co_await sequence;
    } catch (const Engine::TaskCanceledError&) {
        throw;
    } catch (const std::exception& error) {
        // A failed sequence must not leave its overlay over the screen.
        Engine::Log::Error(std::string("Scene transition failed: ") + error.what());
        group->SetAlpha(0);
        TransitionHelper::SetActiveAndInteractable(*group, false);
    }
    App().GetScenes().UncoverScreen();
}

std::shared_ptr<Engine::SceneLoadOperation> TransitionManager::StartLoad(const char* transition) {
    const SceneName& scene = SceneNameSlot();
    Engine::Log::Info(std::string("Transition ") + transition + " to " + scene.Name + ": " + FrameText());
    auto load = App().GetScenes().LoadSceneAsync(scene.Name);
    // Emptied before the null check, so a load that does not start cannot pass its waits on to the
    // next scene change.
    std::vector<std::shared_ptr<Engine::AsyncOperation>> pending = std::move(PendingLoads());
    PendingLoads().clear();
    if (!load) return nullptr;
    if (const auto preload = Preloads().find(scene.Name); preload != Preloads().end() && preload->second)
        for (auto& operation : preload->second()) pending.push_back(std::move(operation));
    // Set before the caller can suspend, so the scene cannot activate by itself between frames.
    load->SetAllowSceneActivation(false);
    for (auto& operation : pending) load->WaitFor(std::move(operation));
    return load;
}

// The duration is a minimum: after it the scene may activate, but a slower load keeps this waiting
// until it has. Callers can therefore reveal the new scene as soon as this completes. Without a
// load it returns at once, with no wait.
Engine::Task<> TransitionManager::GotoScene(float duration, const char* transition) {
    const auto load = StartLoad(transition);
    if (!load) co_return;
    co_await Engine::WaitSeconds(duration);
    load->SetAllowSceneActivation(true);
    co_await load;
}

Engine::Task<> TransitionManager::Loading() {
    App().GetScenes().CoverScreen();
    const Parts& p = *parts_;
    // RandomIndex returns 0 for an empty list too, which would index past its end, hence the
    // check.
    if (!p.loadingBackGroundTex.empty())
        p.loadingBackGround.SetTexture(p.loadingBackGroundTex[static_cast<std::size_t>(
            RandomIndex(static_cast<int>(p.loadingBackGroundTex.size())))]);
    Engine::UI::FrameAnimation* character = nullptr;
    if (!p.loadingPixelChars.empty()) {
        const int pick = RandomIndex(static_cast<int>(p.loadingPixelChars.size()));
        for (int i = 0; i < static_cast<int>(p.loadingPixelChars.size()); ++i)
            p.loadingPixelChars[static_cast<std::size_t>(i)]->GetNode().SetActive(i == pick);
        character = p.loadingPixelChars[static_cast<std::size_t>(pick)];
    }

    // Activating the group also re-enables its labels, which translate their text at that point,
    // so this comes before the clips play and the alpha is raised.
    TransitionHelper::SetActiveAndInteractable(p.loadingGroup, true);
    Sounds::Play("Loading_In");
    p.loadingTips.Refresh();
    p.loadingAnim.Play("LoadingIn");
    if (character) character->Play(0);
    p.loadingGroup.SetAlpha(1);

    co_await Engine::WaitSeconds(loadingTimeIn);

    const auto load = StartLoad("Loading");
    float timer = 0;
    // Waits for 0.9 rather than 1 because activation is still held here. The time spent counts
    // towards loadingDuration: with 1.5 s, a load that took 0.4 s is followed by a 1.1 s wait, and
    // one that took 2 s by none. Without a load the full 1.5 s passes.
    while (load && load->Progress() < 0.9f) {
        timer += App().GetTime().DeltaTime();
        co_await Engine::NextFrame();
    }
    co_await Engine::WaitSeconds(std::max(0.0f, loadingDuration - timer));

    // Unlike GotoScene, this does not await the activation; the out clip starts straight away.
    if (load) load->SetAllowSceneActivation(true);
    Sounds::Play("Loading_Out");
    p.loadingAnim.Play("LoadingOut");

    co_await Engine::WaitSeconds(loadingTimeOut);
    if (character) character->Stop();
    p.loadingGroup.SetAlpha(0);
    TransitionHelper::SetActiveAndInteractable(p.loadingGroup, false);
}

Engine::Task<> TransitionManager::Gameplay() {
    App().GetScenes().CoverScreen();
    const Parts& p = *parts_;
    // Filled and put in its hidden pose before the group is shown, so the previous level's card
    // never appears.
    p.gameplayCtrl.Init(RequestedLevel());
    TransitionHelper::SetActiveAndInteractable(p.gameplayGroup, true);
    p.gameplayGroup.SetAlpha(1);
    Sounds::Play("Entering_Gameplay_Close");
    p.gameplayCtrl.AnimationIn();

    // CardHold's 0.75 s outlasts the card's default timeIn and timeOut of 0.6 s, leaving 0.15 s of
    // rest after each slide.
    co_await Engine::WaitSeconds(CardHold);
    co_await GotoScene(GameplayLoadHold, "Gameplay");

    Sounds::Play("Entering_Gameplay_Open");
    p.gameplayCtrl.AnimationOut();
    co_await Engine::WaitSeconds(CardHold);
    p.gameplayGroup.SetAlpha(0);
    TransitionHelper::SetActiveAndInteractable(p.gameplayGroup, false);
}

Engine::Task<> TransitionManager::Color(Engine::Color color) {
    App().GetScenes().CoverScreen();
    const Parts& p = *parts_;
    TransitionHelper::SetActiveAndInteractable(p.colorGroup, true);
    p.colorGroup.SetAlpha(0);
    p.colorImage.SetColor(color);
    auto& tweens = App().GetTweens();
    const auto fade = [&](float alpha) {
        // Ends any earlier fade on this group first, so two tweens never drive its alpha at once.
        tweens.Kill(p.colorGroup);
        return tweens
            .To(p.colorGroup, &Engine::UI::CanvasGroup::Alpha, &Engine::UI::CanvasGroup::SetAlpha, alpha,
                ColorFade)
            .SetEase(Engine::Ease::OutSine);
    };
    // Not awaited: the 0.25 s fade runs inside GotoScene's 0.5 s hold, so the colour is full for
    // about 0.25 s before the scene may activate.
    fade(1);
    co_await GotoScene(ColorLoadHold, "Color");
    const Engine::Tween out = fade(0);
    // The group must stay active until the tween has ended, or the fade would be cut short. The
    // lambda refers to a local of this coroutine, which lives on across the wait.
    co_await Engine::WaitWhile([&out] { return out.IsActive(); });
    TransitionHelper::SetActiveAndInteractable(p.colorGroup, false);
}

}  // namespace TOVAMI::GameUI
